/*
 * Checks how a service is described to systemd and driven through systemctl. Unit files are
 * written into temporary folders and compared as text, and also handed to systemd-analyze where it
 * is installed. The manager tests put a fake command runner between the manager and systemctl, so
 * they compare command lines and feed back canned answers without touching the machine's services.
 * The last tests run real shell commands to check output capture, the output limit and the time
 * limit, and use a stopped clock to check how several calls share one limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/ServiceManager.h"
#include "platform/ServiceSwitches.h"
#include "platform/UnitFile.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// The file must exist and carry the execute bits, because systemd-analyze verify also looks at the
// program that ExecStart names. The script itself is not run by the tests.
std::string Executable(const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name;
    WriteFile(path, "#!/bin/sh\nexit 0\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST(UnitFileTest, WritesTheServiceUnitAndRemovesIt) {
    TempDir dir;
    plat::UnitSettings unit;
    // Only the executable is set, so the unit name, the description and the timings expected below
    // are the defaults of UnitSettings.
    unit.executable = "/opt/moskari/Services/Pumptagio/Pumptagio";
    plat::WriteUnitFile(dir.path(), unit);
    // The whole text is compared, so a changed order or an extra blank line fails too.
    // StartLimitIntervalSec=0 turns off systemd's start rate limit; without it, a service that
    // fails quickly many times would be left stopped despite Restart=always.
    EXPECT_EQ(ReadFile(dir.path() + "/ServicoSemParar.service"),
              "[Unit]\n"
              "Description=Pumptagio\n"
              "StartLimitIntervalSec=0\n"
              "\n"
              "[Service]\n"
              "Type=notify\n"
              "ExecStart=/opt/moskari/Services/Pumptagio/Pumptagio\n"
              "Restart=always\n"
              "RestartSec=500ms\n"
              "TimeoutStartSec=180\n"
              "TimeoutStopSec=infinity\n"
              "\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n");
    // The drop-in goes into a folder named after the unit file plus ".d", which is where systemd
    // looks for additions to that unit.
    plat::WriteRestartDropIn(dir.path(), "ServicoSemParar");
    EXPECT_TRUE(fs::exists(dir.path() + "/ServicoSemParar.service.d/recuperacao.conf"));
    EXPECT_TRUE(plat::RemoveUnitFile(dir.path(), "ServicoSemParar"));
    // An empty folder shows that removal took the drop-in and its folder along with the unit file.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Removing what is already gone is reported by the return value and not by an exception.
    EXPECT_FALSE(plat::RemoveUnitFile(dir.path(), "ServicoSemParar"));

    // A bare program name is refused when the unit is written, so the error comes here and not at
    // the first start.
    unit.executable = "Pumptagio";  // not absolute
    EXPECT_THROW(plat::WriteUnitFile(dir.path(), unit), plat::EServiceError);
}

TEST(UnitFileTest, ExecPathIsQuotedAndEscapedForSystemd) {
    // Blanks and double quotes make the whole path quoted, and an inner quote gets a backslash.
    // Percent and dollar signs are doubled instead, since systemd would otherwise read them as a
    // specifier or a variable; they do not cause quoting by themselves.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/a/Pumptagio", "/opt/a/Pumptagio"},
        {"/opt/my station/Pumptagio", "\"/opt/my station/Pumptagio\""},
        {"/opt/100%/Pumptagio", "/opt/100%%/Pumptagio"},
        {"/opt/$HOME/Pumptagio", "/opt/$$HOME/Pumptagio"},
        {"/opt/a\"b/P", "\"/opt/a\\\"b/P\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(plat::QuoteExecPath(in), out) << in;
}

// Lines about our unit or drop-in; the machine's own units are not ours.
std::string Complaints(const testsupport::ProcessResult& r) {
    std::string ours;
    std::istringstream lines(r.err + r.out);
    // Both streams are searched, line by line, for the unit name or the drop-in name. An empty
    // result therefore means that nothing was said about our files, whatever else was reported.
    for (std::string line; std::getline(lines, line);)
        if (line.find("ServicoSemParar") != std::string::npos || line.find("recuperacao") != std::string::npos)
            ours += line + "\n";
    return ours;
}

TEST(UnitFileTest, SystemdAnalyzeVerifyAcceptsTheUnitWithoutWarning) {
    if (!fs::exists("/usr/bin/systemd-analyze") && !fs::exists("/bin/systemd-analyze"))
        GTEST_SKIP() << "systemd-analyze not installed";
    // The second folder makes the path need quotes, so systemd itself judges the quoted form that
    // the previous test only compares as text.
    for (const std::string folder : {"bin", "dir with blank"}) {
        TempDir dir;
        fs::create_directories(dir.path() + "/" + folder);
        plat::UnitSettings unit;
        unit.executable = Executable(dir.path() + "/" + folder, "Pumptagio");
        plat::WriteUnitFile(dir.path(), unit);
        plat::WriteRestartDropIn(dir.path(), unit.name);
        // SYSTEMD_UNIT_PATH puts the temporary folder first. The colon at its end makes systemd
        // append its usual folders, without which multi-user.target and other standard units would
        // not be found.
        auto r = testsupport::RunProcess(
            {"/usr/bin/systemd-analyze", "verify", "--man=no", dir.path() + "/ServicoSemParar.service"},
            {{"SYSTEMD_UNIT_PATH", dir.path() + ":"}});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Complaints(r), "");
        // The check does see a bad setting in our unit.
        WriteFile(dir.path() + "/ServicoSemParar.service",
                  ReadFile(dir.path() + "/ServicoSemParar.service") + "[Service]\nRestartSec=soon\n");
        // The appended second [Service] section is merged with the first, and "soon" is not a time
        // span. Without this counter-check, a filter that matched nothing would let the check
        // above pass for any unit.
        r = testsupport::RunProcess(
            {"/usr/bin/systemd-analyze", "verify", "--man=no", dir.path() + "/ServicoSemParar.service"},
            {{"SYSTEMD_UNIT_PATH", dir.path() + ":"}});
        EXPECT_NE(Complaints(r), "");
    }
}

TEST(ServiceSwitchesTest, AnyCaseAfterSlashOrDash) {
    struct Case {
        std::vector<std::string> args;
        bool install, uninstall, silent;
    };
    // Exactly one slash or dash must come before the whole word. Hence "--install", the bare
    // "INSTALL", the longer "/INSTALLX" and a lone "/" all leave the three flags false, and an
    // unknown argument such as "x" is passed over.
    const Case cases[] = {
        {{"/INSTALL"}, true, false, false},
        {{"-install", "/Silent"}, true, false, true},
        {{"x", "-UnInstall"}, false, true, false},
        {{"--install", "INSTALL", "/INSTALLX", "/"}, false, false, false},
        {{"-silent", "/uninstall"}, false, true, true},
    };
    for (const auto& c : cases) {
        auto s = plat::ParseServiceSwitches(c.args);
        EXPECT_EQ(s.install, c.install) << c.args[0];
        EXPECT_EQ(s.uninstall, c.uninstall) << c.args[0];
        EXPECT_EQ(s.silent, c.silent) << c.args[0];
    }
}

TEST(ServiceManagerTest, TimeSpansAsSystemdPrintsThem) {
    // Results are in microseconds: "1min 30s" is 90 s, thus 90000000. A "0" needs no unit,
    // "infinity" has its own constant, and empty text or an unknown unit gives -1, which cannot be
    // mistaken for a real span.
    const std::pair<const char*, long long> cases[] = {{"500ms", 500000},
                                                       {"0", 0},
                                                       {"1min 30s", 90000000},
                                                       {"100ms", 100000},
                                                       {"infinity", plat::RestartSettings::kInfinity},
                                                       {"", -1},
                                                       {"5 parsecs", -1}};
    for (const auto& [text, usec] : cases) EXPECT_EQ(plat::ParseTimeSpanUsec(text), usec) << text;
}

// Stands in for systemctl: it keeps each command line it is given and answers from a table. A test
// fills the table before the call whose answer it wants to choose, and may change it between
// calls.
struct Recorder {
    std::vector<std::string> commands;
    std::map<std::string, plat::CommandResult> answers;  // by command line
    plat::CommandRunner Runner() {
        // The lambda holds a pointer to this Recorder, so the Recorder must outlive the manager
        // and must not be moved. The tests declare it first for that reason. The time limit is
        // ignored here because answers come at once.
        return [this](const std::vector<std::string>& argv, std::chrono::milliseconds) {
            std::string line;
            // Arguments are joined with single blanks, so a key in the table must match the full
            // command line character for character.
            for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
            commands.push_back(line);
            auto it = answers.find(line);
            // A command without an entry succeeds with empty output, so tests list only the
            // answers that matter to them.
            return it == answers.end() ? plat::CommandResult{0, "", ""} : it->second;
        };
    }
};

TEST(ServiceManagerTest, SystemdManagerWritesUnitsAndRunsSystemctl) {
    TempDir dir;
    Recorder rec;
    plat::SystemdServiceManager manager(dir.path(), "/usr/bin/systemctl", rec.Runner());
    plat::UnitSettings unit;
    unit.executable = "/opt/x/Pumptagio";
    manager.Install(unit);
    EXPECT_TRUE(fs::exists(dir.path() + "/ServicoSemParar.service"));
    manager.Start("ServicoSemParar");
    manager.Stop("ServicoSemParar");
    manager.Remove("ServicoSemParar");
    EXPECT_FALSE(fs::exists(dir.path() + "/ServicoSemParar.service"));
    // The order matters: systemd must reload before it can enable a newly written unit, and must
    // reload again after the removal to forget it. With --no-block, systemctl queues the start or
    // stop and returns without waiting for the service to finish it.
    EXPECT_EQ(rec.commands, (std::vector<std::string>{
                                "/usr/bin/systemctl daemon-reload",
                                "/usr/bin/systemctl enable ServicoSemParar.service",
                                "/usr/bin/systemctl --no-block start ServicoSemParar.service",
                                "/usr/bin/systemctl --no-block stop ServicoSemParar.service",
                                "/usr/bin/systemctl disable ServicoSemParar.service",
                                "/usr/bin/systemctl daemon-reload",
                            }));
    // The unit file was deleted by the first Remove. Unlike RemoveUnitFile, which returns false,
    // the manager treats a missing unit as an error.
    EXPECT_THROW(manager.Remove("ServicoSemParar"), plat::EServiceError);

    // Exit code 1 has to become an exception that carries what systemctl wrote to its error
    // stream, so the cause reaches the caller.
    rec.answers["/usr/bin/systemctl --no-block start ServicoSemParar.service"] = {1, "", "Unit not found.\n"};
    try {
        manager.Start("ServicoSemParar");
        ADD_FAILURE() << "no error";
    } catch (const plat::EServiceError& e) {
        EXPECT_NE(std::string(e.what()).find("Unit not found."), std::string::npos);
    }
}

TEST(ServiceManagerTest, StateAndRestartSettingsComeFromSystemctlShow) {
    Recorder rec;
    plat::SystemdServiceManager manager("/nonexistent", "systemctl", rec.Runner());
    const std::string show =
        "systemctl show --property=LoadState --property=ActiveState --property=SubState ServicoSemParar.service";
    // The first five answers have no SubState line, so a missing property must not upset the
    // mapping. A failed unit counts as stopped, and LoadState=not-found wins over the ActiveState
    // beside it.
    const std::pair<std::string, plat::ServiceState> states[] = {
        {"LoadState=not-found\nActiveState=inactive\n", plat::ServiceState::NotInstalled},
        {"LoadState=loaded\nActiveState=active\n", plat::ServiceState::Running},
        {"LoadState=loaded\nActiveState=activating\n", plat::ServiceState::StartPending},
        {"LoadState=loaded\nActiveState=deactivating\n", plat::ServiceState::StopPending},
        {"LoadState=loaded\nActiveState=failed\n", plat::ServiceState::Stopped},
        // Waiting to be restarted after its process ended: not a start by request.
        {"LoadState=loaded\nActiveState=activating\nSubState=auto-restart\n", plat::ServiceState::Stopped},
        {"LoadState=loaded\nActiveState=activating\nSubState=start\n", plat::ServiceState::StartPending},
    };
    for (const auto& [out, state] : states) {
        // The key includes the properties in the order the manager asks for them. If that order
        // changed, the recorder would return empty output and the expectations would fail.
        rec.answers[show] = {0, out, ""};
        EXPECT_EQ(manager.State("ServicoSemParar"), state) << out;
    }
    const std::string restart =
        "systemctl show --property=Restart --property=RestartUSec --property=StartLimitIntervalUSec "
        "ServicoSemParar.service";
    // These are the values the written unit asks for, as systemctl prints them back, so Complete()
    // must hold.
    rec.answers[restart] = {0, "Restart=always\nRestartUSec=500ms\nStartLimitIntervalUSec=0\n", ""};
    EXPECT_TRUE(manager.QueryRestart("ServicoSemParar").Complete());
    // Here all three values differ from the wanted ones. The single fields stay readable, and
    // 100ms arrives as 100000 microseconds.
    rec.answers[restart] = {0, "Restart=no\nRestartUSec=100ms\nStartLimitIntervalUSec=10s\n", ""};
    auto s = manager.QueryRestart("ServicoSemParar");
    EXPECT_FALSE(s.Complete());
    EXPECT_EQ(s.restart, "no");
    EXPECT_EQ(s.restartUsec, 100000);

    rec.answers["systemctl show --property=NRestarts ServicoSemParar.service"] = {0, "NRestarts=3\n", ""};
    EXPECT_EQ(manager.RestartCount("ServicoSemParar"), 3);
}

TEST(ServiceManagerTest, CanManageNeedsSystemdAndAWritableUnitFolder) {
    TempDir dir;
    Recorder rec;
    plat::SystemdServiceManager manager(dir.path(), "systemctl", rec.Runner());
    // With no entry for the version query the recorder reports success, and the folder is
    // writable, so both conditions hold.
    EXPECT_TRUE(manager.CanManage());
    rec.answers["systemctl show --property=Version"] = {1, "", "System has not been booted with systemd\n"};
    EXPECT_FALSE(manager.CanManage());
    // This recorder answers every command with success, so only the missing folder can make the
    // result false.
    Recorder answering;
    plat::SystemdServiceManager missingFolder("/nonexistent/units", "systemctl", answering.Runner());
    EXPECT_FALSE(missingFolder.CanManage());
}

TEST(ServiceManagerTest, RunCommandCapturesOutputAndExitCode) {
    // A non-zero exit code is returned as a result and not thrown, and the two streams are kept
    // apart.
    auto r = plat::RunCommand({"/bin/sh", "-c", "echo out; echo err >&2; exit 7"});
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    // A program that cannot be started gives 127, the shell's code for a command not found, so
    // callers handle it like any other failed command.
    EXPECT_EQ(plat::RunCommand({"/nonexistent/systemctl"}).exitCode, 127);
    // An output without end is ended at its limit, on either stream.
    for (const char* script : {"yes", "yes >&2"}) {
        try {
            plat::RunCommand({"/bin/sh", "-c", script});
            ADD_FAILURE() << script << ": no error";
        } catch (const plat::EServiceError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("/bin/sh -c ") + script + ": saida maior que 1048576 bytes; processo encerrado");
        }
    }
}

// One action's calls share one limit: each is given what is left, and once
// one has not answered (or nothing is left) the next throw without running.
// Outside an action every call has the whole limit.
TEST(ServiceManagerTest, OneActionWaitsOneLimitInAll) {
    // Time stands still unless the executor below moves it, so the remaining limits can be
    // compared exactly and the test never really waits.
    class RelogioParado : public plat::Clock {
    public:
        std::chrono::steady_clock::time_point Monotonic() const override { return agora; }
        std::chrono::steady_clock::time_point agora = std::chrono::steady_clock::now();
    };
    auto relogio = std::make_shared<RelogioParado>();
    plat::SetClock(relogio);
    // Each call takes the time the test names, or hangs until its limit.
    std::vector<std::chrono::milliseconds> limites;
    std::vector<std::optional<std::chrono::milliseconds>> duracoes;
    // Records the limit it was given, then plays the next duration from duracoes. An empty
    // duration means a hang: the clock moves by the whole limit and the call throws.
    auto executor = [&](const std::vector<std::string>&, std::chrono::milliseconds limit) {
        limites.push_back(limit);
        // The index follows from the number of recorded limits, so limites must be cleared
        // whenever duracoes is filled anew. An unplanned call throws out_of_range from at() and
        // does not pass unnoticed.
        const auto duracao = duracoes.at(limites.size() - 1);
        relogio->agora += duracao.value_or(limit);
        if (!duracao) throw plat::EServiceError("sem resposta");
        return plat::CommandResult{0, "NRestarts=1\n", ""};
    };
    plat::SystemdServiceManager manager("/nonexistent", "systemctl", executor, std::chrono::seconds(30));
    using ms = std::chrono::milliseconds;
    const std::string servico = "ServicoSemParar";
    {
        const plat::ServiceAction acao(manager);
        // Starting with 30000 ms, the first call uses 20000 and leaves 10000; the second uses 9999
        // and leaves 1; the third uses that last millisecond.
        duracoes = {ms(20000), ms(9999), ms(1)};
        manager.RestartCount(servico);
        {
            // A nested action must not start a fresh limit, nor end the outer one when it goes out
            // of scope. The third call therefore still gets 1 ms.
            const plat::ServiceAction aninhada(manager);  // part of the same action
            manager.RestartCount(servico);
        }
        manager.RestartCount(servico);
        EXPECT_EQ(limites, (std::vector<ms>{ms(30000), ms(10000), ms(1)}));
        // The limit is used up to the last millisecond, but every call was answered, so the action
        // is not yet expired. Only the refused call below makes it so.
        EXPECT_FALSE(manager.ActionExpired());
        // Nothing left: not run.
        try {
            manager.RestartCount(servico);
            ADD_FAILURE() << "no error";
        } catch (const plat::EServiceError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "systemctl show --property=NRestarts ServicoSemParar.service: nao executado; a acao ja "
                      "esperou 30 s pelo systemd");
        }
        // The count is unchanged, which proves that the refusal came before the executor was
        // reached.
        EXPECT_EQ(limites.size(), 3u);
        EXPECT_TRUE(manager.ActionExpired());
    }
    // Leaving the outermost scope clears the expired state along with the action.
    EXPECT_FALSE(manager.ActionExpired());
    limites.clear();
    {
        const plat::ServiceAction acao(manager);
        duracoes = {ms(5000), std::nullopt};
        manager.Start(servico);
        EXPECT_THROW(manager.Stop(servico), plat::EServiceError);  // hangs for the 25 s left
        EXPECT_TRUE(manager.ActionExpired());
        EXPECT_THROW(manager.State(servico), plat::EServiceError);
        // Even the yes-or-no question throws here: within an expired action a false would wrongly
        // say that systemd cannot be used.
        EXPECT_THROW(manager.CanManage(), plat::EServiceError);
        EXPECT_EQ(limites, (std::vector<ms>{ms(30000), ms(25000)}));
    }
    limites.clear();
    // Without an action the first hang costs the second call nothing: both get the full 30000 ms
    // and no expired state remains.
    duracoes = {std::nullopt, std::nullopt};
    EXPECT_THROW(manager.Start(servico), plat::EServiceError);
    EXPECT_THROW(manager.Start(servico), plat::EServiceError);
    EXPECT_FALSE(manager.ActionExpired());
    EXPECT_EQ(limites, (std::vector<ms>{ms(30000), ms(30000)}));
    // The clock was set through a free function and not on the manager, so it has to be replaced
    // before later tests run.
    plat::SetClock(nullptr);
}

// A command that never answers (or ends while a child it started keeps its
// output open) is killed with its whole process group and named in the error.
TEST(ServiceManagerTest, RunCommandKillsAHungCommandWithItsGroup) {
    // A process that is gone or a zombie has ended.
    auto terminou = [](const std::string& pid) {
        const std::string stat = ReadFile("/proc/" + pid + "/stat");
        // The stat line reads "pid (name) state ...", and the name may itself hold blanks or
        // brackets. Searching for the last ") " finds the real end of the name, and the state
        // letter stands two characters further on.
        const size_t fim = stat.rfind(") ");
        return stat.empty() || (fim != std::string::npos && stat[fim + 2] == 'Z');
    };
    // In "sh -c script file" the file becomes $0, and there the script stores the process id of
    // its background sleep. In the first case the shell waits too; in the second it exits at once,
    // but the sleep has inherited the output pipes and keeps them open.
    const std::pair<const char*, const char*> casos[] = {
        {"never ends", "sleep 100000 & echo $! > \"$0\"; wait"},
        {"ends, its child keeps the output", "sleep 100000 & echo $! > \"$0\"; exit 0"},
    };
    for (const auto& [nome, script] : casos) {
        TempDir dir;
        const std::string arquivo = dir.path() + "/neto";
        // The fake hangs for ever: any limit is reached only by the hang.
        try {
            plat::RunCommandWithin({"/bin/sh", "-c", script, arquivo}, std::chrono::seconds(5));
            ADD_FAILURE() << nome << ": no error";
        } catch (const plat::EServiceError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("/bin/sh -c ") + script + " " + arquivo + ": sem resposta em 5 s; processo encerrado")
                << nome;
        }
        // The echo ends the id with a line break, which would spoil the path under /proc.
        std::string neto = ReadFile(arquivo);
        while (!neto.empty() && neto.back() == '\n') neto.pop_back();
        // An empty id has to stop the test: the path would become /proc//stat, which is the
        // system-wide statistics file and never looks ended.
        ASSERT_FALSE(neto.empty()) << nome;
        // SIGKILL reaches it when it is next scheduled.
        for (int i = 0; i < 6000 && !terminou(neto); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop above allows up to 6000 waits of 10 ms, about a minute, before this counts as a
        // failure.
        EXPECT_TRUE(terminou(neto)) << nome;
    }
    // The default limit of a command is the same 30 s that the action test passes to its manager
    // explicitly.
    EXPECT_EQ(plat::kCommandTimeout, std::chrono::seconds(30));
}

}  // namespace
