/*
 * Turns Windows path literals into Linux paths under a movable root and tells where the running
 * executable lives. MapPath takes the root from MoskariRoot on each call and then walks the
 * remaining components, looking each one up on disk, so its result depends on what exists at that
 * moment. The folder and file name of the executable both derive from one path that is read once
 * and kept in a function static.
 */
#include "platform/Paths.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {

namespace {

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The entry of `folder` whose name equals `name` ignoring ASCII letter case;
// the name itself when there is none (or the folder cannot be read).
std::string ResolveComponent(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // The exact spelling wins over an entry in another letter case, and the folder is scanned only
    // when it is missing.
    if (fs::exists(folder / name, ec)) return name;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
    }
    return name;
}

std::string ReadExecutablePath() {
    std::error_code ec;
    std::string p = fs::read_symlink("/proc/self/exe", ec).string();
    const std::string deleted = " (deleted)";
    // A failed read leaves p empty, and the empty path is returned.
    if (p.size() > deleted.size() && p.compare(p.size() - deleted.size(), deleted.size(), deleted) == 0)
        p.resize(p.size() - deleted.size());
    return p;
}

}  // namespace

std::string MoskariRoot() {
    const char* env = std::getenv("MOSKARI_ROOT");
    // A variable that is set but empty counts as unset.
    std::string root = (env && *env) ? env : "/opt/moskari";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string MapPath(const std::string& windowsPath) {
    static const std::string kRoot = "C:\\Moskari";
    std::string rest;
    fs::path result;
    // The character after the prefix must be a separator or the end, so "C:\MoskariOld" is not
    // taken for the root.
    if (StartsWithNoCase(windowsPath, kRoot) &&
        (windowsPath.size() == kRoot.size() || windowsPath[kRoot.size()] == '\\' || windowsPath[kRoot.size()] == '/')) {
        result = MoskariRoot();
        rest = windowsPath.substr(kRoot.size());
    } else {
        std::string p = windowsPath;
        for (char& c : p)
            if (c == '\\') c = '/';
        return p;
    }
    // The walk below drops empty components and with them a final separator, so it is remembered
    // here: "C:\Moskari\Log\" gives "/opt/moskari/Log/".
    bool trailing = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t next = rest.find_first_of("\\/", pos);
        if (next == std::string::npos) next = rest.size();
        std::string comp = rest.substr(pos, next - pos);
        if (!comp.empty()) result /= ResolveComponent(result, comp);
        pos = next + 1;
    }
    std::string out = result.string();
    if (trailing) out += '/';
    return out;
}

const std::string& ExecutablePath() {
    static const std::string path = ReadExecutablePath();
    return path;
}

std::string ExecutableFolder() { return fs::path(ExecutablePath()).parent_path().string(); }

std::string ExecutableFileName() { return fs::path(ExecutablePath()).filename().string(); }

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool ForceDirectories(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories also returns false for a folder that already existed, so the answer comes
    // from looking at the folder afterwards.
    return fs::is_directory(folder, ec);
}

}  // namespace plat
