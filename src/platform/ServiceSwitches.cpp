/*
 * Turns command-line arguments into independent install, uninstall and silent flags.
 */
#include "platform/ServiceSwitches.h"

#include <strings.h>

namespace plat {

bool HasSwitch(const std::vector<std::string>& args, const std::string& name) {
    for (const auto& a : args)
        if (a.size() == name.size() + 1 && (a[0] == '/' || a[0] == '-') && strcasecmp(a.c_str() + 1, name.c_str()) == 0)
            return true;
    return false;
}

ServiceSwitches ParseServiceSwitches(const std::vector<std::string>& args) {
    ServiceSwitches s;
    s.install = HasSwitch(args, "INSTALL");
    s.uninstall = HasSwitch(args, "UNINSTALL");
    s.silent = HasSwitch(args, "SILENT");
    return s;
}

}  // namespace plat
