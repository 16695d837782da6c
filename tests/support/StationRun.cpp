/*
 * Runs the real program end to end: it prepares a database and a folder with a copy of the
 * executable, starts simulated terminals and a web service as child processes, then starts the
 * program under a harness. Control goes out through scripts, command lines and signals, and
 * results come back through files: the JSON logs of the simulators, the harness's events file and
 * the program's own log. StartService copies the web address, the extra environment and the
 * launcher into a command line, so these have to be set before it; a later change reaches only the
 * next run.
 */
#include "support/StationRun.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "platform/PgQuery.h"
#include "support/TestCa.h"

namespace testsupport {

namespace {
// The line the worker logs as it begins its pause between two cycles.
constexpr const char* kPauseLine = "SistemaGerenciamento - Servico aguardar ";

// The result lies in 0..57499, which Address splits into two address bytes. The factor 7 sets
// neighbouring process ids seven apart, so with the same port the first seven stations of one
// process do not meet those of the next.
int NextNet() {
    static int counter = 0;
    // pid and a counter spread tests over 127.20.0.0 - 127.249.255.255; the
    // test server's port (one per run) moves each run elsewhere, since runs in
    // PID namespaces of their own share process ids.
    static const long run = std::atol(PgTestDatabase::Port().c_str());
    return static_cast<int>((getpid() * 7L + run * 131 + counter++) % (230 * 250));
}
}  // namespace

StationRun::StationRun(const std::vector<std::string>& variantes, const std::string& executable)
    : db_(std::make_unique<PgTestDatabase>(true, variantes)), net_(NextNet()) {
    // The copy is made first so that exe_ has its final path; another build then overwrites that
    // same file, and the rest of the class need not know which one runs.
    exe_ = CopyExecutable(dir_.path());
    if (!executable.empty())
        std::filesystem::copy_file(executable, exe_, std::filesystem::copy_options::overwrite_existing);
}

// The harness goes first, while the terminals and the web service it was started against still
// exist. Left to the members' own reverse order, web_ would be destroyed before harness_.
StationRun::~StationRun() {
    harness_.reset();
    terminals_.clear();
    web_.reset();
}

// With net_ = 503, 503 / 250 = 2 and 503 % 250 = 3, so Address(2) is 127.22.4.2. The second byte
// starts at 20, which keeps these addresses apart from the seeded 127.0.0.x ones.
std::string StationRun::Address(int n) const {
    return "127." + std::to_string(20 + net_ / 250) + "." + std::to_string(net_ % 250 + 1) + "." + std::to_string(n);
}

void StationRun::MoveSeedTerminals() {
    db_->Exec("update bombas set bic_ds_ip_sem_parar = '" + Address(2) + "' where bic_ds_ip_sem_parar = '127.0.0.2'");
    db_->Exec("update bombas set bic_ds_ip_sem_parar = '" + Address(3) + "' where bic_ds_ip_sem_parar = '127.0.0.3'");
}

// The listed fuelings keep the status they have; they are not set to pending here. The list goes
// into the SQL as it stands and needs at least one key, since an empty "in ()" is not valid.
void StationRun::KeepPending(const std::string& controles) {
    db_->Exec("update abastecimentos set abt_cd_status_sem_parar = 0 where controle not in (" + controles + ")");
}

// Going through a temporary table carries over every column without naming it, and dropping the
// table lets the next call create it again. When `from` does not exist, the copy is empty and
// nothing is inserted. `encerrante` is placed in the SQL unquoted, so it must read as a number.
void StationRun::CopyFueling(int from, int to, const std::string& encerrante, int bomba) {
    db_->Exec("create temp table copia as select * from abastecimentos where controle = " + std::to_string(from) +
              "; update copia set controle = " + std::to_string(to) + ", encerrante_automacao = " + encerrante +
              ", bomba = " + std::to_string(bomba) +
              ", abt_ts_abastecimento = now() - interval '1 minute', abt_cd_status_sem_parar = 1, imprimiu = null"
              "; insert into abastecimentos select * from copia; drop table copia;");
}

// The script is on disk before the process that is given its path starts. The returned reference
// stays valid when more terminals are added, because the vector holds pointers and only those
// move.
ChildProcess& StationRun::StartTerminal(int n, const std::string& script) {
    const std::string base = dir_.path() + "/terminal" + std::to_string(n);
    WriteFile(base + ".script", script);
    terminals_.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{BinaryDir() + "/tools/semparar_sim/semparar_sim", "--address", Address(n), "--port",
                                 "1217", "--script", base + ".script", "--log", base + ".log"}));
    terminalIds_.push_back(n);
    if (terminals_.back()->WaitForLine("listening on").empty())
        throw std::runtime_error("the simulated terminal did not start on " + Address(n));
    return *terminals_.back();
}

