// service_harness: runs one program the way systemd runs the service unit
// (Type=notify, Restart=always, RestartSec=500ms, TimeoutStopSec=infinity)
// and records what happens, one event per line, on standard output and in
// the --events file:
//   START run=N pid=P          the program was started (run 1, 2, ...)
//   READY pid=P                it sent READY=1
//   STOPPING pid=P             it sent STOPPING=1
//   NOTIFY pid=P TEXT          any other notification line
//   TIMEOUT pid=P              no READY=1 within --start-timeout-ms (then SIGTERM)
//   SIGTERM pid=P              the harness asked it to stop
//   EXIT pid=P code=C | EXIT pid=P signal=S
//   RESTART n=N                restarted after it ended by itself
//   GIVEUP restarts=N          --max-restarts reached: no further restart
//   END restarts=N             the harness is done (always the last line)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A negative number turns a limit off, and stopAfterReady also needs to be above zero. The command
// is everything after "--".
struct Options {
    std::string eventsFile;
    long restartDelayMs = 500;
    long stopAfterMs = -1;
    long stopAfterReady = -1;
    long maxRestarts = -1;
    long startTimeoutMs = -1;
    std::vector<std::string> env;
    std::vector<std::string> command;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: service_harness [--events FILE] [--restart-delay-ms 500] [--stop-after-ms N]\n"
                 "                       [--stop-after-ready N] [--max-restarts N] [--start-timeout-ms N]\n"
                 "                       [--env NAME=VALUE]... -- PROGRAM [ARGS...]\n"
                 "Stops the program with SIGTERM on the harness's own SIGTERM or SIGINT, after\n"
                 "--stop-after-ms, or at the Nth READY=1 of --stop-after-ready.\n");
}

// Monotonic, so setting the system clock moves no deadline.
long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int eventsFd = -1;

// The line and its newline go out in one write to a file opened for appending, and standard output
// is flushed, so a test can follow events as they happen.
void Event(const std::string& line) {
    std::string l = line + "\n";
    std::fputs(l.c_str(), stdout);
    std::fflush(stdout);
    if (eventsFd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(eventsFd, l.data(), l.size());
    }
}

