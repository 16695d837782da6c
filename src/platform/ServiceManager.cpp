/*
 * Installs, controls and queries systemd units by running systemctl and reading its text output.
 * Each manager method goes through Systemctl, which charges the waiting time to the open action
 * and turns failures into exceptions; queries add Show, which splits the answer into key and value
 * pairs. The default runner starts the child process, drains both pipes under one deadline and
 * reaps the child before it returns or throws. Changes to unit files are followed by a
 * daemon-reload, so that systemd sees them.
 */
#include "platform/ServiceManager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sstream>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace plat {

// The match is exact: a shorter delay such as 400000 is incomplete too, and so are the negative
// markers for unknown and infinity.
bool RestartSettings::Complete() const {
    return restart == "always" && restartUsec == 500000 && startLimitIntervalUsec == 0;
}

// Adds up number and unit pairs: "1min 30s" gives 60000000 + 30000000 = 90000000. Blank text gives
// -1, while "0" gives 0, so callers can tell unknown from zero.
long long ParseTimeSpanUsec(const std::string& text) {
    std::string t = Trim(text);
    if (t == "infinity") return RestartSettings::kInfinity;
    if (t.empty()) return -1;
    static const std::pair<const char*, long long> units[] = {{"usec", 1},
                                                              {"us", 1},
                                                              {"msec", 1000},
                                                              {"ms", 1000},
                                                              {"seconds", 1000000},
                                                              {"second", 1000000},
                                                              {"sec", 1000000},
                                                              {"s", 1000000},
                                                              {"minutes", 60000000},
                                                              {"minute", 60000000},
                                                              {"min", 60000000},
                                                              {"m", 60000000},
                                                              {"hours", 3600000000LL},
                                                              {"hour", 3600000000LL},
                                                              {"hr", 3600000000LL},
                                                              {"h", 3600000000LL},
                                                              {"days", 86400000000LL},
                                                              {"day", 86400000000LL},
                                                              {"d", 86400000000LL}};
    long long total = 0;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && t[i] == ' ') ++i;
        size_t start = i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        // No digit where a number must begin makes the whole text unreadable, even after valid
        // pairs.
        if (start == i) return -1;
        long long n = std::stoll(t.substr(start, i - start));
        size_t ustart = i;
        while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;
        std::string unit = t.substr(ustart, i - ustart);
        if (unit.empty()) {
            total += n * 1000000;
            continue;
        }
        bool known = false;
        // The whole unit is compared, case included, so "m" cannot catch "ms" and the table's
        // order does not matter.
        for (const auto& [name, factor] : units)
            if (unit == name) {
                total += n * factor;
                known = true;
                break;
            }
        if (!known) return -1;
    }
    return total;
}

