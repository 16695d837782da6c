#pragma once
// The service registration switches of the command line: "INSTALL",
// "UNINSTALL" and "SILENT", each written after "/" or "-" in any letter
// case, wherever it stands ("/install", "-SILENT"; not "--install").
#include <string>
#include <vector>

namespace plat {

struct ServiceSwitches {
    bool install = false;
    bool uninstall = false;
    bool silent = false;
};

bool HasSwitch(const std::vector<std::string>& args, const std::string& name);
ServiceSwitches ParseServiceSwitches(const std::vector<std::string>& args);

}  // namespace plat