// Returns in the parent only, with the child's pid or -1 if the fork failed; the child either
// becomes the program or exits.
pid_t Spawn(const Options& o, const std::string& notifySocket, const sigset_t& blocked) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // Child: a clean signal state (the mask survives exec), and it dies with
    // the harness so a killed test leaves nothing behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGCHLD, SIG_DFL);
    ::sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    ::setenv("NOTIFY_SOCKET", notifySocket.c_str(), 1);
    // putenv keeps the pointer, not a copy; the strings in o last until exec replaces the process.
    // Coming after setenv, an --env NOTIFY_SOCKET=... overrides the harness's own.
    for (const auto& e : o.env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const auto& a : o.command) argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    // Reached only when exec failed. The child leaves with 127, as shells do, and the harness
    // treats that like any other exit, restart included.
    std::fprintf(stderr, "service_harness: cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        // Every option takes a value, so one standing last is an error; "--" is tested first
        // because it takes none.
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        std::string v = argv[++i];
        if (a == "--events")
            o.eventsFile = v;
        else if (a == "--restart-delay-ms")
            o.restartDelayMs = std::atol(v.c_str());
        else if (a == "--stop-after-ms")
            o.stopAfterMs = std::atol(v.c_str());
        else if (a == "--stop-after-ready")
            o.stopAfterReady = std::atol(v.c_str());
        else if (a == "--max-restarts")
            o.maxRestarts = std::atol(v.c_str());
        else if (a == "--start-timeout-ms")
            o.startTimeoutMs = std::atol(v.c_str());
        else if (a == "--env")
            o.env.push_back(v);
        else {
            Usage();
            return 2;
        }
    }
    for (; i < argc; ++i) o.command.push_back(argv[i]);
    if (o.command.empty()) {
        Usage();
        return 2;
    }
    if (!o.eventsFile.empty()) {
        // Appends, so events of earlier harness runs stay. Close-on-exec keeps the descriptor out
        // of the program.
        eventsFd = ::open(o.eventsFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (eventsFd < 0) {
            std::fprintf(stderr, "service_harness: cannot open %s\n", o.eventsFile.c_str());
            return 2;
        }
    }

    // Blocked before the first start so that the signals arrive only through sigFd, where poll
    // sees them; a child that ends at once is not missed. SIGCHLD is included to wake the loop for
    // an exit.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    int sigFd = ::signalfd(-1, &blocked, SFD_CLOEXEC | SFD_NONBLOCK);

    // The notify socket: an abstract datagram socket that passes the
    // sender's credentials, as systemd's does.
    int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Asks the kernel to attach the sender's pid to each datagram, which the event lines print.
    int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &one, sizeof one);
    char name[80];
    // The pid and the time keep names of harnesses running side by side apart.
    std::snprintf(name, sizeof name, "service_harness/%d/%lld", static_cast<int>(::getpid()), NowMs());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zero byte left at sun_path[0] is what makes the name abstract, so no file is created and
    // none needs removing.
    std::memcpy(addr.sun_path + 1, name, std::strlen(name));
    // Every byte counts in an abstract name, so the length must stop at the last character;
    // passing the whole structure would add trailing zeros and the program's address would not
    // match.
    socklen_t addrLen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(name));
    if (sigFd < 0 || sock < 0 || ::bind(sock, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0) {
        std::fprintf(stderr, "service_harness: cannot create the notify socket: %s\n", std::strerror(errno));
        return 1;
    }
    // In NOTIFY_SOCKET a leading "@" stands for that zero byte.
    const std::string notifySocket = std::string("@") + name;

    // --stop-after-ms counts from here over all runs, not from each start.
    const long long startedAt = NowMs();
    // child is above zero while the program runs and restartAt is zero or more while a restart is
    // due. The main loop lives as long as one of them holds.
    pid_t child = 0;
    long run = 0, restarts = 0, readyCount = 0;
    bool stopping = false, readySeen = false;
    long long restartAt = -1, startDeadline = -1;

    auto start = [&] {
        child = Spawn(o, notifySocket, blocked);
        ++run;
        // Reset for each run so that every start has its own deadline; readyCount is kept, so
        // --stop-after-ready 2 can be met by the second run.
        readySeen = false;
        startDeadline = o.startTimeoutMs >= 0 ? NowMs() + o.startTimeoutMs : -1;
        Event("START run=" + std::to_string(run) + " pid=" + std::to_string(child));
    };
    auto stop = [&] {
        // Signals, the time limit and the ready count can all ask for a stop; only the first sends
        // SIGTERM.
        if (stopping) return;
        stopping = true;
        // Cancels a pending restart; with no child running either, the loop then ends. A running
        // child is waited for without limit and never killed harder.
        restartAt = -1;
        if (child > 0) {
            Event("SIGTERM pid=" + std::to_string(child));
            ::kill(child, SIGTERM);
        }
    };

    start();
    while (child > 0 || restartAt >= 0) {
        long long now = NowMs();
        long long next = -1;
        // Keeps the earliest of the deadlines that are set. At 1000 with a restart due at 1500 and
        // a stop at 1200, poll sleeps 200 ms; with none set it sleeps until a message or signal
        // comes.
        auto consider = [&](long long t) {
            if (t >= 0 && (next < 0 || t < next)) next = t;
        };
        consider(restartAt);
        if (!stopping && o.stopAfterMs >= 0) consider(startedAt + o.stopAfterMs);
        if (!readySeen && child > 0) consider(startDeadline);
        int timeout = next < 0 ? -1 : static_cast<int>(next > now ? next - now : 0);

        pollfd fds[2] = {{sock, POLLIN, 0}, {sigFd, POLLIN, 0}};
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;

        // Notifications first: one sent before an exit is queued before it.
        for (;;) {
            char buf[4096];
            iovec iov{buf, sizeof buf - 1};
            // CMSG_FIRSTHDR reads this buffer as a cmsghdr, hence the alignment.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            // Reads until the queue is empty; the error that reports this ends the loop.
            ssize_t n = ::recvmsg(sock, &msg, MSG_DONTWAIT);
            if (n < 0) break;
            // Stays 0 if no credentials came. It is the pid that sent the message, which may be a
            // descendant of the program.
            pid_t sender = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                    ucred cred{};
                    std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    sender = cred.pid;
                }
            std::string text(buf, static_cast<size_t>(n));
            size_t pos = 0;
            // One datagram may carry several lines: "READY=1\nSTATUS=up" gives a READY event and
            // then a NOTIFY event.
            while (pos < text.size()) {
                size_t end = text.find('\n', pos);
                if (end == std::string::npos) end = text.size();
                std::string line = text.substr(pos, end - pos);
                pos = end + 1;
                if (line.empty()) continue;
                std::string who = "pid=" + std::to_string(sender);
                if (line == "READY=1") {
                    Event("READY " + who);
                    readySeen = true;
                    ++readyCount;
                    if (o.stopAfterReady > 0 && readyCount >= o.stopAfterReady) stop();
                } else if (line == "STOPPING=1") {
                    Event("STOPPING " + who);
                } else {
                    Event("NOTIFY " + who + " " + line);
                }
            }
        }

        signalfd_siginfo si{};
        // Drained fully, or poll would keep waking at once. SIGCHLD needs no action here, since
        // the exits are collected below.
        while (::read(sigFd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
            if (si.ssi_signo == SIGTERM || si.ssi_signo == SIGINT) stop();
        }
        for (;;) {
            int status = 0;
            // Repeated because pending SIGCHLDs merge, so one signal can stand for several exits.
            pid_t p = ::waitpid(-1, &status, WNOHANG);
            if (p <= 0) break;
            std::string how = WIFEXITED(status) ? "code=" + std::to_string(WEXITSTATUS(status))
                                                : "signal=" + std::to_string(WTERMSIG(status));
            Event("EXIT pid=" + std::to_string(p) + " " + how);
            if (p != child) continue;
            child = 0;
            // After a stop no restart is planned, so child at 0 ends the main loop.
            if (stopping) break;
            // With --max-restarts 2 the program runs three times; the third exit gives GIVEUP
            // restarts=2.
            if (o.maxRestarts >= 0 && restarts >= o.maxRestarts) {
                Event("GIVEUP restarts=" + std::to_string(restarts));
                break;
            }
            // Set for any exit, even code 0, and counted from when the exit was seen.
            restartAt = NowMs() + o.restartDelayMs;
        }

        // Read again because poll may have slept since the last reading.
        now = NowMs();
        if (!stopping && o.stopAfterMs >= 0 && now >= startedAt + o.stopAfterMs) stop();
        // Checked after the notifications, so a READY=1 already queued still counts.
        if (child > 0 && !readySeen && startDeadline >= 0 && now >= startDeadline) {
            Event("TIMEOUT pid=" + std::to_string(child));
            // Cleared so that the timeout fires once per run. stopping stays false, so the exit
            // that follows leads to a restart.
            startDeadline = -1;
            ::kill(child, SIGTERM);
        }
        if (restartAt >= 0 && now >= restartAt && !stopping) {
            restartAt = -1;
            ++restarts;
            Event("RESTART n=" + std::to_string(restarts));
            start();
        }
    }
    // Reached however the loop ended; the exit status is 0 whatever the program returned, so a
    // test has to read the events.
    Event("END restarts=" + std::to_string(restarts));
    return 0;
}