namespace {

std::string CommandLine(const std::vector<std::string>& argv) {
    std::string cmd;
    for (const auto& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
    return cmd;
}

// Whole seconds print as seconds: 30000 ms gives "30 s", 1500 ms gives "1500 ms".
std::string LimitText(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}

}  // namespace

CommandResult RunCommandWithin(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    CommandResult result;
    // Nothing is run for an empty command; the result keeps its default exit code of -1.
    if (argv.empty()) return result;
    // Fixed before the spawn and on the steady clock, so start-up time counts and clock changes do
    // not matter.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw EServiceError("pipe falhou");
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw EServiceError("pipe falhou");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A window has no terminal to answer a password prompt on.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose the close-on-exec flag, while the original pipe ends close at
    // exec. The parent closes its own write ends after the spawn; otherwise end of file would
    // never arrive.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // A group of its own, so a time-out ends whatever it started too.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means the child's own pid becomes its group id, which the kill by negative pid below
    // relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    // The array points into argv's strings, which outlive the spawn; the null pointer after them
    // marks the end.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.exitCode = 127;
        result.err = argv[0] + ": nao foi possivel executar";
        return result;
    }
    // Readable once the process has ended; without it (an old kernel) the
    // end is looked for every 10 ms.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {pidFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool ended = false;
    bool tooMuch = false;
    int status = 0;
    // Both conditions are needed: output may still be in the pipes after the process ends, and a
    // process may close its outputs and keep running. A descendant that holds a pipe open also
    // keeps this waiting until the deadline.
    while ((open > 0 || !ended) && !tooMuch) {
        // Rounding up keeps a last fraction alive: 0.4 ms left becomes a 1 ms wait instead of
        // counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // The cap keeps the value within poll's int; a longer limit just takes more rounds.
        int wait = static_cast<int>(std::min<long long>(left.count(), 60000));
        if (pidFd < 0 && open == 0) wait = std::min(wait, 10);
        if (::poll(fds, 3, wait) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].fd >= 0 && fds[2].revents) {
            ended = true;
            // An ended process stays readable, so poll would return at once every round while a
            // pipe is open. It skips negative descriptors.
            fds[2].fd = -1;
        }
        if (pidFd < 0 && open == 0) {
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) {
                ended = true;
                // The child is reaped here, so its pid may be reused; -1 keeps the later kill and
                // wait away from it.
                pid = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN, because a hang-up alone is how a closed
            // pipe may show, and the read then returns 0.
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
                // Checked after appending, so a sink can pass the limit by at most one buffer
                // before the loop stops.
                tooMuch |= sinks[i]->size() > kCommandOutputLimit;
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0) ::close(fds[i].fd);
    if (pidFd >= 0) ::close(pidFd);
    const bool timedOut = open > 0 || !ended;
    // The child has not been reaped while pid is positive, so the group id still belongs to it.
    // The kill also reaches descendants when the child itself has already ended.
    if ((timedOut || tooMuch) && pid > 0) ::kill(-pid, SIGKILL);
    // Reaps the child on every path, including before the throws below, so no zombie remains.
    if (pid > 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    // Tested before the time-out, since stopping on excess output usually leaves a pipe open and
    // would read as one.
    if (tooMuch)
        throw EServiceError(CommandLine(argv) + ": saida maior que " + std::to_string(kCommandOutputLimit) +
                            " bytes; processo encerrado");
    if (timedOut)
        throw EServiceError(CommandLine(argv) + ": sem resposta em " + LimitText(limit) + "; processo encerrado");
    // An exit with 3 gives 3; death by signal 9 gives -9.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

CommandResult RunCommand(const std::vector<std::string>& argv) { return RunCommandWithin(argv, kCommandTimeout); }

SystemdServiceManager::SystemdServiceManager(std::string unitDirectory, std::string systemctl, CommandRunner runner,
                                             std::chrono::milliseconds limit)
    : unitDirectory_(std::move(unitDirectory)),
      systemctl_(std::move(systemctl)),
      runner_(std::move(runner)),
      limit_(limit) {}

// Only the outermost call resets the clock and the flag, so nested actions keep spending the same
// time.
void SystemdServiceManager::BeginAction() {
    if (actionDepth_++ > 0) return;
    actionWaited_ = {};
    actionExpired_ = false;
}

void SystemdServiceManager::EndAction() {
    if (actionDepth_ > 0) --actionDepth_;
}

// The flag may outlast the action, hence the depth test; outside an action this is false.
bool SystemdServiceManager::ActionExpired() const { return actionDepth_ > 0 && actionExpired_; }

// Runs systemctl with these arguments. With mustSucceed false a non-zero exit code is returned to
// the caller, but an exception from the runner still passes through.
CommandResult SystemdServiceManager::Systemctl(const std::vector<std::string>& args, bool mustSucceed) {
    std::vector<std::string> argv{systemctl_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::chrono::milliseconds limit = limit_;
    if (actionDepth_ > 0) {
        // Grants what is left: with a 30 s limit, earlier calls that waited 12 s and 10 s leave 8
        // s. Outside an action each call gets the full limit.
        limit = std::chrono::duration_cast<std::chrono::milliseconds>(limit_ - actionWaited_);
        if (actionExpired_ || limit.count() <= 0) {
            actionExpired_ = true;
            throw EServiceError(CommandLine(argv) + ": nao executado; a acao ja esperou " + LimitText(limit_) +
                                " pelo systemd");
        }
    }
    const auto start = SystemClock().Monotonic();
    CommandResult r;
    try {
        r = runner_(argv, limit);
    } catch (...) {
        // Not answered in time (or not run at all): the action asks no more.
        actionExpired_ = actionDepth_ > 0;
        actionWaited_ += SystemClock().Monotonic() - start;
        throw;
    }
    actionWaited_ += SystemClock().Monotonic() - start;
    if (mustSucceed && r.exitCode != 0) {
        const std::string cmd = CommandLine(argv);
        // Standard output stands in when the error output is empty.
        std::string detail = Trim(r.err.empty() ? r.out : r.err);
        throw EServiceError(cmd + " falhou (codigo " + std::to_string(r.exitCode) + ")" +
                            (detail.empty() ? "" : ": " + detail));
    }
    return r;
}

void SystemdServiceManager::Install(const UnitSettings& unit) {
    // The file must exist before the reload makes systemd read it and enable links it. An
    // exception from either call leaves the file in place.
    WriteUnitFile(unitDirectory_, unit);
    Systemctl({"daemon-reload"});
    Systemctl({"enable", UnitFileName(unit.name)});
}

void SystemdServiceManager::Remove(const std::string& name) {
    // A unit systemd does not know can still be removed from the folder.
    Systemctl({"disable", UnitFileName(name)}, false);
    bool existed = RemoveUnitFile(unitDirectory_, name);
    Systemctl({"daemon-reload"});
    // Checked last, so systemd is disabled and reloaded even when no unit file was found.
    if (!existed) throw EServiceError("O servico " + name + " nao esta instalado");
}

void SystemdServiceManager::Start(const std::string& name) { Systemctl({"--no-block", "start", UnitFileName(name)}); }

void SystemdServiceManager::Stop(const std::string& name) { Systemctl({"--no-block", "stop", UnitFileName(name)}); }

// A missing or unreadable counter reads as 0; a failed systemctl call still throws.
long long SystemdServiceManager::RestartCount(const std::string& name) {
    for (const auto& [k, v] : Show(name, {"NRestarts"}))
        if (k == "NRestarts") {
            try {
                return std::stoll(v);
            } catch (const std::exception&) {
                return 0;
            }
        }
    return 0;
}

bool SystemdServiceManager::CanManage() {
    // Naming no unit queries the manager itself. An error code means false, but a time-out throws.
    if (Systemctl({"show", "--property=Version"}, false).exitCode != 0) return false;
    return ::access(unitDirectory_.c_str(), W_OK) == 0;
}

std::vector<std::pair<std::string, std::string>> SystemdServiceManager::Show(
    const std::string& name, const std::vector<std::string>& properties) {
    std::vector<std::string> args{"show"};
    for (const auto& p : properties) args.push_back("--property=" + p);
    args.push_back(UnitFileName(name));
    CommandResult r = Systemctl(args);
    std::vector<std::pair<std::string, std::string>> values;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first equals sign, so "Description=a=b" keeps "a=b". Lines without one are
        // dropped, and callers match by key rather than position.
        size_t eq = line.find('=');
        if (eq != std::string::npos) values.emplace_back(line.substr(0, eq), Trim(line.substr(eq + 1)));
    }
    return values;
}

ServiceState SystemdServiceManager::State(const std::string& name) {
    std::string load, active, sub;
    for (const auto& [k, v] : Show(name, {"LoadState", "ActiveState", "SubState"})) {
        if (k == "LoadState") load = v;
        if (k == "ActiveState") active = v;
        if (k == "SubState") sub = v;
    }
    // Comes first because a missing unit also reports itself inactive and would read as Stopped.
    if (load == "not-found") return ServiceState::NotInstalled;
    // Must precede the general activating test below, which would report StartPending.
    if (active == "activating" && sub == "auto-restart") return ServiceState::Stopped;
    if (active == "active" || active == "reloading") return ServiceState::Running;
    if (active == "activating") return ServiceState::StartPending;
    if (active == "deactivating") return ServiceState::StopPending;
    if (active == "inactive" || active == "failed") return ServiceState::Stopped;
    return ServiceState::Unknown;
}

// Properties missing from the answer keep their defaults, so Complete is then false.
RestartSettings SystemdServiceManager::QueryRestart(const std::string& name) {
    RestartSettings s;
    for (const auto& [k, v] : Show(name, {"Restart", "RestartUSec", "StartLimitIntervalUSec"})) {
        if (k == "Restart") s.restart = v;
        if (k == "RestartUSec") s.restartUsec = ParseTimeSpanUsec(v);
        if (k == "StartLimitIntervalUSec") s.startLimitIntervalUsec = ParseTimeSpanUsec(v);
    }
    return s;
}

std::string SystemdServiceManager::Description(const std::string& name) {
    for (const auto& [k, v] : Show(name, {"Description"}))
        if (k == "Description") return v;
    return "";
}

void SystemdServiceManager::InstallRestartDropIn(const std::string& name) {
    WriteRestartDropIn(unitDirectory_, name);
    Systemctl({"daemon-reload"});
}

}  // namespace plat
