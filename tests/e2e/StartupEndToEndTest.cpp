// The service's start-up on the station database, with the real executable
// under the harness: the column check beside a busy point of sale, a station
// whose payment table predates the later columns, unusable settings, a stop
// while the service is still connecting, and a worker that cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/PgQuery.h"
#include "support/StationRun.h"

namespace fs = std::filesystem;
using testsupport::CountLines;
using testsupport::FindLine;
using testsupport::StationRun;

namespace {

// The throwaway server's log (scripts/pg-throwaway writes it into its folder).
std::string ServerLog() {
    const char* dir = std::getenv("PGTEST_SOCKET_DIR");
    return dir ? std::string(dir) + "/server.log" : "";
}

bool WaitForEvent(const StationRun& s, const std::string& text) {
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 10; ++i) {
        if (s.Events().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

// A point-of-sale transaction holds a row of the fuelings locked the whole
// time: the column is there, so no ALTER is sent and the fueling is paid.
TEST(StartupEndToEnd, BusyFuelingsTableGetsNoAlterAndFuelingsArePaid) {
    const std::string serverLog = ServerLog();
    if (serverLog.empty() || access(serverLog.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the server's log is not readable (PGTEST_SOCKET_DIR)";
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    s.Db().Exec("ALTER DATABASE " + s.Db().Name() + " SET log_statement = 'ddl'");
    auto pdv = s.Db().Connect();
    pdv->StartTransaction();
    pdv->ExecSQL("select * from abastecimentos where controle = 1004 for update");

    const auto inicioLog = fs::file_size(serverLog);
    s.StartTerminal(2, "answer=approve nsu=000555\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
    s.KillService();
    // Logged on a database with log_statement = 'ddl' too, after the service's run.
    s.Db().Exec("CREATE TABLE controle_log_ddl_" + s.Db().Name() + " (x integer)");
    pdv->Rollback();

    EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 1001"), "0");
    EXPECT_EQ(s.Query("select abp_ds_nsu from abastecimento_pre_pago where abp_cd_abastecimento = 1001"), "000555");
    std::string depois;
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 10 &&
                    depois.find("controle_log_ddl_" + s.Db().Name()) == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        depois = testsupport::ReadFile(serverLog).substr(inicioLog);
    }
    ASSERT_NE(depois.find("statement: CREATE TABLE controle_log_ddl_" + s.Db().Name()), std::string::npos)
        << "the server logs this database's DDL";
    EXPECT_EQ(depois.find("statement: ALTER TABLE abastecimentos"), std::string::npos) << depois;
    for (const auto& m : s.LogMessages()) EXPECT_EQ(m.find("Coluna "), std::string::npos) << m;
}

TEST(StartupEndToEnd, OlderPaymentTableGetsTheLaterColumnsAndAPayment) {
    StationRun s({"older-payments.sql"});
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    s.StartTerminal(2, "answer=approve nsu=000777\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
    s.KillService();
    EXPECT_EQ(s.Query("select abp_ds_nsu || '|' || abp_vl_pagamento || '|' || abp_bl_desconto || '|' || "
                      "coalesce(abp_ds_placa, 'null') from abastecimento_pre_pago where abp_cd_abastecimento = 1001"),
              "000777|50.50|false|null");
    EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 1001"), "0");
    auto log = s.LogMessages();
    int adicionadas = 0, criou = -1, commit = -1;
    for (int i = 0; i < static_cast<int>(log.size()); ++i) {
        if (log[i].rfind("Coluna abastecimento_pre_pago.", 0) == 0 && log[i].ends_with(" adicionada")) ++adicionadas;
        if (criou < 0 && log[i] == "Criou Thread") criou = i;
        if (commit < 0 && log[i] == "Commit OK") commit = i;
    }
    EXPECT_EQ(adicionadas, 5);
    EXPECT_LT(criou, commit);
}

TEST(StartupEndToEnd, UnusableSettingsAreNamedBeforeTheAttempts) {
    StationRun s;
    const std::string arquivo = s.Root() + "/Conf/PDVService.ini";
    struct Case {
        const char* conteudo;  // nullptr: no file
        std::string linha;
    } cases[] = {
        {nullptr, "Arquivo de configuracao " + arquivo + ": nao encontrado; usando padrao"},
        {"[BANCO DE DADOS]\r\nIP=127.0.0.1\r\nPORTA=abc\r\n",
         "Arquivo de configuracao " + arquivo + ": PORTA invalida: 'abc'"},
    };
    for (const auto& c : cases) {
        fs::remove(arquivo);
        if (c.conteudo) testsupport::WriteFile(arquivo, c.conteudo);
        fs::remove(s.Root() + "/LOG/Pumptagio/Pumptagio.log");
        s.StartService();
        ASSERT_TRUE(s.WaitForLog("conexao_banco - Tentativa 1/10")) << s.Diagnostics();
        s.KillService();
        auto log = s.LogMessages();
        int linha = -1, tentativa = -1;
        for (int i = 0; i < static_cast<int>(log.size()); ++i) {
            if (linha < 0 && log[i] == c.linha) linha = i;
            if (tentativa < 0 && log[i].rfind("conexao_banco - Tentativa 1/10", 0) == 0) tentativa = i;
        }
        EXPECT_GE(linha, 0) << c.linha << "\n" << s.Diagnostics();
        EXPECT_LT(linha, tentativa);
    }
}

// The settings name a socket folder that is empty until after the stop: the
// connection succeeds on a later attempt, but the service never starts its
// cycle, so no schema script runs and no run record is written.
TEST(StartupEndToEnd, StopDuringTheConnectionPhaseEndsWithZeroAndNoRunRecord) {
    const char* socketDir = std::getenv("PGTEST_SOCKET_DIR");
    if (!socketDir) GTEST_SKIP() << "PGTEST_SOCKET_DIR is not set";
    StationRun s;
    testsupport::TempDir pasta;
    const std::string socket = "/.s.PGSQL." + testsupport::PgTestDatabase::Port();
    testsupport::WriteFile(s.Root() + "/Conf/PDVService.ini", "[BANCO DE DADOS]\r\nIP=" + pasta.path() +
                                                                  "\r\nPORTA=" + testsupport::PgTestDatabase::Port() +
                                                                  "\r\nNOME_BASE=" + s.Db().Name() +
                                                                  "\r\nUSUARIO=postgres\r\n");
    auto& harness = s.StartService();
    ASSERT_TRUE(s.WaitForLog("Tentativa 1 falhou ao conectar")) << s.Diagnostics();
    harness.Signal(SIGTERM);
    ASSERT_TRUE(WaitForEvent(s, "STOPPING")) << s.Diagnostics();
    fs::create_symlink(std::string(socketDir) + socket, pasta.path() + socket);
    EXPECT_EQ(s.StopService(), 0);

    const std::string events = s.Events();
    EXPECT_NE(events.find("code=0"), std::string::npos) << events;
    EXPECT_EQ(events.find("READY"), std::string::npos) << events;
    EXPECT_EQ(events.find("RESTART"), std::string::npos) << events;
    EXPECT_TRUE(s.WaitForLog("Conexao bem-sucedida na tentativa")) << s.Diagnostics();
    EXPECT_TRUE(s.WaitForLog("Servico parado durante a conexao")) << s.Diagnostics();
    EXPECT_EQ(s.Query("select count(*) from sistema_registro"), "0");
    for (const auto& m : s.LogMessages()) EXPECT_EQ(m.find("AtualizaEstruturaBanco"), std::string::npos) << m;
}

// The company row cannot be read (its table is gone): the worker is never
// made and systemd sees a failed start. The service's own log holds the only
// account of why, in the worker start's error line.
TEST(StartupEndToEnd, AWorkerThatCannotBeMadeIsNamedInTheLogAndTheStartFails) {
    StationRun s;
    s.Db().Exec("alter table empresa rename to empresa_ausente");
    auto& harness = s.StartService();
    ASSERT_FALSE(harness.WaitForLine("END").empty()) << s.Diagnostics();
    const std::string events = s.Events();
    EXPECT_NE(events.find(" code=2"), std::string::npos) << events;
    EXPECT_EQ(events.find("READY"), std::string::npos) << events;
    s.StopService();

    const auto log = s.LogMessages();
    const int criou = FindLine(log, "Criou Thread");
    const int erro = FindLine(log, "ERRO->IniciarThreadServico: ");
    ASSERT_GE(criou, 0) << s.Diagnostics();
    ASSERT_GT(erro, criou) << s.Diagnostics();
    EXPECT_NE(log[erro].find("relation \"empresa\" does not exist"), std::string::npos) << log[erro];
    EXPECT_EQ(CountLines(log, "empresa"), 1) << "no other line tells why the service did not start";
}
