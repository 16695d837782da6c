/*
 * Runs the product lookups and search lists of TProdutoDao against a PostgreSQL test database and
 * compares the rows with the shared catalogue. Each test gets its own fixture object, which
 * connects, builds the DAO on that connection and loads the catalogue before the test body starts.
 * Tests that need other data change it through db.Exec and then query again. Where the SQL itself
 * matters, a StatementLog on the DAO's connection records the statements and their bound values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProdutoFixture.h"
#include "domain/ucProdutoDao.h"
#include "platform/Exceptions.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

class ProdutoConsultasTest : public ::testing::Test {
protected:
    // The order of these members counts: con is built from db, and dao from the dereferenced con,
    // so each must be declared after the one it needs. Destruction runs in reverse, which ends the
    // connection before the database object.
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TProdutoDao dao{*con};
    TConfigPistaPDV cfg;

    void SetUp() override {
        CarregarCatalogo(db);
        // Only a part of the catalogue's centre CC01. SearchList expects it inside a LIKE pattern,
        // '%CC0%', so the setting need not be a whole code.
        cfg.SetPropValue("CENTRO_CUSTO", "CC0");
    }

    // Walks the result from its first row to the end and returns one field as text, in row order;
    // an empty result gives an empty vector. The closing First() matters, because callers go on to
    // read other fields of the first row.
    static std::vector<std::string> Coluna(plat::PgQuery& q, const std::string& campo) {
        std::vector<std::string> r;
        for (q.First(); !q.Eof(); q.Next()) r.push_back(q.FieldByName(campo).AsString());
        q.First();
        return r;
    }
};

TEST_F(ProdutoConsultasTest, Entities) {
    EXPECT_EQ(dao.ReadReferencia("00010")->pro_cd_produto, 10);
    EXPECT_EQ(dao.readPorCodigoExterno("EXT1")->pro_cd_produto, 10);
    // An idq of 0 means no match; the result is dereferenced unchecked, so an object is expected
    // even then. "34567" lies inside 12345678, and 0078910001001 is the first 13 digits of
    // 789100010010 once padded to 00789100010010.
    struct Caso {
        std::string premmia, barras;
        int idq;
    } casos[] = {
        {"PRM1", "", 10},          {"", "34567", 10},  // inside a bar code
        {"", "0078910001001", 10},                     // inside the EAN padded to 14
        {"NADA", "99999999", 0},   {"", "%", 0},       // only as itself
        {"PRM1", "99999999", 10},                      // either value suffices
    };
    for (const auto& c : casos)
        EXPECT_EQ(dao.readPorCodigoPremmiaBarras(c.premmia, c.barras)->pro_cd_produto, c.idq)
            << c.premmia << "/" << c.barras;
    {
        // Two empty codes must be answered without a query, since a "contains" search for an empty
        // text would match any product that has a code.
        testsupport::StatementLog sent(*con);
        EXPECT_EQ(dao.readPorCodigoPremmiaBarras("", "")->pro_cd_produto, 0);
        EXPECT_TRUE(sent.sent.empty());
    }
    std::vector<std::string> kits;
    for (const auto& p : dao.ReadListaPorTipo("KIT")) kits.push_back(p->get_pro_ds_referencia());
    EXPECT_EQ(kits.size(), 3u);
    // Of the products in group LUB only 00010 has rows in produto_cbarra, and it has two, hence
    // two entries. The name checked is the long one from nompro, whereas ConsultarProdutos shows
    // the short descricao_resumida.
    auto inforlub = dao.ConsultarProdutosInforlub();
    ASSERT_EQ(inforlub.size(), 2u);  // one per bar code
    EXPECT_EQ(inforlub[0]->get_pro_ds_produto(), "LUBRIFICANTE 1L");
    EXPECT_EQ(inforlub[0]->pro_ds_unidade_medida_venda, "UN");
    EXPECT_EQ(inforlub[0]->pun_vl_preco_venda, 20);
    EXPECT_FALSE(inforlub[0]->pro_ds_codigo_barra.empty());
}

TEST_F(ProdutoConsultasTest, SearchList) {
    {
        testsupport::StatementLog sent(*con);
        // The third argument picks the stock whose balance is shown: 00010 has 10 in stock "1" and
        // 5 in stock "2".
        auto q = dao.ConsultarProdutos("lubri", "", "1", cfg);
        EXPECT_EQ(Coluna(*q, "codpro"), std::vector<std::string>{"00010"});
        EXPECT_EQ(q->FieldByName("pun_vl_quantidade").AsString(), "10");
        EXPECT_EQ(q->FieldByName("desconto").AsString(), "N");
        EXPECT_EQ(q->FieldByName("pro_ds_produto").AsString(), "LUBRIFICANTE");
        ASSERT_EQ(sent.sent.size(), 1u);
        // The stock is bound first, then the search text, upper-cased and wrapped in wildcards:
        // "lubri" becomes %LUBRI%.
        EXPECT_EQ(sent.sent[0].params, (std::vector<std::optional<std::string>>{"1", "%LUBRI%"}));
        EXPECT_NE(sent.sent[0].sql.find("cc.codcc LIKE '%CC0%'"), std::string::npos) << sent.sent[0].sql;
    }
    {
        auto q = dao.ConsultarProdutos("", "", "1", cfg);  // the touch screen's products
        // KIT1 is absent although its touch position is 3; 00020 is absent with position 0.
        EXPECT_EQ(Coluna(*q, "codpro"), (std::vector<std::string>{"00010", "00030"}));
    }
    {
        auto q = dao.ConsultarProdutos("", "3456", "2", cfg);
        EXPECT_EQ(Coluna(*q, "codpro"), std::vector<std::string>{"00010"});
        EXPECT_EQ(q->FieldByName("pun_vl_quantidade").AsString(), "5");
    }
    // The centre of cost is written into the SQL text, so its quote has to be escaped. Left as it
    // is, it would end the literal early and raise a database error instead of giving an empty
    // list.
    cfg.SetPropValue("CENTRO_CUSTO", "ZZ'");
    EXPECT_TRUE(dao.ConsultarProdutos("", "", "1", cfg)->IsEmpty());
    // TVendaItem is not mapped here: the database refuses the best sellers.
    EXPECT_THROW(dao.ConsultarProdutosVendidos("", "", "1", cfg), plat::EDatabaseError);
}

TEST_F(ProdutoConsultasTest, OtherLists) {
    auto todos = dao.ConsultarProdutos();
    EXPECT_EQ(Coluna(*todos, "codigo").size(), 4u);  // three of LUB and the seed's water
    auto preco = dao.ConsultarProdutosBuscaPreco();
    // One row per bar code, in text order, so the main code 7891000100101 comes second.
    EXPECT_EQ(Coluna(*preco, "CODBAR"), (std::vector<std::string>{"12345678", "7891000100101"}));
    EXPECT_EQ(preco->FieldByName("PRECO").AsString(), "20,00");
    EXPECT_EQ(preco->FieldByName("cd_produto").AsInteger(), 10);

    // With 'A' the fleet price comes from preco_pro_frotas, with 'B' from pun_vl_tabela_preco.
    // GC's row of 5.05 repeats its sale price, so under 'A' only the other fuel is listed as
    // changed; under 'B' the 4.5 differs and GC's ANP code takes its place.
    db.Exec(
        "UPDATE empresa SET unn_fl_preco_pro_frotas = 'A';"
        "UPDATE produtos SET pun_vl_tabela_preco = 4.5 WHERE codpro = 'GC';"
        "INSERT INTO preco_pro_frotas (ppf_cd_produto, ppf_vl_preco) "
        "SELECT idq, 5.05 FROM produtos WHERE codpro = 'GC' UNION ALL SELECT idq, 4 FROM produtos WHERE codpro = 'ET'");
    auto frotas = dao.consultarProdutosProFrotasPrecosModificados();
    EXPECT_EQ(Coluna(*frotas, "codigo_anp"), std::vector<std::string>{"810101001"});
    EXPECT_EQ(frotas->FieldByName("valor").AsString(), "3,89");
    // The seed sets GC's number, so it is looked up rather than written here.
    const int gc = dao.ReadReferencia("GC")->pro_cd_produto;
    EXPECT_DOUBLE_EQ(dao.consultarPrecoProFrotas(gc), 5.05);
    db.Exec("UPDATE empresa SET unn_fl_preco_pro_frotas = 'B'");
    EXPECT_DOUBLE_EQ(dao.consultarPrecoProFrotas(gc), 4.5);
    EXPECT_EQ(Coluna(*dao.consultarProdutosProFrotasPrecosModificados(), "codigo_anp"),
              (std::vector<std::string>{"320102001"}));
}

TEST_F(ProdutoConsultasTest, SingleValues) {
    db.Exec("INSERT INTO anp (anp_ds_codigo_anp, anp_ds_produto) VALUES ('320102001', 'GASOLINA C COMUM')");
    // Each lambda runs only in the loop below, so a failure is reported with its nome. Numeric and
    // yes/no answers pass through to_string, which makes yes "1" and no "0". The km redemption
    // case keeps working on any day because the catalogue sets its period around current_date.
    struct Caso {
        const char* nome;
        std::function<std::string()> ler;
        std::string esperado;
    } casos[] = {
        {"free extras", [&] { return std::to_string(dao.RetornaQuantidadeComplementosGratuitos("00010")); }, "2"},
        {"free extras, none", [&] { return std::to_string(dao.RetornaQuantidadeComplementosGratuitos("X")); }, "0"},
        {"cash back", [&] { return std::to_string(dao.VerificaDisponibilidadeCashBackGrupo("00010")); }, "1"},
        {"cash back redeem", [&] { return std::to_string(dao.VerificaDisponibilidadeDescontoCashBackGrupo("00010")); },
         "0"},
        {"any bar code, none", [&] { return dao.CodigoBarraReferencia("00020"); }, ""},
        {"main only", [&] { return dao.CodigoBarraReferenciaPrincipal("00010", true); }, "7891000100101"},
        {"main first", [&] { return dao.CodigoBarraReferenciaPrincipal("00010", false); }, "7891000100101"},
        {"ANP", [&] { return dao.DescricaoANP("320102001"); }, "GASOLINA C COMUM"},
        {"bar code exists", [&] { return std::to_string(dao.existeCodigoBarras("00010", "12345678")); }, "1"},
        {"bar code of another", [&] { return std::to_string(dao.existeCodigoBarras("00020", "12345678")); }, "0"},
        {"product of a bar code", [&] { return dao.GetCodigoBarraToCodigoProduto("12345678"); }, "00010"},
        {"all bar codes", [&] { return dao.CodigoDeBarras("00010"); }, "12345678 / 7891000100101"},
        {"read by bar code", [&] { return dao.LerProdutoPeloCodigoDeBarras("7891000100101"); }, "00010"},
        {"NFC-e bar code", [&] { return dao.readCodigoBarrasNfce("00010"); }, "7891000100101"},
        {"NFC-e without", [&] { return dao.readCodigoBarrasNfce("00020"); }, "SEM GTIN"},
        {"km redemption open", [&] { return std::to_string(dao.LiberadoResgateKVM("00010")); }, "1"},
        {"km redemption none", [&] { return std::to_string(dao.LiberadoResgateKVM("00020")); }, "0"},
        {"group code", [&] { return std::to_string(dao.ConsultarCodigoGrupo(10)); }, "50"},
    };
    for (const auto& c : casos) EXPECT_EQ(c.ler(), c.esperado) << c.nome;
}
