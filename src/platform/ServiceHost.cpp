/*
 * Runs a service under systemd, with start and the main loop on the calling thread and the stop
 * callback on a helper thread. The helper sleeps in poll on a signal descriptor and a cancel
 * descriptor, so it leaves either through a stop request or because Run no longer needs it. Every
 * path out of Run after the helper starts joins it first, which makes its two result flags final
 * before they are read.
 */
#include "platform/ServiceHost.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/Exceptions.h"
#include "platform/MainThread.h"

namespace plat {

namespace {

// Shared by the mask and the signalfd, which must name the same signals.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

}  // namespace

void ServiceHost::BlockStopSignals() {
    sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool ServiceHost::UnderServiceManager() {
    const char* s = std::getenv("NOTIFY_SOCKET");
    return s && *s;
}

bool ServiceHost::Notify(const std::string& state) {
    if (!UnderServiceManager()) return false;
    // The 0 keeps NOTIFY_SOCKET set for later messages; sd_notify returns a positive number only
    // when the message was sent.
    return sd_notify(0, state.c_str()) > 0;
}

int ServiceHost::Run(const std::function<bool()>& start, const std::function<bool()>& stop, MainThread& mainThread) {
    if (!UnderServiceManager()) return kNoServiceManager;
    BlockStopSignals();  // harmless when main() already did it
    sigset_t set = StopSignals();
    // A signalfd receives only blocked signals; unblocked, SIGTERM would take its default action
    // and end the process.
    Fd signals(::signalfd(-1, &set, SFD_CLOEXEC));
    Fd cancel(::eventfd(0, EFD_CLOEXEC));
    if (signals.fd < 0 || cancel.fd < 0) throw EServiceError("Nao foi possivel preparar a recepcao de sinais");

    std::atomic<bool> stopOk{true};
    std::atomic<bool> stopAsked{false};
    // Waits for the stop request; a write to `cancel` ends it without one.
    std::thread stopper([&] {
        pollfd fds[2] = {{signals.fd, POLLIN, 0}, {cancel.fd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) continue;
            // Cancel is checked first, so a signal arriving together with it does not run stop.
            if (fds[1].revents) return;
            if (fds[0].revents) break;
        }
        signalfd_siginfo info{};
        [[maybe_unused]] ssize_t n = ::read(signals.fd, &info, sizeof info);
        stopAsked = true;
        Notify("STOPPING=1");
        try {
            // This can run while start is still busy on the other thread, so the callbacks must
            // tolerate overlapping.
            stopOk = stop();
        } catch (...) {
            stopOk = false;
        }
        mainThread.requestStop();
    });
    // Joining also waits for a stop already in progress. Destroying a joinable thread would
    // terminate the process.
    auto endStopper = [&] {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(cancel.fd, &one, sizeof one);
        stopper.join();
    };

    bool started = false;
    try {
        started = start();
    } catch (...) {
        endStopper();
        throw;
    }
    if (!started) {
        endStopper();
        // A stop that came while the service was starting is an ordinary
        // stop, whatever the start made of it.
        if (stopAsked) return stopOk ? 0 : kStopFailed;
        return kStartFailed;
    }
    Notify("READY=1");
    mainThread.runLoop();
    endStopper();
    return stopOk ? 0 : kStopFailed;
}

}  // namespace plat
