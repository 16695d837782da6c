// Recording a payment in four round trips: begin with the locking re-read,
// the key, the insert, and the status update with the commit. The statements,
// the log lines, the use of the sequence and what each failure leaves behind
// are the same as when each statement went alone.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <thread>

#include "domain/ucAbastecimentoPrePagoDao.h"
#include "framework/ucLog.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgQuery.h"
#include "service/ucGravacaoPagamento.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/PgTrace.h"

namespace {

// libpq's words for a session that ended under it, after the server's own.
const std::string kPerdida =
    " server closed the connection unexpectedly This probably means the server terminated abnormally before or "
    "while processing the request.";

// The trace compares statement text exactly, so the blank before the closing parenthesis matters.
const char* kSequencia = "select nextval('abastecimento_pre_pago_abp_cd_abastecimento_pre_pago_seq' )";

// Fuelings whose status update or commit the test's triggers refuse or end.
const char* kGatilhos = R"(
    CREATE FUNCTION teste_status() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF new.abt_cd_status_sem_parar = 0 AND new.controle = 7103 THEN
            RAISE EXCEPTION 'status recusado' USING ERRCODE = 'check_violation';
        END IF;
        IF new.abt_cd_status_sem_parar = 0 AND new.controle = 7105 THEN
            PERFORM pg_terminate_backend(pg_backend_pid());
        END IF;
        RETURN new;
    END $$;
    CREATE TRIGGER teste_status BEFORE UPDATE ON abastecimentos
        FOR EACH ROW EXECUTE FUNCTION teste_status();
    CREATE FUNCTION teste_commit() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF new.controle = 7104 THEN
            RAISE EXCEPTION 'recusado no commit' USING ERRCODE = 'unique_violation';
        END IF;
        RETURN NULL;
    END $$;
    CREATE CONSTRAINT TRIGGER teste_commit AFTER UPDATE ON abastecimentos
        DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION teste_commit();
)";

class GravacaoPagamentoIdaVoltaTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;

    // The payment totals below are written as "50,5", which needs the comma as decimal separator.
    void SetUp() override { plat::FormatSettings().DecimalSeparator = ','; }

    std::string Valor(const std::string& sql) {
        // Opens its own connection, so it sees only committed data and still works when the tested
        // session is dead or inside a transaction.
        auto con = db.Connect();
        plat::PgQuery q(*con);
        q.Open(sql);
        return q.Eof() || q.Fields(0).IsNull() ? "NULL" : q.Fields(0).RawText();
    }
    std::string UltimaChave() {
        // last_value alone would miss the first use: a fresh sequence starting at 1 goes from
        // 1/false to 1/true. With is_called included, any key taken changes the text.
        return Valor(
            "select last_value || '/' || is_called from abastecimento_pre_pago_abp_cd_abastecimento_pre_pago_seq");
    }
    // A fuelling with status 1 is one that still waits for its payment; recording the payment sets
    // it to 0.
    void Pendente(int controle) {
        db.Exec("INSERT INTO abastecimentos (controle, bomba, codpro, total, abt_cd_status_sem_parar) VALUES (" +
                std::to_string(controle) + ", 3, 'GC', 50.50, 1)");
    }
    // The lines logged since `antes`.
    std::vector<std::string> Linhas(size_t antes) {
        // `antes` is the number of messages at an earlier moment, so everything from that index on
        // was logged since.
        const auto todas = log.Messages();
        return std::vector<std::string>(todas.begin() + static_cast<long>(antes), todas.end());
    }
};

}  // namespace

