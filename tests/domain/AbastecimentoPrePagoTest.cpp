/*
 * Runs the data access object for prepaid payments against a PostgreSQL test database and checks
 * both sides of an insert: the SQL text caught in the log and the row the table then holds. The
 * base fixture opens the connection and hands it to the object under test; a derived fixture
 * stores extra payments and discounts for the query tests. An insert puts the new key back into
 * the object, and later selects use that key to find the row. Query results are compared with
 * fueling codes, totals and payments worked out from the stored rows.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/ucAbastecimentoPrePagoDao.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// Searching backwards from position 0 can match at the very start alone, so this is a prefix test
// that doesn't scan the rest of the line.
std::vector<std::string> Com(const std::vector<std::string>& linhas, const std::string& prefixo) {
    std::vector<std::string> out;
    for (const auto& l : linhas)
        if (l.rfind(prefixo, 0) == 0) out.push_back(l);
    return out;
}

// Sorting makes the comparison independent of row order, while repeated codes stay: a fueling with
// a payment and a discount shows up twice.
std::vector<int> Fuelings(const TAbastecimentoPrePagoDao::TLista& lista) {
    std::vector<int> out;
    for (const auto& p : lista) out.push_back(p->abp_cd_abastecimento);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Member order matters: the connection needs the database and the object under test needs the
// connection. Destruction runs in reverse, so the connection closes before the database object
// goes.
class AbastecimentoPrePagoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TAbastecimentoPrePagoDao dao{*con, false};

    // Gives the first column of the first row as the server's own text, so 50.50 keeps its final
    // zero and a boolean reads as f. The query must yield a row, since emptiness isn't checked
    // here.
    std::string Valor(const std::string& sql) {
        plat::PgQuery q(*con);
        q.Open(sql);
        return q.Fields(0).RawText();
    }
};

TEST_F(AbastecimentoPrePagoTest, SemPararPaymentInsertWritesTheExactStatement) {
    // A comma in the amount would split 50,5 into two entries of the VALUES list, so the statement
    // must show 50.5 whatever this setting says.
    plat::FormatSettings().DecimalSeparator = ',';  // the fueling pass runs with a comma
    // The fueling must exist because the payment refers to it by foreign key. Setting the sequence
    // to 900 makes the next key 901, which lets the test compare the whole statement.
    db.Exec(
        "INSERT INTO abastecimentos (controle, bomba, codpro, total) VALUES (4567, 3, 'GC', 50.50);"
        "SELECT setval('abastecimento_pre_pago_abp_cd_abastecimento_pre_pago_seq', 900)");
    // The lower bound comes from the server's clock, the same one the upper bound uses, so a clock
    // difference with the test machine can't matter. clock_timestamp() also moves on inside a
    // transaction, unlike now().
    const std::string antes = Valor("select clock_timestamp()::timestamp");

    TAbastecimentoPrePago p;
    p.abp_cd_abastecimento = 4567;
    p.abp_ds_tipo_pagamento = "SEM_PARAR";
    p.abp_ds_autorizacao = "000987";
    p.abp_ds_nsu = "000987";
    p.abp_vl_pagamento = 50.50;
    p.abp_ds_prazo = "011";
    ASSERT_TRUE(dao.incluir(p, false, ""));
    EXPECT_EQ(p.abp_cd_abastecimento_pre_pago, 901);  // the key comes back into the object

    // Comparing the complete vector also proves that the insert logs a single line with this
    // prefix. The unset plate and CPF/CNPJ texts appear as null, while the unset numbers appear as
    // 0.
    EXPECT_EQ(Com(log.Messages(), "SQL-"),
              std::vector<std::string>{
                  "SQL-INSERT: INSERT INTO abastecimento_pre_pago ( abp_cd_abastecimento_pre_pago,abp_cd_abastecimento,"
                  "abp_ds_tipo_pagamento,abp_ds_autorizacao,abp_ds_nsu,abp_vl_pagamento,abp_ds_prazo,abp_bl_desconto,"
                  "abp_cd_integracao,abp_ds_placa,abp_cd_km,abp_ds_cpf_cnpj ) VALUES ( 901,4567,'SEM_PARAR','000987',"
                  "'000987',50.5,'011',false,0,null,0,null ) "});

    // concat_ws skips null arguments, so coalesce is needed to make the two null columns visible;
    // without it the text would end in 0|0 and hide them.
    EXPECT_EQ(Valor("select concat_ws('|', abp_cd_abastecimento_pre_pago, abp_cd_abastecimento, abp_ds_tipo_pagamento, "
                    "abp_ds_autorizacao, abp_ds_nsu, abp_vl_pagamento, abp_ds_prazo, abp_bl_desconto, "
                    "abp_cd_integracao, coalesce(abp_ds_placa, 'NULL'), abp_cd_km, coalesce(abp_ds_cpf_cnpj, 'NULL')) "
                    "from abastecimento_pre_pago where abp_cd_abastecimento = 4567"),
              "901|4567|SEM_PARAR|000987|000987|50.50|011|f|0|NULL|0|NULL");
    // The payment time isn't among the inserted columns, so the value found here is supplied on
    // the database side.
    EXPECT_EQ(Valor("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = 4567 and "
                    "abp_ts_pagamento between '" +
                    antes + "' and clock_timestamp()::timestamp"),
              "1");

    // Reading back by key turns the null plate into an empty text again.
    auto lido = dao.Read(901);
    EXPECT_EQ(lido->abp_cd_abastecimento, 4567);
    EXPECT_DOUBLE_EQ(lido->abp_vl_pagamento, 50.5);
    EXPECT_EQ(lido->abp_ds_placa, "");
}

TEST_F(AbastecimentoPrePagoTest, AmountsKeepTheirCentsWithAPoint) {
    // For one amount, literal is the text expected in the SQL and gravado the text the column
    // returns: 0.1 is sent as 0.1 and stored with two decimals as 0.10.
    struct Caso {
        double valor;
        const char* literal;
        const char* gravado;
    } casos[] = {
        {76.44, "76.44", "76.44"}, {0.1, "0.1", "0.10"}, {1234.5, "1234.5", "1234.50"}, {61.9, "61.9", "61.90"}};
    plat::FormatSettings().DecimalSeparator = ',';
    for (const auto& c : casos) {
        TAbastecimentoPrePago p;
        p.abp_cd_abastecimento = 1001;
        p.abp_ds_tipo_pagamento = "SEM_PARAR";
        p.abp_ds_autorizacao = "1";
        p.abp_vl_pagamento = c.valor;
        p.abp_ds_prazo = "011";
        ASSERT_TRUE(dao.incluir(p));
        // The commas and the term around the number pin the whole literal, so 0.1 can't match
        // inside a longer number. The insert must be the last message logged.
        EXPECT_NE(log.Messages().back().find("," + std::string(c.literal) + ",'011'"), std::string::npos)
            << log.Messages().back();
        // The four cases share fueling 1001, so the row is picked by the key that incluir has just
        // put into the object.
        EXPECT_EQ(Valor("select abp_vl_pagamento from abastecimento_pre_pago where abp_cd_abastecimento_pre_pago = " +
                        std::to_string(p.abp_cd_abastecimento_pre_pago)),
                  c.gravado);
    }
}

TEST_F(AbastecimentoPrePagoTest, PaymentWithoutNsuWritesEmptyTextsIntoItsNsuColumns) {
    TAbastecimentoPrePago p;
    p.abp_cd_abastecimento = 1001;
    p.abp_ds_tipo_pagamento = "SEM_PARAR";
    p.abp_vl_pagamento = 50.5;
    p.abp_ds_prazo = "011";
    // The last argument names the columns in which an empty text stays '' instead of becoming
    // null. Authorisation and NSU are covered by it; plate and CPF/CNPJ still go out as null.
    ASSERT_TRUE(dao.incluir(p, false, "", TAbastecimentoPrePagoDao::kCamposNsu));
    EXPECT_NE(log.Messages().back().find(",'SEM_PARAR','','',50.5,'011',false,0,null,0,null ) "), std::string::npos)
        << log.Messages().back();
    // In SQL, || gives null as soon as one operand is null, so getting ||NULL proves that both
    // texts were stored as empty and not as null.
    EXPECT_EQ(Valor("select abp_ds_autorizacao || '|' || abp_ds_nsu || '|' || coalesce(abp_ds_placa, 'NULL') from "
                    "abastecimento_pre_pago where abp_cd_abastecimento_pre_pago = " +
                    std::to_string(p.abp_cd_abastecimento_pre_pago)),
              "||NULL");
}

TEST_F(AbastecimentoPrePagoTest, NotNullColumnsRefuseEmptyTexts) {
    // Empty texts are written as null: the table's NOT NULL rules reject a
    // payment without kind, authorisation or term.
    TAbastecimentoPrePago p;
    p.abp_cd_abastecimento = 1001;
    p.abp_ds_tipo_pagamento = "SEM_PARAR";
    p.abp_ds_prazo = "011";
    // Kind and term are filled in, which leaves the missing authorisation as the column that
    // refuses the row.
    EXPECT_THROW(dao.incluir(p), plat::EDatabaseError);
    p.abp_cd_abastecimento = 999999;  // no such fueling: the foreign key refuses it
    p.abp_ds_autorizacao = "1";
    EXPECT_THROW(dao.incluir(p), plat::EDatabaseError);
}

// After this setup 1001 has a payment of 50.50 and a discount of 5.00, 1002 has just a discount of
// 2.50, and 1003 has a payment of 77.80. The expected lists and sums below depend on these rows
// together with the seeded 1007.
class AbastecimentoPrePagoConsultasTest : public AbastecimentoPrePagoTest {
protected:
    void SetUp() override {
        // Seed: 1007 has a payment of 61.90. Add payments and discounts.
        db.Exec(
            "INSERT INTO abastecimento_pre_pago (abp_cd_abastecimento, abp_ds_tipo_pagamento, abp_ds_autorizacao, "
            "abp_ds_nsu, abp_vl_pagamento, abp_ds_prazo, abp_bl_desconto, abp_cd_integracao) VALUES "
            "(1001, 'SEM_PARAR', 'O''Brien', '1', 50.50, '011', false, 7),"
            "(1001, 'DESCONTO', 'D1', '2', 5.00, '011', true, 7),"
            "(1002, 'DESCONTO', 'D2', '3', 2.50, '011', true, 8),"
            "(1003, 'SEM_PARAR', 'O''Brien', '4', 77.80, '011', false, 8)");
    }
};

// Exactly "S" selects discounts and exactly "N" selects payments. Other texts, including "s" and
// "SIM", switch the filter off, which is why 1001 then appears twice.
TEST_F(AbastecimentoPrePagoConsultasTest, ConsultarPorAbastecimentosFiltersOnTheDiscountFlag) {
    struct Caso {
        const char* desconto;
        std::vector<int> fuelings;
    } casos[] = {
        {"S", {1001, 1002}},
        {"N", {1001, 1003, 1007}},
        {"", {1001, 1001, 1002, 1003, 1007}},
        {"s", {1001, 1001, 1002, 1003, 1007}},
        {"SIM", {1001, 1001, 1002, 1003, 1007}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fuelings(dao.consultarPorAbastecimentos("1001,1002, 1003 ,1007", c.desconto)), c.fuelings)
            << c.desconto;
    auto lista = dao.consultarPorAbastecimentos("1002", "S");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]->abp_ds_autorizacao, "D2");
    EXPECT_DOUBLE_EQ(lista[0]->abp_vl_pagamento, 2.5);
    EXPECT_TRUE(lista[0]->abp_bl_desconto);
    // A code without rows gives an empty list, not an exception.
    EXPECT_TRUE(dao.consultarPorAbastecimentos("4242", "").empty());
}

// With the flag off, discounts are added to payments: 1001 gives 50.50 + 5.00 = 55.5, and the
// three codes give 55.5 + 2.50 + 61.90 = 119.9. With it on, 5.00 + 2.50 = 7.5. When no row
// matches, the total is 0.
TEST_F(AbastecimentoPrePagoConsultasTest, TotalSumsAllOrOnlyTheDiscounts) {
    struct Caso {
        const char* lista;
        bool desconto;
        double total;
    } casos[] = {
        {"1001", false, 55.5},         {"1001", true, 5.0}, {"1001,1002,1007", false, 119.9},
        {"1001,1002,1007", true, 7.5}, {"4242", false, 0},  {"1003", true, 0},
    };
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(dao.totalAbastecimentoPrePago(c.lista, c.desconto), c.total) << c.lista << c.desconto;
}

TEST_F(AbastecimentoPrePagoConsultasTest, AListOfCodesMustBeIntegersSeparatedByCommas) {
    // Blank lists, stray or doubled commas, a blank between two numbers, decimals and hexadecimal
    // are refused by both methods. Blanks around a comma are fine, as the list with " 1003 " above
    // shows.
    const char* recusadas[] = {"",          " ",   "1001,", ",1001",      "1001;1002", "1001) or (1=1",
                               "1001 1002", "1.5", "abc",   "1001,,1002", "0x10"};
    for (const char* l : recusadas) {
        EXPECT_THROW(dao.consultarPorAbastecimentos(l, ""), plat::EConvertError) << l;
        EXPECT_THROW(dao.totalAbastecimentoPrePago(l, false), plat::EConvertError) << l;
    }
    // A minus sign is accepted. Code -1 matches nothing and "N" drops the discount of 1001, so one
    // row remains.
    EXPECT_EQ(dao.consultarPorAbastecimentos("-1,1001", "N").size(), 1u);
}

// Authorisation and integration must both match: O'Brien finds 1001 under 7 but 1003 under 8. D1
// shows that discounts are found too, and the last case is compared as plain text, so its quotes
// don't alter the condition.
TEST_F(AbastecimentoPrePagoConsultasTest, BuscaPorAutorizacaoQuotesTheAuthorisation) {
    struct Caso {
        const char* autorizacao;
        int integracao;
        std::vector<int> fuelings;
    } casos[] = {
        {"O'Brien", 7, {1001}}, {"O'Brien", 8, {1003}}, {"O'Brien", 9, {}}, {"D1", 7, {1001}}, {"' or '1'='1", 7, {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Fuelings(dao.BuscaPorAutorizacao(c.autorizacao, c.integracao)), c.fuelings) << c.autorizacao;
}

TEST_F(AbastecimentoPrePagoConsultasTest, UsaAbastecimentoPrePagoTellsWhetherAnyRowExists) {
    EXPECT_TRUE(dao.usaAbastecimentoPrePago());
    // Removes the payments first, so that D1 and D2 are what is left for the next check.
    db.Exec("DELETE FROM abastecimento_pre_pago WHERE abp_bl_desconto = false");
    EXPECT_TRUE(dao.usaAbastecimentoPrePago());  // a discount is a row all the same
    db.Exec("DELETE FROM abastecimento_pre_pago");
    EXPECT_FALSE(dao.usaAbastecimentoPrePago());
}

TEST_F(AbastecimentoPrePagoConsultasTest, BuscaAbastecimentoPrePagoAlwaysFiltersOnTheDiscountFlag) {
    // The voucher is tied to the fueling through the automation number 55 and copies its total and
    // date. For 1003 the search then answers with the voucher's 3.25 instead of the stored payment
    // of 77.80.
    db.Exec(
        "UPDATE abastecimentos SET abt_cd_reg_automacao = 55 WHERE controle = 1003;"
        "INSERT INTO club_petro_transacao (clp_ds_voucher, clp_vl_desconto, clp_vl_total, clp_cd_id_automacao, "
        "clp_dt_abastecimento) SELECT 'VCH-9', 3.25, total, 55, data FROM abastecimentos WHERE controle = 1003");
    struct Caso {
        int abastecimento;
        bool desconto;
        const char* tipo;
        const char* nsu;
        double valor;
        int integracao;
    } casos[] = {
        {1001, false, "SEM_PARAR", "1", 50.5, 7},
        {1001, true, "DESCONTO", "2", 5.0, 7},
        {1002, false, "", "", 0, 0},  // only a discount: nothing when asking for payments
        {1002, true, "DESCONTO", "3", 2.5, 8},
        {1003, false, "FideliCash", "VCH-9", 3.25, 25},  // the voucher takes the payment's place
        {4242, false, "", "", 0, 0},
    };
    for (const auto& c : casos) {
        // When nothing matches, the result is still an object, with empty texts and zeros, so the
        // checks can read it without a null test.
        auto p = dao.BuscaAbastecimentoPrePago(c.abastecimento, c.desconto);
        EXPECT_EQ(p->abp_ds_tipo_pagamento, c.tipo) << c.abastecimento << c.desconto;
        EXPECT_EQ(p->abp_ds_nsu, c.nsu) << c.abastecimento << c.desconto;
        EXPECT_DOUBLE_EQ(p->abp_vl_pagamento, c.valor) << c.abastecimento << c.desconto;
        EXPECT_EQ(p->abp_cd_integracao, c.integracao) << c.abastecimento << c.desconto;
    }
    // The loop ends with fueling 4242, so the last message belongs to that call; a search that
    // finds nothing is logged as well.
    const auto linhas = log.Messages();
    ASSERT_FALSE(linhas.empty());
    EXPECT_EQ(linhas.back().substr(0, 9), "select   ");  // the statement is logged before it runs
    EXPECT_NE(linhas.back().find("abastecimento_pre_pago.abp_cd_abastecimento = 4242 and abp_Bl_Desconto = false "),
              std::string::npos);
}
