// Recording an approved fueling against the station schema: what each kind of
// failure leaves behind and whether it asks for a restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "domain/ucAbastecimentoPrePagoDao.h"
#include "framework/ucLog.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/PgQuery.h"
#include "service/ucGravacaoPagamento.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// NSUs the test's trigger reacts to, and one its CHECK constraint refuses.
const char* kGatilhos = R"(
    CREATE FUNCTION teste_gatilho() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN
        IF new.abp_ds_nsu = 'ENGOLIR' THEN RETURN NULL; END IF;
        IF new.abp_ds_nsu = 'FALHAR' THEN RAISE EXCEPTION 'gravacao recusada'; END IF;
        IF new.abp_ds_nsu = 'DERRUBAR' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;
        RETURN new;
    END $$;
    CREATE TRIGGER teste_gatilho BEFORE INSERT ON abastecimento_pre_pago
        FOR EACH ROW EXECUTE FUNCTION teste_gatilho();
    ALTER TABLE abastecimento_pre_pago ADD CONSTRAINT teste_recusa CHECK (abp_ds_nsu <> 'RECUSAR');
)";

int Contar(const std::vector<std::string>& linhas, const std::string& texto) {
    return static_cast<int>(std::count_if(linhas.begin(), linhas.end(),
                                          [&](const std::string& l) { return l.find(texto) != std::string::npos; }));
}

}  // namespace

TEST(GravacaoPagamento, OnlyTheFuelingsOwnDataSkipsTheRestart) {
    struct Case {
        std::exception_ptr erro;
        bool dados;
    } cases[] = {
        {std::make_exception_ptr(plat::EConvertError("'' is not a valid floating point value")), true},
        {std::make_exception_ptr(plat::EDatabaseError("value too long", "22001")), true},
        {std::make_exception_ptr(plat::EDatabaseError("numeric field overflow", "22003")), true},
        {std::make_exception_ptr(plat::EDatabaseError("violates check constraint", "23514")), true},
        {std::make_exception_ptr(plat::EDatabaseError("violates not-null constraint", "23502")), true},
        // The same classes on a session that is gone: the connection decides.
        {std::make_exception_ptr(plat::EDatabaseError("value too long", "22001", true)), false},
        {std::make_exception_ptr(plat::EDatabaseError("server closed the connection unexpectedly", "", true)), false},
        {std::make_exception_ptr(plat::EDatabaseError("terminating connection", "57P01", true)), false},
        {std::make_exception_ptr(plat::EDatabaseError("connection failure", "08006")), false},
        {std::make_exception_ptr(plat::EDatabaseError("out of memory", "53200")), false},
        {std::make_exception_ptr(plat::EDatabaseError("query canceled", "57014")), false},
        {std::make_exception_ptr(plat::EDatabaseError("io error", "58030")), false},
        {std::make_exception_ptr(plat::EDatabaseError("internal error", "XX000")), false},
        {std::make_exception_ptr(plat::EDatabaseError("relation does not exist", "42P01")), false},
        {std::make_exception_ptr(plat::EDatabaseError("deadlock detected", "40P01")), false},
        {std::make_exception_ptr(plat::EDatabaseError("lock not available", "55P03")), false},
        {std::make_exception_ptr(plat::EDatabaseError("gravacao recusada", "P0001")), false},
        // Only the SQLSTATE counts, never the text.
        {std::make_exception_ptr(plat::EDatabaseError("value too long for type character varying(100)")), false},
        {std::make_exception_ptr(plat::EInvalidCast("Invalid class typecast")), false},
        {std::make_exception_ptr(std::runtime_error("22001")), false},
    };
    for (const auto& c : cases) {
        try {
            std::rethrow_exception(c.erro);
        } catch (const std::exception& e) {
            EXPECT_EQ(ErroDosDadosDoAbastecimento(e), c.dados) << plat::ClassNameOf(e) << ": " << e.what();
        }
    }
}

class GravacaoPagamentoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;

    std::string Valor(const std::string& sql) {
        auto con = db.Connect();
        plat::PgQuery q(*con);
        q.Open(sql);
        return q.Eof() || q.Fields(0).IsNull() ? "NULL" : q.Fields(0).RawText();
    }
};

