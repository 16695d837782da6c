#pragma once
// The system's process list, as the self-restart needs it: each process with
// the file name of its executable, and a kill that runs no handler at all.
#include <sys/types.h>

#include <string>
#include <vector>

namespace plat {

struct ProcessEntry {
    pid_t pid = 0;
    std::string exeName;  // base name of /proc/PID/exe, " (deleted)" removed
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Processes whose executable can be read, in ascending pid order.
    virtual std::vector<ProcessEntry> Snapshot() const;
    // SIGKILL: no graceful stop, no finalisation. False when refused.
    virtual bool Kill(pid_t pid) const;
};

}  // namespace plat
