#pragma once
// A name server that reads every query and never answers, and a resolv.conf
// that names it with long waits (timeout:30 attempts:3: the system's own
// lookup would wait minutes). A program started under Launcher() sees that
// file as /etc/resolv.conf: it runs in a mount namespace of its own with the
// file bound over the system's, while the network (the database, the
// simulators) stays the one the test uses.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

class SilentResolver {
public:
    // Listens on UDP port 53 of a loopback address of its own (127.53.X.Y).
    SilentResolver();
    ~SilentResolver();
    SilentResolver(const SilentResolver&) = delete;
    SilentResolver& operator=(const SilentResolver&) = delete;

    const std::string& Address() const { return address_; }
    // Empty when the server and the namespace could be made; otherwise why
    // not (a test skips with it).
    const std::string& Unavailable() const { return unavailable_; }
    // The command prefix that runs a program (its path and arguments follow)
    // with this resolver.
    std::vector<std::string> Launcher() const;
    // Waits until a query for `name` has arrived (a safety net, not a measure).
    bool WaitForQuery(const std::string& name, int timeoutSeconds = kSafetyNetSeconds) const;
    // The names asked so far, oldest first.
    std::vector<std::string> Queries() const;

private:
    void Serve();

    TempDir dir_;
    std::string address_;
    std::string conf_;
    std::string unavailable_;
    int fd_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> queries_;
    std::thread thread_;
};

}  // namespace testsupport
