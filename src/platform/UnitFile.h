#pragma once
// The systemd unit of the service and its restart drop-in, as files.
// Promises:
// - UnitFileText gives the unit exactly: Description, Type=notify, the
//   absolute ExecStart (quoted and escaped for systemd when needed),
//   Restart=always, RestartSec=500ms, StartLimitIntervalSec=0 (together the
//   recovery "restart after 500 ms, never give up"), TimeoutStartSec=180 (the
//   database may take ten attempts before the start completes),
//   TimeoutStopSec=infinity (the worker finishes its cycle) and
//   WantedBy=multi-user.target; `systemd-analyze verify` accepts it.
// - Writes replace the file whole (temporary file + rename), mode 0644.
// - The drop-in <dir>/<name>.service.d/recuperacao.conf carries only the
//   restart settings, for a unit installed without them.
#include <string>

namespace plat {

constexpr const char* kDefaultUnitDirectory = "/etc/systemd/system";

struct UnitSettings {
    std::string name = "ServicoSemParar";  // without ".service"
    std::string description = "Pumptagio";
    std::string executable;  // absolute path
};

std::string UnitFileName(const std::string& name);  // name + ".service"
std::string UnitFilePath(const std::string& directory, const std::string& name);
std::string RestartDropInPath(const std::string& directory, const std::string& name);

// An executable path as the first word of an Exec line.
std::string QuoteExecPath(const std::string& path);
std::string UnitFileText(const UnitSettings& settings);
std::string RestartDropInText();

// Throw EServiceError when the file cannot be written or removed.
void WriteUnitFile(const std::string& directory, const UnitSettings& settings);
void WriteRestartDropIn(const std::string& directory, const std::string& name);
// Removes the unit and our drop-in; false when there was no unit file.
bool RemoveUnitFile(const std::string& directory, const std::string& name);

}  // namespace plat