TEST_F(GravacaoPagamentoTest, EachOutcomeLeavesTheFuelingAsItSays) {
    plat::FormatSettings().DecimalSeparator = ',';  // the fueling pass runs with a comma
    db.Exec(kGatilhos);
    const std::string longo = std::string(100, '7') + "8";
    struct Case {
        const char* nome;
        std::string nsu;
        const char* total;
        TResultadoGravacao resultado;
        const char* linha;  // logged once
    } cases[] = {
        {"sem NSU", "", "50,5", TResultadoGravacao::Gravado, "Commit OK"},
        {"NSU de 101", longo, "50,5", TResultadoGravacao::ErroDosDados,
         "ERRO DB -> EDatabaseError: value too long for type character varying(100)"},
        {"CHECK", "RECUSAR", "50,5", TResultadoGravacao::ErroDosDados,
         "ERRO DB -> EDatabaseError: new row for relation \"abastecimento_pre_pago\" violates check constraint "
         "\"teste_recusa\""},
        {"total vazio", "1", "", TResultadoGravacao::ErroDosDados,
         "ERRO DB -> EConvertError: '' is not a valid floating point value"},
        {"total fora da coluna", "1", "1e20", TResultadoGravacao::ErroDosDados,
         "ERRO DB -> EDatabaseError: numeric field overflow"},
        {"insert engolido", "ENGOLIR", "50,5", TResultadoGravacao::NaoGravado,
         "Pagamento nao gravado para o abastecimento 60"},
        {"erro do gatilho", "FALHAR", "50,5", TResultadoGravacao::Reiniciar,
         "ERRO DB -> EDatabaseError: gravacao recusada"},
        {"sessao encerrada", "DERRUBAR", "50,5", TResultadoGravacao::Reiniciar,
         "terminating connection due to administrator command"},
    };
    int controle = 6000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        ++controle;
        const std::string ctl = std::to_string(controle);
        db.Exec("INSERT INTO abastecimentos (controle, bomba, codpro, total, abt_cd_status_sem_parar) VALUES (" + ctl +
                ", 3, 'GC', 50.50, 1)");
        TDadosAbastecimentoSemParar d;
        d.controle = ctl;
        d.total = c.total;
        auto con = db.Connect();
        TAbastecimentoPrePagoDao dao(*con, false);
        const size_t antes = log.Messages().size();

        EXPECT_EQ(GravarPagamento(*con, dao, d, c.nsu), c.resultado);

        const auto todas = log.Messages();
        const std::vector<std::string> linhas(todas.begin() + static_cast<long>(antes), todas.end());
        EXPECT_EQ(Contar(linhas, c.linha), 1) << testing::PrintToString(linhas);
        const bool pago = c.resultado == TResultadoGravacao::Gravado;
        EXPECT_EQ(Contar(linhas, "Commit OK"), pago ? 1 : 0);
        EXPECT_EQ(Valor("select abt_cd_status_sem_parar from abastecimentos where controle = " + ctl),
                  pago ? "0" : "1");
        EXPECT_EQ(Valor("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = " + ctl),
                  pago ? "1" : "0");
        if (con->Connected()) {
            EXPECT_FALSE(con->InTransaction());  // rolled back
        }
    }
    // Approved without an NSU: '' in both columns, not null.
    EXPECT_EQ(Valor("select abp_ds_autorizacao || '|' || abp_ds_nsu || '|' || abp_vl_pagamento from "
                    "abastecimento_pre_pago where abp_cd_abastecimento = 6001"),
              "||50.50");
}

TEST_F(GravacaoPagamentoTest, AFuelingNoLongerPendingIsNotPaidAgain) {
    plat::FormatSettings().DecimalSeparator = ',';
    TDadosAbastecimentoSemParar d;
    d.controle = "1007";  // seeded as paid
    d.total = "61,9";
    auto con = db.Connect();
    TAbastecimentoPrePagoDao dao(*con, false);
    EXPECT_EQ(GravarPagamento(*con, dao, d, "123"), TResultadoGravacao::NaoPendente);
    EXPECT_EQ(Valor("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = 1007"), "1");
    EXPECT_FALSE(con->InTransaction());
}

