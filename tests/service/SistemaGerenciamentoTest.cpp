/*
 * Drives a TSistemaGerenciamento object through its work cycle, run record, exception handling,
 * customer code probe and device refresh, against a PostgreSQL test database and a simulated web
 * service. The fixture builds it afresh for each test and puts recorders in place of its pauses
 * and its restart action. Results are then read from database rows, counts of log lines, files
 * under the temporary root and the shared Aplicacao() state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "WebServiceSim.h"
#include "framework/ucGlobal.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "service/ucSistemaGerenciamento.h"
#include "service/ujsonUtils.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/WebServiceGlue.h"

namespace fs = std::filesystem;

namespace {

// Installed through plat::SetSleeper, it returns at once and keeps the requested pauses in call
// order, so a 30 s wait costs no test time.
class RecordingSleeper : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds ms) override { pauses.push_back(ms.count()); }
    std::vector<long long> pauses;
};

class SistemaGerenciamentoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The direct log writer, which LogCapture reads back, also after InicializarSistema.
        SetParametros({"/opt/x/Pumptagio", "LOGANTIGO"});
        testsupport::WriteFile(root_.path() + "/Conf/Pdv.ini", "[CONFIGURAÇÃO]\r\nLOGANTIGO=SIM\r\n");
        setenv("PUMPTAGIO_URL_IP_EXTERNO", "http://127.0.0.1:9/", 1);
        // The device report goes to the simulated maker's service.
        testsupport::UseWebServiceSim(sim_);
        testsupport::ResetApplication();
        con_ = db_.Connect();
        plat::SetSleeper(sleeper_);
        sistema_ = std::make_unique<TSistemaGerenciamento>(con_.get());
        sistema_->Reiniciar = [this] { ++restarts_; };
    }
    // Runs before the members are destroyed, so the simulator is disconnected while sim_ still
    // exists.
    void TearDown() override { testsupport::StopUsingWebServiceSim(); }

    std::string Query(const std::string& sql) { return testsupport::QueryValue(*con_, sql); }

    testsupport::TempRoot root_;
    testsupport::LogCapture log_;
    testsupport::PgTestDatabase db_;
    wssim::WebServiceSim sim_{wssim::Options{}};
    // sistema_ holds a raw pointer to this connection. Members are destroyed in reverse order of
    // declaration, so sistema_ goes first, then the connection, then the database.
    std::unique_ptr<plat::PgConnection> con_;
    std::shared_ptr<RecordingSleeper> sleeper_ = std::make_shared<RecordingSleeper>();
    std::unique_ptr<TSistemaGerenciamento> sistema_;
    int restarts_ = 0;
};

}  // namespace

TEST_F(SistemaGerenciamentoTest, CyclesPauseAfterTheFirstAndRestartPastTheLimit) {
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(sistema_->ServicoProcessar(30, 3)) << i;
    // The wait is given in seconds and slept in milliseconds: three passes give two pauses of 30 *
    // 1000.
    EXPECT_EQ(sleeper_->pauses, (std::vector<long long>{30000, 30000})) << "no pause before the first pass";
    EXPECT_EQ(restarts_, 0);
    EXPECT_FALSE(sistema_->ServicoProcessar(30, 3)) << "the call past the limit makes no pass";
    EXPECT_EQ(restarts_, 1);
    EXPECT_EQ(log_.Count("SistemaGerenciamento - Reiniciar numero maximo processamentos"), 1);
    EXPECT_EQ(log_.Count("SistemaGerenciamento - ServicoProcessar - 3"), 1);
    EXPECT_EQ(log_.Count("SistemaGerenciamento - ServicoProcessar - 4"), 0);
    // The device is refreshed once, whatever the number of cycles within 1800 s.
    EXPECT_EQ(log_.Count("RegistrarSistemaDispositivo - gerar lancamento"), 1);
}

TEST_F(SistemaGerenciamentoTest, NoPauseWhenTheWaitIsNotPositive) {
    for (int wait : {0, -5}) {
        // Each wait value begins again with a first pass. More than one call is needed, because
        // the first would not pause even with a positive wait.
        sistema_->iProcessamentos = 0;
        for (int i = 0; i < 3; ++i) sistema_->ServicoProcessar(wait, 100);
    }
    EXPECT_TRUE(sleeper_->pauses.empty());
}

TEST_F(SistemaGerenciamentoTest, RunRecordTakesTheNextKeyAndIsClosedAtTheEnd) {
    sistema_->RegistrarAplicacao(false);
    EXPECT_EQ(Aplicacao()->CodigoRegistroSistema, 1) << "an empty table gives key 1";
    EXPECT_TRUE(sistema_->RegistraException);
    EXPECT_EQ(Query("select sre_ds_app || '|' || sre_ds_versao || '|' || sre_bl_aplicacao || '|' || "
                    "(sre_ts_fim is null) from sistema_registro"),
              "Pumptagio|26.04.5.1|false|true");
    EXPECT_EQ(Aplicacao()->AppDef.FileVersion, "26.04.5.1");
    // A gap in the keys tells the rule from a row count: after rows 1 and 41 comes 42, not 3.
    db_.Exec("insert into sistema_registro (sre_cd_registro, sre_ds_app) values (41, 'x')");
    sistema_->RegistrarAplicacao(false);
    EXPECT_EQ(Aplicacao()->CodigoRegistroSistema, 42);
    EXPECT_EQ(log_.Count("[REGISTRO][OK] tentativa=1/5 - inserido sre_cd_registro=42"), 1);
    sistema_->GravaEmcerramentoAplicacao();
    // Rows 1, 41 and 42 exist by now, so a count of 1 shows that closing stamps a single row.
    EXPECT_EQ(Query("select count(*) from sistema_registro where sre_ts_fim is not null"), "1");
    EXPECT_EQ(log_.Count("encerrar lancamento - ok"), 1);
}

TEST_F(SistemaGerenciamentoTest, RunRecordGivesUpAfterFiveAttempts) {
    // With the table renamed no insert can succeed, so all five attempts are used up and the key
    // ends at 0.
    db_.Exec("alter table sistema_registro rename to sistema_registro_x");
    sistema_->RegistrarAplicacao(false);
    EXPECT_EQ(Aplicacao()->CodigoRegistroSistema, 0);
    EXPECT_FALSE(sistema_->RegistraException);
    EXPECT_EQ(log_.Count("[REGISTRO][ERRO] tentativa="), 5);
    EXPECT_EQ(log_.Count("[REGISTRO][FALHA] nao foi possivel registrar apos 5 tentativas"), 1);
}

TEST_F(SistemaGerenciamentoTest, ExceptionIsLoggedRecordedInAFileAndRestarts) {
    // Registering first gives the run key 1, which the exception record must carry below.
    sistema_->RegistrarAplicacao(false);
    sistema_->ServicoGerouException(plat::EDatabaseError("linha um\r\nlinha 'dois'"));
    EXPECT_EQ(restarts_, 1);
    EXPECT_EQ(log_.Count("ServicoGerouException - EDatabaseError: linha um"), 1);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root_.path() + "/LOG/PDV")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("LogRegSis_", 0), 0u);
    const std::string sql = testsupport::ReadFile(files[0].string());
    EXPECT_NE(sql.find("values (1, '"), std::string::npos) << sql;
    // The CRLF becomes one space and each quote is doubled for SQL, so 'dois' is written as
    // ''dois''.
    EXPECT_NE(sql.find("'Erro', 'EDatabaseError', '', '', '', 'linha um linha ''dois''')"), std::string::npos) << sql;
    // The file replays as it is.
    db_.Exec(sql);
    EXPECT_EQ(Query("select sie_ds_descricao from sistema_exception"), "linha um linha 'dois'");
}

TEST_F(SistemaGerenciamentoTest, CustomerCodeWidthProbe) {
    // The cases alter the same table in turn. The column drop must stay last, since the other two
    // need the column.
    struct Case {
        const char* ddl;
        bool expected;
    } cases[] = {{"alter table clientes alter column cli_cod_a type varchar(6)", true},
                 {"alter table clientes alter column cli_cod_a type varchar(10)", false},
                 {"alter table clientes drop column cli_cod_a", false}};
    for (const auto& c : cases) {
        db_.Exec(c.ddl);
        // Starting from the opposite of the expected value makes a probe that leaves the flag
        // alone fail the case.
        Aplicacao()->UsaCodigoClienteNovo = !c.expected;
        sistema_->ServicoIniciar(false);
        EXPECT_EQ(Aplicacao()->UsaCodigoClienteNovo, c.expected) << c.ddl;
    }
}

TEST_F(SistemaGerenciamentoTest, DeviceRowIsInsertedThenRefreshedEvery1800Seconds) {
    // The service refuses the report, so only the refresh touches the row.
    sim_.AddRule("path=/MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO status=500 header.X-Vorantel-Erro-Codigo=1");
    sistema_->RegistrarSistemaDispositivo();
    EXPECT_EQ(Query("select count(*) from sistema_dispositivo"), "1");
    EXPECT_EQ(Query("select sid_ds_sistema || '|' || sid_ds_versao || '|' || sid_ds_bd from sistema_dispositivo"),
              "Pumptagio|" + Aplicacao()->AppDef.FileVersion + "|" + db_.Name());
    EXPECT_EQ(log_.Count("Incluir novo Dispositivo"), 1);
    sistema_->RegistrarSistemaDispositivo();  // within 1800 s: nothing
    EXPECT_EQ(log_.Count("gerar lancamento"), 1);
    // A TDateTime counts days, so this moves the last refresh back by 1801 s, past the interval,
    // without waiting.
    sistema_->HoraProcessamentoDispositivo -= 1801.0 / 86400.0;
    // Set by hand so that the refresh has something to clear: the row must read false afterwards.
    db_.Exec("update sistema_dispositivo set sid_bl_integracao = true");
    sistema_->RegistrarSistemaDispositivo();
    EXPECT_EQ(log_.Count("gerar lancamento"), 2);
    EXPECT_EQ(Query("select count(*) || '|' || bool_or(sid_bl_integracao) from sistema_dispositivo"), "1|false");
    EXPECT_EQ(log_.Count("RegistrarSistemaDispositivo - executa - update sistema_dispositivo"), 1);
}
