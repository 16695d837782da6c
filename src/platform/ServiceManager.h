#pragma once
// The service manager as the configuration window and the install switches
// see it (the original's service control manager). SystemdServiceManager
// drives systemd through systemctl, run by an injectable CommandRunner; a
// test replaces either the runner or the whole interface. Promises:
// - Install writes the unit (UnitFile.h) into the unit directory, then runs
//   "systemctl daemon-reload" and "systemctl enable <name>.service".
// - Remove runs "systemctl disable", deletes the unit and our drop-in, and
//   reloads; EServiceError when no unit file was there.
// - Start/Stop only queue the job ("systemctl --no-block start|stop
//   <name>.service"); the caller follows State until it settles.
// - State, QueryRestart, RestartCount and Description read "systemctl show"
//   of the unit, so drop-ins count as systemd applies them. A unit waiting
//   to be restarted after its process ended (activating, sub-state
//   auto-restart) reads as Stopped: it is not starting by request.
// - CanManage: systemd answers and the unit directory is writable.
// - Every failed systemctl call throws EServiceError carrying its output.
// - No call waits for ever: one that has not ended after kCommandTimeout is
//   killed with its process group and throws EServiceError.
// - One action of a user (a click, a key, the start-up check) waits for
//   systemd at most that long in all: inside a ServiceAction the calls share
//   the one limit, and once a call has not answered within it, the calls
//   that follow throw EServiceError at once without running systemctl.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/UnitFile.h"

namespace plat {

enum class ServiceState { NotInstalled, Stopped, StartPending, Running, StopPending, Unknown };

// The restart settings systemd applies to a unit; the *Usec fields are -1
// when unknown, kInfinity for "infinity".
struct RestartSettings {
    static constexpr long long kInfinity = -2;
    std::string restart;
    long long restartUsec = -1;
    long long startLimitIntervalUsec = -1;
    // Restart=always, RestartSec=500ms, StartLimitIntervalSec=0.
    bool Complete() const;
};

// A systemd time span ("500ms", "0", "1min 30s", "infinity") in
// microseconds; a bare number counts as seconds; -1 when unreadable.
long long ParseTimeSpanUsec(const std::string& text);

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual void Install(const UnitSettings& unit) = 0;
    virtual void Remove(const std::string& name) = 0;
    virtual void Start(const std::string& name) = 0;
    virtual void Stop(const std::string& name) = 0;
    virtual ServiceState State(const std::string& name) = 0;
    // How often systemd restarted the unit since it was loaded (NRestarts).
    virtual long long RestartCount(const std::string& name) = 0;
    virtual bool CanManage() = 0;
    virtual RestartSettings QueryRestart(const std::string& name) = 0;
    // The unit's Description= (its display name).
    virtual std::string Description(const std::string& name) = 0;
    // Writes the drop-in carrying the restart settings and reloads.
    virtual void InstallRestartDropIn(const std::string& name) = 0;

    // An action opens and closes (ServiceAction; nested pairs count as
    // one). A manager that never waits may leave them empty.
    virtual void BeginAction() {}
    virtual void EndAction() {}
    // The open action has used up its time: the caller asks nothing more
    // and shows the failure it already has.
    virtual bool ActionExpired() const { return false; }
};

// One action's calls on a manager, from construction to destruction.
class ServiceAction {
public:
    explicit ServiceAction(ServiceManager& manager) : manager_(manager) { manager_.BeginAction(); }
    ~ServiceAction() { manager_.EndAction(); }
    ServiceAction(const ServiceAction&) = delete;
    ServiceAction& operator=(const ServiceAction&) = delete;

private:
    ServiceManager& manager_;
};

struct CommandResult {
    int exitCode = -1;  // -signal when killed by a signal; 127 when it could not start
    std::string out;
    std::string err;
};
// Runs argv, ending it past `limit` with EServiceError.
using CommandRunner =
    std::function<CommandResult(const std::vector<std::string>& argv, std::chrono::milliseconds limit)>;
// How long a command, and all the commands of one action, may take: a hung
// systemd must not freeze the window that waits for it.
constexpr std::chrono::seconds kCommandTimeout{30};
// The most either output of a command may hold (systemctl's answers are a
// few lines).
constexpr size_t kCommandOutputLimit = 1024 * 1024;
// Runs argv[0] (looked up in PATH) in a process group of its own, with no
// input, and captures both outputs. Past `limit` the whole group is killed
// and EServiceError "<command>: sem resposta em <n> s; processo encerrado"
// is thrown; an output past kCommandOutputLimit ends it the same way
// ("<command>: saida maior que <n> bytes; processo encerrado").
CommandResult RunCommandWithin(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
// RunCommandWithin(argv, kCommandTimeout).
CommandResult RunCommand(const std::vector<std::string>& argv);

class SystemdServiceManager : public ServiceManager {
public:
    // `limit`: of one call, and of all the calls of one action.
    explicit SystemdServiceManager(std::string unitDirectory = kDefaultUnitDirectory,
                                   std::string systemctl = "systemctl", CommandRunner runner = RunCommandWithin,
                                   std::chrono::milliseconds limit = kCommandTimeout);
    void Install(const UnitSettings& unit) override;
    void Remove(const std::string& name) override;
    void Start(const std::string& name) override;
    void Stop(const std::string& name) override;
    ServiceState State(const std::string& name) override;
    long long RestartCount(const std::string& name) override;
    bool CanManage() override;
    RestartSettings QueryRestart(const std::string& name) override;
    std::string Description(const std::string& name) override;
    void InstallRestartDropIn(const std::string& name) override;
    void BeginAction() override;
    void EndAction() override;
    bool ActionExpired() const override;

private:
    CommandResult Systemctl(const std::vector<std::string>& args, bool mustSucceed = true);
    std::vector<std::pair<std::string, std::string>> Show(const std::string& name,
                                                          const std::vector<std::string>& properties);
    std::string unitDirectory_;
    std::string systemctl_;
    CommandRunner runner_;
    std::chrono::milliseconds limit_;
    // The open action (one thread drives a manager): how deep, how long its
    // calls have waited, and whether one of them ran out of time.
    int actionDepth_ = 0;
    std::chrono::steady_clock::duration actionWaited_{};
    bool actionExpired_ = false;
};

}  // namespace plat
