#pragma once
// The service mode: "/INSTALL" and "/UNINSTALL" register or remove the
// systemd unit; otherwise the process runs as the service under systemd.
// Returns the process exit code.
int ExecutarModoServico();

#include <string>

namespace plat {
class ServiceManager;
}

// "/INSTALL" (pbInstalar) or "/UNINSTALL" on the given manager: the unit's
// ExecStart is psExecutavel; the confirmation (unless pbSilencioso) and the
// error go through Dialogs and the log. 0 done, 1 failed. The configuration
// window runs it in-process too.
int RegistrarServico(plat::ServiceManager& gerenciador, bool pbInstalar, const std::string& psExecutavel,
                     bool pbSilencioso);
