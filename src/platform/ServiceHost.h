#pragma once
// The process side of a systemd service (Type=notify), standing in for the
// original service application. Promises:
// - BlockStopSignals() blocks SIGTERM and SIGINT in the calling thread;
//   called first thing in main(), before any thread exists, every thread
//   inherits it, so the stop request reaches only ServiceHost's own thread.
// - Run(start, stop, mainThread): without NOTIFY_SOCKET returns
//   kNoServiceManager at once. Otherwise runs `start` on the calling thread;
//   when it returns false, returns kStartFailed (systemd sees a failed
//   start), unless a stop request arrived while it ran: then it returns as
//   after a stop (0, or kStopFailed). When it returns true, sends "READY=1" and serves
//   mainThread.runLoop() on the calling thread. On SIGTERM or SIGINT a
//   separate thread (never the main thread, which the worker may be waiting
//   for) sends "STOPPING=1", runs `stop` and then asks the main loop to end;
//   Run returns 0 (kStopFailed when `stop` returned false or threw).
// - Notify(state) sends one sd_notify message; false when there is no
//   socket or the send failed.
#include <functional>
#include <string>

namespace plat {

class MainThread;

class ServiceHost {
public:
    static constexpr int kNoServiceManager = 1;
    static constexpr int kStartFailed = 2;
    static constexpr int kStopFailed = 3;

    static void BlockStopSignals();
    static bool UnderServiceManager();  // NOTIFY_SOCKET is set
    static bool Notify(const std::string& state);

    int Run(const std::function<bool()>& start, const std::function<bool()>& stop, MainThread& mainThread);
};

}  // namespace plat