TEST_F(GravacaoPagamentoIdaVoltaTest, AnApprovedPaymentSendsTheSameStatementsInFourRoundTrips) {
    Pendente(7001);
    auto con = db.Connect();
    TAbastecimentoPrePagoDao dao(*con, false);
    TDadosAbastecimentoSemParar d;
    d.controle = "7001";
    d.total = "50,5";
    const size_t antes = log.Messages().size();
    // Started only now, so the exchange holds nothing but the statements of the recording itself.
    testsupport::PgTrace trace(con->Handle());

    ASSERT_EQ(GravarPagamento(*con, dao, d, "000987"), TResultadoGravacao::Gravado);

    const testsupport::PgExchange& troca = trace.Stop();
    const auto linhas = Linhas(antes);
    // Must stop the test on a wrong count, because linhas[2] is read next.
    ASSERT_EQ(linhas.size(), 5u) << testing::PrintToString(linhas);
    ASSERT_EQ(linhas[2].rfind("SQL-INSERT: ", 0), 0u);
    // The insert line is taken from the log itself, so its position is checked here and its text
    // is checked against the trace below.
    EXPECT_EQ(linhas, (std::vector<std::string>{
                          "nsuSemParar=000987", "Persistindo pagamento pre-pago", linhas[2],
                          "update abastecimentos set abt_cd_status_sem_parar = 0 where controle = 7001", "Commit OK"}));
    // What was sent must equal what was logged. substr(12) cuts the 12 characters of "SQL-INSERT:
    // " and leaves the bare statement.
    EXPECT_EQ(troca.statements,
              (std::vector<std::string>{
                  "BEGIN", "select abt_cd_status_sem_parar from abastecimentos where controle = 7001 for update",
                  kSequencia, linhas[2].substr(12),
                  "update abastecimentos set abt_cd_status_sem_parar = 0 where controle = 7001", "COMMIT"}));
    // Six statements in four trips: BEGIN with the locking select, the key, the insert, and the
    // update with COMMIT.
    EXPECT_EQ(troca.roundTrips, 4);
    EXPECT_FALSE(con->InTransaction());
    EXPECT_EQ(Valor("select abt_cd_status_sem_parar from abastecimentos where controle = 7001"), "0");
    EXPECT_EQ(Valor("select abp_ds_nsu from abastecimento_pre_pago where abp_cd_abastecimento = 7001"), "000987");

    // Paid now: the second attempt reads it locked, takes no key and rolls back.
    const std::string chave = UltimaChave();
    testsupport::PgTrace outra(con->Handle());
    EXPECT_EQ(GravarPagamento(*con, dao, d, "000987"), TResultadoGravacao::NaoPendente);
    EXPECT_EQ(outra.Stop().statements,
              (std::vector<std::string>{
                  "BEGIN", "select abt_cd_status_sem_parar from abastecimentos where controle = 7001 for update",
                  "ROLLBACK"}));
    // BEGIN and the select share one trip and ROLLBACK takes the other.
    EXPECT_EQ(outra.Stop().roundTrips, 2);
    // No key may be used up here: a sequence does not give back a value when its transaction rolls
    // back.
    EXPECT_EQ(UltimaChave(), chave);
    EXPECT_FALSE(con->InTransaction());
}