// One JSON object per line, in file order. A log that does not exist yet reads as no requests.
std::vector<nlohmann::json> StationRun::Requests(int n) const {
    std::vector<nlohmann::json> out;
    for (const auto& l : ReadLines(dir_.path() + "/terminal" + std::to_string(n) + ".log"))
        if (!l.empty()) out.push_back(nlohmann::json::parse(l));
    return out;
}

ChildProcess& StationRun::StartWebService(const std::string& script, bool trusted,
                                          const std::vector<std::string>& certHosts, const std::string& urlHost) {
    // The old server goes before its files are replaced, as each start uses the same folder and
    // names.
    web_.reset();
    const std::string dir = webDir_.path();
    const TestCertificates certs = MakeTestCertificates(dir, certHosts);
    WriteFile(dir + "/web.script", script);
    web_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        WEBSERVICE_SIM_EXE, "--address", "127.0.0.1", "--port", "0", "--tls", "--cert", certs.certFile, "--key",
        certs.keyFile, "--script", dir + "/web.script", "--log", dir + "/web.log"});
    const std::string line = web_->WaitForLine("listening on");
    // Port 0 lets the system pick a free port, so the real one is read from the end of the line:
    // one ending in ":40123" gives 40123. The last colon is used because earlier ones may belong
    // to the text or the address.
    const size_t colon = line.rfind(':');
    if (line.empty() || colon == std::string::npos) throw std::runtime_error("the simulated web service did not start");
    const int port = std::atoi(line.c_str() + colon + 1);
    webUrl_ = "https://" + urlHost + ":" + std::to_string(port) + "/";
    // An empty value here means that the service is given no authority file, which is how a test
    // gets an untrusted server.
    webCa_ = trusted ? certs.caFile : "";
    return *web_;
}

std::vector<nlohmann::json> StationRun::WebRequests() const {
    std::vector<nlohmann::json> out;
    for (const auto& l : ReadLines(webDir_.path() + "/web.log"))
        if (!l.empty()) out.push_back(nlohmann::json::parse(l));
    return out;
}

ChildProcess& StationRun::StartService(int maxRestarts, const std::vector<std::string>& extraArgs) {
    if (!web_) StartWebService();
    std::vector<std::string> args = {BinaryDir() + "/tools/service_harness/service_harness",
                                     "--events",
                                     dir_.path() + "/events",
                                     "--max-restarts",
                                     std::to_string(maxRestarts),
                                     "--env",
                                     "MOSKARI_ROOT=" + root_.path(),
                                     "--env",
                                     "PUMPTAGIO_URL_IP_EXTERNO=http://127.0.0.1:9/",
                                     "--env",
                                     "PUMPTAGIO_URL_SERVICO_REMOTO=" + webUrl_,
                                     "--env",
                                     "PUMPTAGIO_SERVIDOR_CONTINGENCIA=" + webUrl_,
                                     "--env",
                                     "PUMPTAGIO_CERTIFICADOS_CA=" + webCa_};
    // The launcher goes in front of the harness's path and so becomes the program that is started,
    // with the harness as its arguments.
    args.insert(args.begin(), launcher_.begin(), launcher_.end());
    for (const std::string& e : serviceEnv_) args.insert(args.end(), {"--env", e});
    args.push_back("--");
    args.push_back(exe_);
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Counted before the harness starts, since the log may hold pauses of earlier runs. With 2
    // already there, EndRunAtThePause waits for a third.
    pausesBeforeRun_ = CountLines(LogMessages(), kPauseLine);
    harness_ = std::make_unique<ChildProcess>(args);
    return *harness_;
}

