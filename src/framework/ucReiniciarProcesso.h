#pragma once
// The self-restart: the service never repairs itself in place. It ends every
// process of its executable's name, itself last, and systemd brings the
// service back (Restart=always).
#include <string>

namespace plat {
class ProcessTable;
}

// psExe: executable name or path; empty means the running executable.
[[noreturn]] void ReiniciarProcesso(const std::string& psExe = "");
[[noreturn]] void ReiniciarProcesso(const std::string& psExe, const plat::ProcessTable& processos);
