/*
 * Checks the repairs AcertaBanco makes after its script lists: sequences are set to the highest
 * key of their tables and pre-sales left open too long are cancelled with their items. Most checks
 * go through AcertaBanco, on a station where no list entry is due, and read the tables, the
 * sequences and the log afterwards. The repairs run in a fixed order and an error in one stops
 * those after it; AcertaBanco turns that error into a log line, while AjustaSequencias called
 * directly lets it out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "schema/AcertaBancoSupport.h"
#include "schema/ucAcertaBanco.h"

using acerta_teste::Contar;
using acerta_teste::Ler;
using acerta_teste::Linhas;
using acerta_teste::Sequencia;
using acerta_teste::Valor;

namespace {

// The prepared station's counters are at their lists' counts, so a call runs
// no list entry and these repairs are what it changes.
const char* const kPreparo =
    "INSERT INTO pedido (codi) VALUES ('120');"
    "INSERT INTO sat_equipamento VALUES (1), (2), (3);"
    "SELECT setval('sat_equipamento_sae_cd_sat_equipamento_seq', 10);"
    "INSERT INTO movimento.prevenda (pve_dt_venda) VALUES (CURRENT_DATE - 4), (CURRENT_DATE - 2);"
    "INSERT INTO movimento.prevenda_item (pvi_cd_venda, pvi_fl_situacao) VALUES (1, 'A'), (1, 'A'), (2, 'A');";

// Gives the pre-sales and then their items as number:state pairs, for example "1:A,2:A
// 1:A,1:A,2:A" before a repair.
const char* const kSituacoes =
    "select string_agg(pve_cd_venda || ':' || pve_fl_situacao, ',' order by pve_cd_venda) || ' ' || "
    "(select string_agg(pvi_cd_venda || ':' || pvi_fl_situacao, ',' order by pvi_cd_venda) "
    "from movimento.prevenda_item) from movimento.prevenda";

}  // namespace

class AjustaSequenciasTest : public acerta_teste::AcertaBancoTeste {};

// The company's number of days is both the age limit and the switch: 0 cancels nothing, whatever
// the age.
TEST_F(AjustaSequenciasTest, SequencesFollowTheirTablesAndOldPreSalesAreCancelled) {
    // The items have to be cancelled first, because their statement finds them through pre-sales
    // that are not yet 'C'. In the other order the subquery would no longer return those pre-sales
    // and their items would stay open.
    const std::string itens =
        " UPDATE movimento.prevenda_item set pvi_fl_situacao = 'C' where pvi_cd_venda in (           SELECT "
        "pve_cd_venda           FROM movimento.prevenda           where pve_dt_venda <=  (CURRENT_DATE - INTERVAL "
        "'3DAYS')           and pve_fl_situacao <> 'C' );";
    const std::string prevendas =
        "UPDATE movimento.prevenda set pve_fl_situacao = 'C' where pve_dt_venda <= (CURRENT_DATE - INTERVAL '3DAYS') "
        "and pve_fl_situacao <> 'C'";
    struct Caso {
        int dias;
        std::vector<std::string> atualizacoes;  // the log's UPDATE lines, in order
        const char* situacoes;
    };
    // With a limit of 3 days, pre-sale 1, four days old, is cancelled with both its items, while
    // pre-sale 2, two days old, stays open.
    const std::vector<Caso> casos = {
        {3, {itens, prevendas}, "1:C,2:A 1:C,1:C,2:A"},
        {0, {}, "1:A,2:A 1:A,1:A,2:A"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.dias);
        testsupport::PgTestDatabase db;
        auto con = db.Connect();
        con->ExecSQL(kPreparo);
        con->ExecSQL("UPDATE empresa SET unn_cd_pre_venda_dias_aberta = " + std::to_string(caso.dias));
        const std::size_t antes = log.Messages().size();

        AcertaBanco(con.get());

        // PEDIDO's sequence lagged behind its highest key: it goes on from there.
        EXPECT_EQ(Valor(*con, "select nextval('pedido_codi_seq')"), "121");
        // An empty table makes the comparison null: no setval, yet one value is drawn.
        EXPECT_EQ(Sequencia(*con, "venda_motorista_vmo_cd_venda_motorista_seq"), "1/t");
        // A sequence ahead of its table is put back on the highest key.
        EXPECT_EQ(Sequencia(*con, "sat_equipamento_sae_cd_sat_equipamento_seq"), "3/t");
        EXPECT_EQ(Valor(*con, kSituacoes), caso.situacoes);

        // Both statements are kept in log order, so the comparison covers their sequence as well
        // as their text.
        std::vector<std::string> atualizacoes;
        for (const std::string& m : MensagensApos(antes))
            if (m.find("UPDATE movimento.") != std::string::npos) atualizacoes.push_back(m);
        EXPECT_EQ(atualizacoes, caso.atualizacoes);
        EXPECT_EQ(Contar(MensagensApos(antes), "ERRO->"), 0);
    }
}

// The keys of pedido are text and are cast to integer to find the highest. The cast fails on "X1",
// and the untouched sequences and pre-sales show that this step comes before theirs.
TEST_F(AjustaSequenciasTest, AKeyThatIsNoNumberEndsTheCallBeforeTheOtherRepairs) {
    testsupport::PgTestDatabase db;
    auto con = db.Connect();
    con->ExecSQL(kPreparo);
    con->ExecSQL("INSERT INTO pedido (codi) VALUES ('X1'); UPDATE empresa SET unn_cd_pre_venda_dias_aberta = 3");
    const std::size_t antes = log.Messages().size();

    AcertaBanco(con.get());

    const auto mensagens = MensagensApos(antes);
    EXPECT_EQ(Contar(mensagens, "ERRO->"), 1);
    EXPECT_TRUE(acerta_teste::Tem(mensagens,
                                  "ERRO->UtilsDB.AcertaBanco - ERRO - invalid input syntax for type integer: \"X1\""));
    // 1/f means that not even the one value usually drawn from this sequence was taken.
    EXPECT_EQ(Sequencia(*con, "venda_motorista_vmo_cd_venda_motorista_seq"), "1/f");
    EXPECT_EQ(Sequencia(*con, "sat_equipamento_sae_cd_sat_equipamento_seq"), "10/t");
    EXPECT_EQ(Valor(*con, kSituacoes), "1:A,2:A 1:A,1:A,2:A");
}

// The error must reach the caller, since AcertaBanco relies on catching it to end its call and log
// the message.
TEST_F(AjustaSequenciasTest, CalledAloneItLetsErrorsThrough) {
    testsupport::PgTestDatabase db(false);
    auto con = db.Connect();
    EXPECT_THROW(AjustaSequencias(*con), plat::EDatabaseError);
}
