// The configuration mode of the real executable: no display, a display Qt
// cannot open, no rights to manage the service, and a stop signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PgQuery.h"
#include "support/ChildProcess.h"
#include "support/PgTestDatabase.h"
#include "support/StationRun.h"
#include "support/TestSupport.h"

namespace {

using testsupport::RunProcess;

std::string Log(const testsupport::TempRoot& root) {
    return testsupport::ReadFile(root.path() + "/LOG/Pumptagio/Pumptagio.log");
}

TEST(ConfigModeEndToEnd, WithoutADisplayItSaysSoAndEndsWithTwo) {
    testsupport::TempRoot root;
    // RunProcess adds to our environment: empty values count as unset.
    auto r = RunProcess({testsupport::PumptagioExe(), "CONFIG"},
                        {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Pumptagio: CONFIG needs a graphical display (DISPLAY or WAYLAND_DISPLAY)"), std::string::npos)
        << r.err;
    EXPECT_NE(Log(root).find("CONFIG needs a graphical display"), std::string::npos);
}

TEST(ConfigModeEndToEnd, ADisplayQtCannotOpenEndsWithTwoWithoutACore) {
    testsupport::TempRoot root;
    auto r = RunProcess({testsupport::PumptagioExe(), "CONFIG"},
                        {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(r.exitCode, 2) << r.err;  // not a signal: no abort
    EXPECT_NE(r.err.find("could not connect to display"), std::string::npos) << r.err;
}

TEST(ConfigModeEndToEnd, NoRightsPreparesTheStationThenEndsWithOne) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db(true, {"unprepared.sql"});
    auto r = RunProcess({testsupport::PumptagioExe(), "CONFIG"},
                        {{"QT_QPA_PLATFORM", "offscreen"}, {"PUMPTAGIO_SYSTEMCTL", "/bin/false"}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(Log(root).find("Kal Orm Demo Service is not installed."), std::string::npos) << Log(root);
    // Offscreen the box goes to the log, one time-stamped line per line of its text.
    bool linhaPropria = false;
    for (const auto& l : testsupport::ReadLines(root.path() + "/LOG/Pumptagio/Pumptagio.log"))
        linhaPropria |= l.size() > 24 && l.substr(24).rfind("Favor executar como Administrador", 0) == 0;
    EXPECT_TRUE(linhaPropria) << Log(root);
    auto con = db.Connect();
    plat::PgQuery q(*con);
    q.Open("select idscriptservicos from empresa");
    EXPECT_EQ(q.Fields(0).AsString(), "2");
}

TEST(ConfigModeEndToEnd, SigtermEndsTheWindow) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db;
    // A systemctl that answers as /bin/true and writes down each call.
    testsupport::TempDir dir;
    const std::string chamadas = dir.path() + "/chamadas";
    const std::string systemctl = dir.path() + "/systemctl";
    testsupport::WriteFile(systemctl, "#!/bin/sh\necho \"$*\" >> '" + chamadas + "'\n");
    ASSERT_EQ(::chmod(systemctl.c_str(), 0755), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        testsupport::ExecInChild({testsupport::PumptagioExe(), "CONFIG"},
                                 {{"QT_QPA_PLATFORM", "offscreen"},
                                  {"PUMPTAGIO_SYSTEMCTL", systemctl},
                                  {"PUMPTAGIO_SYSTEMD_UNIT_DIR", root.path()}});
    // The window is up once its show asked the service's state.
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 10 &&
                    testsupport::ReadFile(chamadas).find("--property=LoadState") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(testsupport::ReadFile(chamadas).find("--property=LoadState"), std::string::npos) << Log(root);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// Milliseconds from the first log line's stamp to the second's.
long long MsEntre(const std::string& de, const std::string& ate) {
    auto ms = [](const std::string& l) {
        std::tm t{};
        std::istringstream(l.substr(0, 19)) >> std::get_time(&t, "%Y-%m-%d %H:%M:%S");
        return static_cast<long long>(timegm(&t)) * 1000 + std::stoll(l.substr(20, 3));
    };
    return ms(ate) - ms(de);
}

// "Instalar Serviço" while every systemctl call hangs, with the real limit:
// the one call made runs out of time after 30 s, its failure is shown and
// nothing more is asked of systemd; a click given meanwhile does not install
// again, and the window is free at once (the mode then closes with 0).
TEST(ConfigModeEndToEnd, InstallWithEverySystemctlCallHungFreesTheWindowWithinTheLimit) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db;
    testsupport::TempDir dir;
    testsupport::TempDir unidades;
    // Answers the start-up's two calls (manager reachable, service absent),
    // then hangs on every call, saying so in "travado".
    const std::string chamadas = dir.path() + "/chamadas";
    const std::string travado = dir.path() + "/travado";
    const std::string systemctl = dir.path() + "/systemctl";
    testsupport::WriteFile(systemctl, R"(#!/bin/sh
d=$(dirname "$0")
echo "$*" >> "$d/chamadas"
if [ $(wc -l < "$d/chamadas") -gt 2 ]; then
  touch "$d/travado"
  exec sleep 100000
fi
case "$*" in *LoadState*) echo LoadState=not-found ;; esac
)");
    ASSERT_EQ(::chmod(systemctl.c_str(), 0755), 0);
    const std::string servico = root.path() + "/Services/Pumptagio/Pumptagio";
    std::filesystem::create_directories(root.path() + "/Services/Pumptagio");
    testsupport::WriteFile(servico, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(servico.c_str(), 0755), 0);

    auto r = RunProcess({testsupport::BinaryDir() + "/tests/config_mode_child", "CONFIG",
                         "queue-click:btnInstalar:" + travado, "click:btnInstalar", "close"},
                        {{"QT_QPA_PLATFORM", "offscreen"},
                         {"PUMPTAGIO_SYSTEMCTL", systemctl},
                         {"PUMPTAGIO_SYSTEMD_UNIT_DIR", unidades.path()}},
                        300);
    const auto linhas = testsupport::ReadLines(root.path() + "/LOG/config_mode_child/config_mode_child.log");
    std::string log;
    std::string clique, fechar;
    for (const auto& l : linhas) {
        log += l + "\n";
        if (l.find("config_mode_child: click:btnInstalar") != std::string::npos) clique = l;
        if (l.find("config_mode_child: close") != std::string::npos) fechar = l;
    }
    EXPECT_EQ(r.exitCode, 0) << r.err << log;
    EXPECT_EQ(testsupport::ReadLines(chamadas),
              (std::vector<std::string>{"show --property=Version",
                                        "show --property=LoadState --property=ActiveState --property=SubState "
                                        "ServicoSemParar.service",
                                        "daemon-reload"}))
        << log;
    // The install's failure, logged and in its box (offscreen, in the log).
    const std::string falha = systemctl + " daemon-reload: sem resposta em 30 s; processo encerrado";
    EXPECT_NE(log.find("ERRO->EServiceError: " + falha), std::string::npos) << log;
    int caixas = 0;
    for (const auto& l : linhas) caixas += l.find("Mensagem [ERRO] Pumptagio: " + falha) != std::string::npos;
    EXPECT_EQ(caixas, 1) << log;
    EXPECT_EQ(log.find("Favor executar como Administrador"), std::string::npos) << log;
    EXPECT_EQ(log.find("Recuperacao"), std::string::npos) << log;
    // The whole click, to the window's next turn: the 30 s limit, plus up to
    // 5 s for starting and ending the call, logging and the window's own work
    // on a machine as loaded as CI's with the sanitizers on. A second hung
    // call would need another 30 s.
    ASSERT_FALSE(clique.empty()) << log;
    ASSERT_FALSE(fechar.empty()) << log;
    const long long espera = MsEntre(clique, fechar);
    std::printf("Instalar Servico com systemctl travado: janela livre apos %lld ms\n", espera);
    EXPECT_GE(espera, 30000) << log;
    EXPECT_LT(espera, 35000) << log;
}

// "Simular Leitura" in a process of its own: the real worker pays the
// approved fueling while the window's loop runs the pass, and the process
// ends through the quit request.
TEST(ConfigModeEndToEnd, TrialWorkerPaysThroughTheWindowsLoop) {
    testsupport::StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    s.StartTerminal(2, "answer=approve nsu=000987\n");
    const std::string fim = s.ExeDir() + "/fim";
    const std::string log = s.Root() + "/LOG/config_worker_child/config_worker_child.log";
    testsupport::ChildProcess filho({testsupport::BinaryDir() + "/tests/config_worker_child", fim},
                                    {{"MOSKARI_ROOT", s.Root()},
                                     {"QT_QPA_PLATFORM", "offscreen"},
                                     {"PUMPTAGIO_URL_IP_EXTERNO", "http://127.0.0.1:9/"},
                                     {"PUMPTAGIO_URL_SERVICO_REMOTO", "http://127.0.0.1:9/"},
                                     {"PUMPTAGIO_SERVIDOR_CONTINGENCIA", "http://127.0.0.1:9/"}});
    bool pago = false;
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 10 && !pago; ++i) {
        pago = testsupport::ReadFile(log).find("Commit OK") != std::string::npos;
        if (!pago) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(pago) << testsupport::ReadFile(log);
    EXPECT_EQ(s.Query("select abp_ds_nsu from abastecimento_pre_pago where abp_cd_abastecimento = 1001"), "000987");
    testsupport::WriteFile(fim, "");
    int status = 0;
    ASSERT_EQ(::waitpid(filho.pid(), &status, 0), filho.pid());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(testsupport::ReadFile(log).find("Criou Thread"), std::string::npos);
}

// "Simular Leitura" on a station database without its tables: the worker's
// creation fails on its own thread; the error is logged and shown as any
// handler's, the window stays and takes a second try, and closing it ends the
// mode with 0 (no abort).
TEST(ConfigModeEndToEnd, TrialWorkerOnADatabaseWithoutItsTablesLeavesTheWindowUsable) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db(false);
    auto r = RunProcess({testsupport::BinaryDir() + "/tests/config_mode_child", "CONFIG", "click:btnProcessoLeitura",
                         "wait:btnProcessoLeitura", "click:btnProcessoLeitura", "wait:btnProcessoLeitura", "close"},
                        {{"QT_QPA_PLATFORM", "offscreen"},
                         {"PUMPTAGIO_SYSTEMCTL", "/bin/true"},
                         {"PUMPTAGIO_SYSTEMD_UNIT_DIR", root.path()}},
                        300);
    const auto linhas = testsupport::ReadLines(root.path() + "/LOG/config_mode_child/config_mode_child.log");
    std::string log;
    for (const auto& l : linhas) log += l + "\n";
    EXPECT_EQ(r.exitCode, 0) << r.err << log;
    // After each click: the worker's creation, then its error, logged as a
    // handler's unexpected error.
    std::vector<std::string> depois;
    int cliques = 0;
    for (const auto& l : linhas) {
        if (l.find("config_mode_child: click:btnProcessoLeitura") != std::string::npos) ++cliques;
        if (cliques > 0 && (l.find("Criou Thread") != std::string::npos || l.find("ERRO->") != std::string::npos))
            depois.push_back(std::to_string(cliques) + " " + l.substr(std::min<size_t>(24, l.size())));
    }
    const std::string erro = "ERRO->EDatabaseError: relation \"empresa\" does not exist";
    ASSERT_EQ(depois.size(), 4u) << log;
    EXPECT_EQ(depois[0], "1 Criou Thread");
    EXPECT_EQ(depois[1].rfind("1 " + erro, 0), 0u) << depois[1];
    EXPECT_EQ(depois[2], "2 Criou Thread");
    EXPECT_EQ(depois[3].rfind("2 " + erro, 0), 0u) << depois[3];
    EXPECT_NE(log.find("config_mode_child: close"), std::string::npos) << log;
}

}  // namespace