// A failure in either pipeline, or of the session, is logged and classified
// as before, the transaction rolled back, nothing written.
TEST_F(GravacaoPagamentoIdaVoltaTest, FailuresInEitherRoundTripAreClassifiedAndLoggedAsBefore) {
    // Installed once for all cases; each trigger acts only on its own fuelling. 7103 is refused
    // during the update and 7105 ends the session there. The trigger for 7104 is deferred, so its
    // update succeeds and the error appears only at COMMIT.
    db.Exec(kGatilhos);
    struct Case {
        const char* nome;
        int controle;
        // What is arranged before the call: nothing, the fuelling's row locked by another session,
        // or the tested session already ended.
        enum { Nada, LinhaTravada, SessaoEncerrada } antes;
        // Errors raised by the data, here a check or unique violation, give ErroDosDados. A lock
        // time-out or a lost session says nothing about the data and gives Reiniciar.
        TResultadoGravacao resultado;
        bool usaChave;  // the sequence gave a key
        std::string erro;
    } cases[] = {
        {"begin and re-read: lock time-out", 7101, Case::LinhaTravada, TResultadoGravacao::Reiniciar, false,
         "ERRO DB -> EDatabaseError: canceling statement due to lock timeout"},
        {"begin and re-read: session ended", 7102, Case::SessaoEncerrada, TResultadoGravacao::Reiniciar, false,
         "ERRO DB -> EDatabaseError: FATAL: terminating connection due to administrator command" + kPerdida},
        {"update and commit: update refused", 7103, Case::Nada, TResultadoGravacao::ErroDosDados, true,
         "ERRO DB -> EDatabaseError: status recusado"},
        {"update and commit: commit refused", 7104, Case::Nada, TResultadoGravacao::ErroDosDados, true,
         "ERRO DB -> EDatabaseError: recusado no commit"},
        {"update and commit: session ended", 7105, Case::Nada, TResultadoGravacao::Reiniciar, true,
         "ERRO DB -> EDatabaseError: FATAL: terminating connection due to administrator command CONTEXT: SQL "
         "statement \"SELECT pg_terminate_backend(pg_backend_pid())\" PL/pgSQL function teste_status() line 7 at "
         "PERFORM" +
             kPerdida},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        const std::string ctl = std::to_string(c.controle);
        Pendente(c.controle);
        // New sessions for each case, because some cases end theirs.
        auto con = db.Connect();
        auto outra = db.Connect();
        if (c.antes == Case::LinhaTravada) {
            // Set on the session, so the locking re-read gives up after 200 ms. The other session
            // lets go only after the call returns, so without a limit the call would never end.
            con->ExecSQL("SET lock_timeout = '200ms'");
            outra->StartTransaction();
            outra->ExecSQL("select 1 from abastecimentos where controle = " + ctl + " for update");
        }
        if (c.antes == Case::SessaoEncerrada) {
            const std::string pid = std::to_string(PQbackendPID(con->Handle()));
            // The second argument makes the server wait up to 60000 ms for the session to be gone,
            // so the call below surely meets a dead connection.
            outra->ExecSQL("select pg_terminate_backend(" + pid + ", 60000)");
        }
        TAbastecimentoPrePagoDao dao(*con, false);
        TDadosAbastecimentoSemParar d;
        d.controle = ctl;
        d.total = "50,5";
        const std::string chave = UltimaChave();
        const size_t antes = log.Messages().size();

        EXPECT_EQ(GravarPagamento(*con, dao, d, "123"), c.resultado);

        const auto linhas = Linhas(antes);
        std::vector<std::string> esperadas;
        // With the session already gone the failure comes before this line is logged; with the
        // locked row the line is there even though the re-read fails.
        if (c.antes != Case::SessaoEncerrada) esperadas.push_back("nsuSemParar=123");
        if (c.usaChave) {
            esperadas.push_back("Persistindo pagamento pre-pago");
            // The insert text is copied from the log and its start is checked further down. The
            // placeholder avoids reading past the end when too few lines were logged, and makes
            // the comparison fail instead.
            esperadas.push_back(linhas.size() > 2 ? linhas[2] : "SQL-INSERT: ...");
            // Logged in the refused cases as well, so the line tells of an attempt and not of a
            // success.
            esperadas.push_back("update abastecimentos set abt_cd_status_sem_parar = 0 where controle = " + ctl);
        }
        esperadas.push_back(c.erro);
        EXPECT_EQ(linhas, esperadas);
        if (c.usaChave) {
            EXPECT_EQ(esperadas[2].rfind("SQL-INSERT: INSERT INTO abastecimento_pre_pago", 0), 0u);
        }
        // A key stays used after a rollback, so the sequence tells how far the recording got even
        // when no row remains.
        EXPECT_EQ(UltimaChave() != chave, c.usaChave);
        if (c.antes == Case::LinhaTravada) outra->Rollback();
        // Read through a separate connection: the fuelling is still pending and has no payment
        // row, so the recording can be tried again.
        EXPECT_EQ(Valor("select abt_cd_status_sem_parar from abastecimentos where controle = " + ctl), "1");
        EXPECT_EQ(Valor("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = " + ctl), "0");
        // False where the session was ended. Where it survived, a plain select would be refused
        // inside a failed transaction, so its success shows that the rollback was done.
        if (con->Connected()) {
            EXPECT_FALSE(con->InTransaction());
            EXPECT_NO_THROW(con->ExecSQL("select 1"));  // usable as before
        }
    }
}
