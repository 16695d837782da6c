#pragma once
// A station for end-to-end tests: a fresh station database, a station root
// whose PDVService.ini points at it, a copy of the real executable, and
// helpers to run simulated terminals and the service under the harness.
#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace testsupport {

class StationRun {
public:
    // variantes: files of db/ loaded after the station database (PgTestDatabase);
    // `executable`: another build of the program (e.g. the release one) to
    // run instead of this build's.
    explicit StationRun(const std::vector<std::string>& variantes = {}, const std::string& executable = "");
    ~StationRun();

    // A loopback address of this test's own (127.X.Y.Z), so that tests
    // running side by side never share a terminal on port 1217.
    std::string Address(int n) const;
    // Points the seeded terminals 127.0.0.2 and 127.0.0.3 at Address(2), Address(3).
    void MoveSeedTerminals();
    // Keeps only the listed fuelings (a comma-separated list of keys) pending.
    void KeepPending(const std::string& controles);
    // Copies fueling `from` as a new pending fueling `to` with the given
    // totaliser reading and nozzle.
    void CopyFueling(int from, int to, const std::string& encerrante, int bomba);

    // Starts a simulated terminal on Address(n):1217 with a script.
    ChildProcess& StartTerminal(int n, const std::string& script);
    std::vector<nlohmann::json> Requests(int n) const;

    // Starts the simulated maker's web service (webservice_sim) over TLS on
    // 127.0.0.1, with a fresh test authority whose server certificate names
    // `certHosts`; the service reaches it as https://<urlHost>:<port>/ and
    // trusts the authority when `trusted`. StartService starts the default
    // one when none runs, so no run ever leaves the machine.
    ChildProcess& StartWebService(const std::string& script = "", bool trusted = true,
                                  const std::vector<std::string>& certHosts = {"localhost", "127.0.0.1"},
                                  const std::string& urlHost = "localhost");
    // The requests the simulated web service received, oldest first.
    std::vector<nlohmann::json> WebRequests() const;
    // Its base URL as the service is told it.
    const std::string& WebServiceUrl() const { return webUrl_; }

    // For the runs started after it: an environment entry (NAME=VALUE) set
    // after the defaults, so it wins over them.
    void SetServiceEnv(const std::string& nameValue) { serviceEnv_.push_back(nameValue); }
    // For the runs started after it: a command the harness is started under
    // (the harness's path and arguments follow it), e.g. a namespace of its own.
    void SetServiceLauncher(const std::vector<std::string>& prefix) { launcher_ = prefix; }
    // Starts the service under the harness (restarts allowed: maxRestarts).
    ChildProcess& StartService(int maxRestarts = 0, const std::vector<std::string>& extraArgs = {});
    // The pid of the service's latest run under the harness (0: none yet),
    // and its peak resident memory in kB (VmHWM; -1 when not readable).
    pid_t ServicePid() const;
    long ServicePeakKb() const;
    // Ends the run at once: kills the service and lets the harness give up.
    void KillService();
    // Stops the run as systemd would (SIGTERM) and waits for the harness.
    int StopService();
    // Ends the run once its worker has begun the pause that follows its first
    // fueling pass (the log then holds every line logged before it) by killing
    // it. A stop would wait out that 30 s pause, as the service finishes the
    // cycle it is in: for the runs whose stop is not what a test looks at.
    // False when the pause does not begin.
    bool EndRunAtThePause();
    // Waits until the log holds `text` at least `count` times.
    bool WaitForLog(const std::string& text, int count = 1, int timeoutSeconds = kSafetyNetSeconds) const;
    std::vector<std::string> LogMessages() const;
    std::string Events() const;
    // The harness's events and the end of the log, for a failure message.
    std::string Diagnostics() const;

    PgTestDatabase& Db() { return *db_; }
    // First column of the first row, as text ("" when no row or null).
    std::string Query(const std::string& sql) const;
    const std::string& Root() const { return root_.path(); }
    const std::string& ExeDir() const { return dir_.path(); }
    const std::string& Exe() const { return exe_; }

private:
    TempRoot root_;
    TempDir dir_;
    std::unique_ptr<PgTestDatabase> db_;
    std::string exe_;
    int net_;
    std::vector<std::unique_ptr<ChildProcess>> terminals_;
    std::vector<int> terminalIds_;
    std::unique_ptr<ChildProcess> harness_;
    TempDir webDir_;  // the simulated web service's files, apart from the station's
    std::unique_ptr<ChildProcess> web_;
    std::string webUrl_;
    std::string webCa_;
    std::vector<std::string> serviceEnv_;
    std::vector<std::string> launcher_;
    int pausesBeforeRun_ = 0;  // pause lines in the log when the latest run started
};

// The peak resident memory in kB (VmHWM) of a running process; -1 when it is
// gone, has ended (a zombie has none) or the line is not readable.
long PeakKb(pid_t pid);

// Index of the first log message at or after `from` containing `text`; -1 when none.
int FindLine(const std::vector<std::string>& log, const std::string& text, int from = 0);
// How many log messages contain `text`.
int CountLines(const std::vector<std::string>& log, const std::string& text);

}  // namespace testsupport
