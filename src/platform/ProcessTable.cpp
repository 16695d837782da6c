/*
 * Lists processes by walking /proc and resolving each exe link to a base name, and kills one by
 * pid. Nothing is cached, so a pid from a snapshot may have ended before it is used.
 */
#include "platform/ProcessTable.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace plat {

std::vector<ProcessEntry> ProcessTable::Snapshot() const {
    std::vector<ProcessEntry> out;
    std::error_code ec;
    // The error_code overloads keep a failure from throwing; the walk ends there and the entries
    // gathered so far are returned.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::error_code lec;
        std::string exe = fs::read_symlink(it->path() / "exe", lec).string();
        if (lec || exe.empty()) continue;  // kernel threads, other users' processes
        const std::string deleted = " (deleted)";
        // "/opt/app (deleted)" becomes "/opt/app", listed as "app".
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        out.push_back({static_cast<pid_t>(std::atol(name.c_str())), fs::path(exe).filename().string()});
    }
    std::sort(out.begin(), out.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return out;
}

bool ProcessTable::Kill(pid_t pid) const { return ::kill(pid, SIGKILL) == 0; }

}  // namespace plat