// Each start adds a START line to the events, so the last match is the latest run. The pid is
// still returned after that process has ended.
pid_t StationRun::ServicePid() const {
    const std::string events = Events();
    std::regex start(R"(START run=\d+ pid=(\d+))");
    pid_t last = 0;
    for (auto it = std::sregex_iterator(events.begin(), events.end(), start); it != std::sregex_iterator(); ++it)
        last = static_cast<pid_t>(std::stol((*it)[1]));
    return last;
}

long StationRun::ServicePeakKb() const { return PeakKb(ServicePid()); }

long PeakKb(pid_t pid) {
    if (pid <= 0) return -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The label has six characters; stol then skips the blanks and stops at the unit, so "VmHWM:
    // 5120 kB" gives 5120.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Does nothing without a run. The harness is signalled before the service is killed, as otherwise
// the death could count as a reason for a restart.
void StationRun::KillService() {
    if (!harness_) return;
    const pid_t last = ServicePid();
    harness_->Signal(SIGTERM);  // the harness stops asking for restarts
    if (last > 0) kill(last, SIGKILL);
    harness_->Wait();
    harness_.reset();
}

// When it returns false the run is still going, and the caller has to end it.
bool StationRun::EndRunAtThePause() {
    if (!WaitForLog(kPauseLine, pausesBeforeRun_ + 1)) return false;
    KillService();
    return true;
}

// Needs a run started by StartService and not yet ended, as harness_ is used without a check. The
// result is the harness's exit code.
int StationRun::StopService() {
    harness_->Signal(SIGTERM);
    harness_->WaitForLine("END");
    int code = harness_->Wait();
    harness_.reset();
    return code;
}

std::vector<std::string> StationRun::LogMessages() const {
    std::vector<std::string> out;
    // A line with '-' at index 4, as after a four-digit year, loses its first 24 characters;
    // others stay whole. Callers can thus test how a message begins, as Diagnostics does.
    for (const auto& l : ReadLines(root_.path() + "/LOG/Pumptagio/Pumptagio.log"))
        out.push_back(l.size() > 24 && l[4] == '-' ? l.substr(24) : l);
    return out;
}

// Reads the whole log again every 100 ms and counts messages, so two hits in one message count
// once. The steady clock keeps the limit unaffected by changes of the system time.
bool StationRun::WaitForLog(const std::string& text, int count, int timeoutSeconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int found = 0;
        for (const auto& m : LogMessages())
            if (m.find(text) != std::string::npos) ++found;
        if (found >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string StationRun::Diagnostics() const {
    std::string out = "harness events:\n" + Events() + "log tail:\n";
    auto log = LogMessages();
    // The last 200 lines, without the schema scripts and the XML bodies.
    for (size_t i = log.size() > 200 ? log.size() - 200 : 0; i < log.size(); ++i)
        if (log[i].rfind("Script ", 0) != 0 && log[i].rfind("  ", 0) != 0 && log[i].rfind("<", 0) != 0)
            out += log[i].substr(0, 200) + "\n";
    return out;
}

std::string StationRun::Events() const { return ReadFile(dir_.path() + "/events"); }

std::string StationRun::Query(const std::string& sql) const {
    auto con = db_->Connect();
    plat::PgQuery q(*con);
    q.Open(sql);
    if (q.Eof() || q.Fields(0).IsNull()) return "";
    return q.Fields(0).RawText();
}

// To find the next hit, pass the last index plus one. A negative `from` starts at the top, and one
// past the end gives -1.
int FindLine(const std::vector<std::string>& log, const std::string& text, int from) {
    for (int i = std::max(from, 0); i < static_cast<int>(log.size()); ++i)
        if (log[static_cast<size_t>(i)].find(text) != std::string::npos) return i;
    return -1;
}

int CountLines(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

}  // namespace testsupport