namespace {

// The system call the thread `tid` of this process is in, -1 when none.
long ChamadaDoSistema(pid_t tid) {
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long numero = -1;
    f >> numero;
    return f ? numero : -1;
}

// Asks `sql` of its own session until it gives `esperado` (the session it
// watches moves on its own; no time limit of the behaviour is tested).
void Aguardar(plat::PgConnection& con, const std::string& sql, const std::string& esperado) {
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 100; ++i) {
        plat::PgQuery q(con);
        q.Open(sql);
        if (!q.Eof() && q.Fields(0).AsString() == esperado) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("never reached: " + sql + " = " + esperado);
}

}  // namespace

// The log file is made a named pipe, so each line's open waits for this
// test's reader. The trigger that refuses the insert first waits for an
// advisory lock the observer holds until the reader has taken the insert's
// line and let the pipe go: the error line cannot slip into that same read.
// Once the insert has failed and the thread that records is held at the open
// of its next line, the session must still be in its failed transaction: the
// error line comes before the rollback.
TEST_F(GravacaoPagamentoTest, TheErrorIsLoggedBeforeTheRollback) {
    plat::FormatSettings().DecimalSeparator = ',';
    constexpr const char* kTrava = "25021";
    db.Exec(std::string(R"(
        CREATE FUNCTION teste_recusa() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            SET LOCAL lock_timeout = ')") +
            std::to_string(testsupport::kSafetyNetSeconds) + R"(s';
            PERFORM pg_advisory_xact_lock_shared()" +
            kTrava + R"();
            RAISE EXCEPTION 'recusado pelo teste' USING ERRCODE = 'check_violation';
        END $$;
        CREATE TRIGGER teste_recusa BEFORE INSERT ON abastecimento_pre_pago
            FOR EACH ROW EXECUTE FUNCTION teste_recusa();
    )");
    auto con = db.Connect();
    auto observador = db.Connect();
    plat::PgQuery(*observador).ExecSQL(std::string("SELECT pg_advisory_lock(") + kTrava + ")");
    const std::string estado =
        "SELECT state FROM pg_stat_activity WHERE pid = " + std::to_string(PQbackendPID(con->Handle()));
    ASSERT_TRUE(std::filesystem::create_directories(GetPastaLog()) || std::filesystem::is_directory(GetPastaLog()));
    const std::string pipe = GetArquivoLog();
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    const pid_t gravador = static_cast<pid_t>(syscall(SYS_gettid));
    std::atomic<bool> fim{false};
    std::string lido, estadoNoErro;
    std::thread leitor([&] {
        while (!fim) {
            if (lido.find("SQL-INSERT: ") != std::string::npos && estadoNoErro.empty()) {
                try {
                    // The pipe is let go: the insert may now fail. Wait for
                    // its failure, then for the recorder to stand at the open
                    // of its next line.
                    plat::PgQuery(*observador).ExecSQL(std::string("SELECT pg_advisory_unlock(") + kTrava + ")");
                    Aguardar(*observador, estado, "idle in transaction (aborted)");
                    while (ChamadaDoSistema(gravador) != SYS_openat)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    plat::PgQuery q(*observador);
                    q.Open(estado);
                    estadoNoErro = q.Fields(0).AsString();
                } catch (const std::exception& e) {
                    estadoNoErro = std::string("falha: ") + e.what();
                }
            }
            const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            char buf[4096];
            for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) lido.append(buf, static_cast<size_t>(n));
            close(fd);
        }
    });
    TDadosAbastecimentoSemParar d;
    d.controle = "1001";
    d.total = "50,5";
    TAbastecimentoPrePagoDao dao(*con, false);
    const TResultadoGravacao resultado = GravarPagamento(*con, dao, d, "123");
    fim = true;
    close(open(pipe.c_str(), O_WRONLY | O_CLOEXEC));  // lets the reader see the end
    leitor.join();

    EXPECT_EQ(resultado, TResultadoGravacao::ErroDosDados);
    EXPECT_NE(lido.find("ERRO DB -> EDatabaseError: recusado pelo teste"), std::string::npos) << lido;
    EXPECT_EQ(estadoNoErro, "idle in transaction (aborted)");
    plat::PgQuery q(*observador);
    q.Open(estado);
    EXPECT_EQ(q.Fields(0).AsString(), "idle");  // and then rolled back
}
