// The start-up column check on the station database: the catalogue first,
// an ALTER only for a missing column, in its own transaction with a lock
// time-out, while a point-of-sale transaction holds a lock on the table.
#include <gtest/gtest.h>

#include "platform/PgQuery.h"
#include "service/ucColunasInicio.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// Returns a reference into the list of start-up columns instead of a copy. An unknown name throws,
// so a renamed column ends the test with its name in the message.
const TColunaInicio& Coluna(const std::string& nome) {
    for (const auto& c : ColunasInicio())
        if (c.coluna == nome) return c;
    throw std::runtime_error("no such start-up column: " + nome);
}

std::string Valor(plat::PgConnection& con, const std::string& sql) {
    plat::PgQuery q(con);
    q.Open(sql);
    // No row and a NULL both give empty text, so a caller cannot tell them apart.
    return q.Eof() || q.Fields(0).IsNull() ? "" : q.Fields(0).RawText();
}

}  // namespace

class ColunasInicioTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
};

// A point-of-sale transaction keeps a row of the fuelings locked throughout.
TEST_F(ColunasInicioTest, PresentColumnSendsNothingMissingOneWaitsAtMostForTheLockTimeOut) {
    testsupport::PgTestDatabase db;
    auto pdv = db.Connect();
    pdv->StartTransaction();
    // The row lock also holds a light lock on the table until the transaction ends. Reads pass it,
    // but ALTER TABLE needs the table exclusively and has to wait.
    pdv->ExecSQL("select * from abastecimentos where controle = 1004 for update");
    auto con = db.Connect();
    const TColunaInicio& status = Coluna("abt_cd_status_sem_parar");

    // The column exists, so the answer comes from the catalogue and the held lock does not matter.
    // No log line shows that nothing was attempted.
    EXPECT_EQ(GarantirColuna(*con, status), TResultadoColuna::Existia);
    EXPECT_TRUE(log.Messages().empty());

    // The lock is let go so that the DROP can get the table, then taken again for the next
    // attempt.
    pdv->Rollback();
    con->ExecSQL("ALTER TABLE abastecimentos DROP COLUMN abt_cd_status_sem_parar");
    pdv->StartTransaction();
    pdv->ExecSQL("select * from abastecimentos where controle = 1004 for update");
    // PostgreSQL keeps a dropped column's entry in the catalogue, marked as dropped, so the lookup
    // must leave such entries out.
    EXPECT_FALSE(ExisteColuna(*con, "abastecimentos", "abt_cd_status_sem_parar")) << "a dropped column is missing";
    EXPECT_EQ(GarantirColuna(*con, status), TResultadoColuna::TempoEsgotado);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].rfind("Coluna abastecimentos.abt_cd_status_sem_parar nao adicionada: tabela ocupada "
                                      "(55P03: canceling statement due to lock timeout)",
                                      0),
              0u)
        << log.Messages()[0];
    EXPECT_FALSE(con->InTransaction()) << "the failed transaction is rolled back";
    // 0 is PostgreSQL's default, meaning no limit. A time-out left on the session would also cut
    // short later statements on this connection.
    EXPECT_EQ(Valor(*con, "show lock_timeout"), "0") << "the time-out stays inside its transaction";

    pdv->Rollback();
    // With the lock gone the same call on the same connection succeeds, so a timed-out attempt
    // does not spoil a later one.
    EXPECT_EQ(GarantirColuna(*con, status), TResultadoColuna::Adicionada);
    // This row was there before the column was added back, so reading 1 shows that existing rows
    // get a value too.
    EXPECT_EQ(Valor(*con, "select abt_cd_status_sem_parar from abastecimentos where controle = 1001"), "1");
    EXPECT_EQ(log.Messages().back(), "Coluna abastecimentos.abt_cd_status_sem_parar adicionada");
}

TEST_F(ColunasInicioTest, OlderPaymentTableGetsTheFiveColumnsAsTyped) {
    testsupport::PgTestDatabase db(true, {"older-payments.sql"});
    auto con = db.Connect();
    GarantirColunasInicio(*con);
    // Describes each column as name, type, NOT NULL and DEFAULT, in the order they were added. The
    // first eight columns are skipped. Joining text to a NULL default gives NULL, which coalesce
    // turns into nothing, so a column without a default adds no text.
    const std::string tipos =
        "select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || "
        "case when a.attnotnull then ' NOT NULL' else '' end || coalesce(' DEFAULT ' || "
        "pg_get_expr(d.adbin, d.adrelid), ''), ', ' order by a.attnum) from pg_attribute a "
        "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
        "where a.attrelid = 'abastecimento_pre_pago'::regclass and a.attnum > 8 and not a.attisdropped";
    EXPECT_EQ(Valor(*con, tipos),
              "abp_bl_desconto boolean NOT NULL DEFAULT false, abp_cd_integracao integer, "
              "abp_ds_placa character varying, abp_cd_km integer, abp_ds_cpf_cnpj character varying");
    // A NOT NULL column can be added to a table with rows only because its default fills them.
    EXPECT_EQ(Valor(*con, "select abp_bl_desconto from abastecimento_pre_pago"), "f") << "the old row reads false";
    auto linhas = log.Messages();
    // Five lines and no more: the status column of the fuelings is in the list as well, but it is
    // already present and so stays silent.
    EXPECT_EQ(linhas, (std::vector<std::string>{"Coluna abastecimento_pre_pago.abp_bl_desconto adicionada",
                                                "Coluna abastecimento_pre_pago.abp_cd_integracao adicionada",
                                                "Coluna abastecimento_pre_pago.abp_ds_placa adicionada",
                                                "Coluna abastecimento_pre_pago.abp_cd_km adicionada",
                                                "Coluna abastecimento_pre_pago.abp_ds_cpf_cnpj adicionada"}));
    // A second start finds them all.
    for (const auto& c : ColunasInicio()) EXPECT_EQ(GarantirColuna(*con, c), TResultadoColuna::Existia) << c.coluna;
    EXPECT_EQ(log.Messages().size(), 5u);
}

TEST_F(ColunasInicioTest, MissingTableIsLoggedAndTheStartGoesOn) {
    // Built without the tables, so every column in the list fails.
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    GarantirColunasInicio(*con);
    auto linhas = log.Messages();
    // One line per column shows that a failure does not end the loop over the others.
    ASSERT_EQ(linhas.size(), ColunasInicio().size());
    EXPECT_EQ(linhas[0],
              "Coluna abastecimentos.abt_cd_status_sem_parar nao adicionada: 42P01: relation \"abastecimentos\" does "
              "not exist");
    // A transaction left open after an error would make PostgreSQL refuse the statements that
    // follow on this connection.
    EXPECT_FALSE(con->InTransaction());
}
