/*
 * Checks the product queries whose result comes back packed as XML text, and one that fills a
 * dataset supplied by the caller. Each test passes a filter, a JSON text or a short code to the
 * DAO, unpacks the answer into a MemDataset and compares its columns. A StatementLog beside it
 * shows which inputs were bound as parameters and which were written into the SQL. The data is the
 * shared catalogue plus extra rows for sales, standard stock levels, sub-groups and a fueling.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ProdutoFixture.h"
#include "domain/ucProdutoDao.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

namespace {

using Valores = std::vector<std::optional<std::string>>;

// Beside the catalogue: levels to keep in stock, sold items of 00010,
// sub-groups of group LUB (idq 50) and a fueling of GC priced below its
// table price.
//   7 OLEOS (top)       holds 00010 (first column)
//   8 SINTETICOS (of 7) holds KIT1 (second column)
//   9 ADITIVOS (top)    holds 00030 (third column)
//  10 VAZIO (top)       holds only 00020, which is not on the touch screen
void CarregarPacotes(const testsupport::PgTestDatabase& db) {
    // Must run first: the updates below work on its rows, and an UPDATE that finds no row changes
    // nothing and raises no error.
    CarregarCatalogo(db);
    // The image numbers all differ (5 and 55 for the group, 70 to 100 for the sub-groups), so a
    // column taken from the wrong place shows up. The sales of 00010 add up to 2 + 1.5 = 3.5.
    db.Exec(
        "UPDATE saldo_estoque SET sle_vl_padrao = 20 WHERE sle_cd_produto = 10;"
        "INSERT INTO itemped (pedido, codpec, quant) VALUES ('P1', '00010', 2), ('P2', '00010', 1.5);"
        "INSERT INTO produto_sub_grupo (psg_cd_produto_sub_grupo, psg_ds_produto_sub_grupo, psg_cd_produto_grupo, "
        "psg_cd_produto_sub_grupo_pai, psg_cd_imagem) VALUES (7, 'OLEOS', 50, 0, 70), (8, 'SINTETICOS', 50, 7, 80), "
        "(9, 'ADITIVOS', 50, 0, 90), (10, 'VAZIO', 50, 0, 100);"
        "UPDATE produtos SET pro_cd_produto_sub_grupo = 7 WHERE codpro = '00010';"
        "UPDATE produtos SET pro_cd_produto_sub_grupo_b = 8 WHERE codpro = 'KIT1';"
        "UPDATE produtos SET pro_cd_produto_sub_grupo_c = 9 WHERE codpro = '00030';"
        "UPDATE produtos SET pro_cd_produto_sub_grupo = 10 WHERE codpro = '00020';"
        "UPDATE grupos SET imagemtouch = 5, pgr_cd_imagem = 55 WHERE codi = 'LUB';"
        "INSERT INTO abastecimentos (controle, bomba, codpro, litros, pu, total) VALUES (1009, 3, 'GC', 10, 4.999, "
        "49.99);");
}

// The caller owns the dataset and must keep the pointer for as long as it uses a reference into
// it, which is why the tests store it before binding cds.
std::unique_ptr<plat::MemDataset> Pacote(const std::string& xml) {
    auto cds = std::make_unique<plat::MemDataset>();
    cds->SetXMLData(xml);
    return cds;
}

// Returns one field of each row as text and rewinds, so checks made afterwards read the first row
// until the test calls Next().
std::vector<std::string> Coluna(plat::MemDataset& cds, const std::string& campo) {
    std::vector<std::string> r;
    for (cds.First(); !cds.Eof(); cds.Next()) r.push_back(cds.FieldByName(campo).AsString());
    cds.First();
    return r;
}

}  // namespace

class ProdutoPacotesTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TProdutoDao dao{*con};

    void SetUp() override {
        // The expected texts, such as "4,999", need a decimal comma. Setting it before each test
        // keeps them independent of whatever ran earlier.
        plat::FormatSettings().DecimalSeparator = ',';
        CarregarPacotes(db);
    }
};

TEST_F(ProdutoPacotesTest, DadosDoProdutoAppendTheFilterAsGiven) {
    testsupport::StatementLog sent(*con);
    // The filter uses class and property names, and the DAO turns them into table and column
    // names: TProduto.pro_ds_referencia becomes produtos.codpro. No product has this reference,
    // which shows that an empty result still unpacks.
    EXPECT_EQ(Pacote(dao.ConsultaDadosProduto("WHERE TProduto.pro_ds_referencia = '00012'"))->RecordCount(), 0);
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].sql, " SELECT * FROM produtos  WHERE produtos.codpro  = '00012' ");
    EXPECT_TRUE(sent.sent[0].params.empty());

    // The caller's text brings its own WHERE and may carry an ORDER BY as well.
    const auto pacote_cds = Pacote(dao.ConsultaDadosProduto("WHERE TProduto.pro_cd_produto in (10, 20) ORDER BY 1"));
    auto& cds = *pacote_cds;
    EXPECT_EQ(Coluna(cds, "codpro"), (std::vector<std::string>{"00010", "00020"}));
    EXPECT_EQ(cds.FieldByName("nompro").AsString(), "LUBRIFICANTE 1L");
}

TEST_F(ProdutoPacotesTest, TabelaBindsTheStockAndAppendsTheFilter) {
    testsupport::StatementLog sent(*con);
    // Unlike ConsultaDadosProduto, this filter comes without WHERE; it is joined with "and" to the
    // conditions already in the statement.
    const auto pacote_cds =
        Pacote(dao.ConsultarTabela(R"({"FiltroSQL":"TProduto.pro_ds_grupo = 'LUB'","CdEstoque":"2"})"));
    auto& cds = *pacote_cds;
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].params, (Valores{"2"}));
    const std::string& sql = sent.sent[0].sql;
    EXPECT_NE(sql.find("s.sle_cd_estoque = $1 "), std::string::npos) << sql;
    EXPECT_NE(sql.find(" and produtos.codgru  = 'LUB' "), std::string::npos) << sql;
    EXPECT_NE(sql.find("ORDER BY produtos.codpro"), std::string::npos) << sql;

    // Active, priced above 0 and in LUB, by reference.
    EXPECT_EQ(Coluna(cds, "codpro"), (std::vector<std::string>{"00010", "00020", "00030", "KIT1", "KITA", "KITB"}));
    // The main bar code leads, although 12345678 would sort before it.
    EXPECT_EQ(cds.FieldByName("lista_codigo_de_barras").AsString(), "7891000100101 / 12345678");
    // Figures for 00010: 10 + 5 + 100 = 115 in total, 5 in the requested stock 2, and 3 balances x
    // 20 = 60 as the standard level. The quantity to replenish is 60 - 115 = -55, so a surplus
    // shows as a negative number.
    struct Soma {
        const char* campo;
        double valor;
    } somas[] = {{"estoque_total", 115}, {"estoque_pdv", 5}, {"estoque_padrao", 60}, {"quantidade_repor", -55}};
    for (const auto& s : somas) {
        EXPECT_EQ(cds.FieldByName(s.campo).DataType(), plat::FieldType::ftBCD) << s.campo;
        EXPECT_DOUBLE_EQ(cds.FieldByName(s.campo).AsFloat(), s.valor) << s.campo;
    }
    EXPECT_EQ(cds.FieldByName("uni").AsString(), "UN");
    cds.Next();  // 00020: one balance, no bar code
    EXPECT_DOUBLE_EQ(cds.FieldByName("estoque_total").AsFloat(), 8);
    // 00020 has no balance in stock 2, and the sum stays null instead of becoming 0.
    EXPECT_TRUE(cds.FieldByName("estoque_pdv").IsNull());
    EXPECT_EQ(cds.FieldByName("lista_codigo_de_barras").AsString(), "");

    // Without a filter or a stock: every active priced product, no PDV sums.
    sent.Clear();
    const auto pacote_todos = Pacote(dao.ConsultarTabela("{}"));
    auto& todos = *pacote_todos;
    // A missing stock is bound as NULL. Comparing a column with NULL is never true in SQL, so no
    // balance matches and the PDV sum is null.
    EXPECT_EQ(sent.sent[0].params, (Valores{std::nullopt}));
    // Six products from the catalogue and four from the seed.
    EXPECT_EQ(todos.RecordCount(), 10);
    EXPECT_TRUE(todos.FieldByName("estoque_pdv").IsNull());

    // A stock code travels as a value: a text that is no number is refused
    // by the server, never read as SQL.
    sent.Clear();
    EXPECT_THROW(dao.ConsultarTabela(R"({"CdEstoque":"1 or 1=1"})"), plat::EDatabaseError);
    // The statement did go out once; the refusal came from the server when it tried to read the
    // bound text as a number.
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].params, (Valores{"1 or 1=1"}));
}

TEST_F(ProdutoPacotesTest, ListaProdutosBindsStockAndSubGroupAndQuotesGroupAndProduct) {
    // The first bound value is the stock, null when not given, and a sub-group follows as the
    // second. Group and product go into the text with quotes doubled, so x' or '1'='1 remains one
    // literal that matches no product. Sub-groups 8 and 9 are found through the second and third
    // sub-group columns. 00020 has touch position 0: missing from the general list, yet found when
    // asked for by its reference.
    struct Caso {
        const char* parametro;
        std::vector<std::string> referencias;
        Valores params;
        const char* noTexto;  // a piece of the statement sent
    } casos[] = {
        {"{}", {"00010", "00030", "KIT1"}, {std::nullopt}, "produtos.posicaotouch  > 0"},
        {R"({"CdEstoque":"1","CodigoGrupo":"LUB"})", {"00010", "00030", "KIT1"}, {"1"}, "produtos.codgru  = 'LUB' "},
        {R"({"CodigoSubGrupo":"9"})", {"00030"}, {std::nullopt, "9"}, "produtos.pro_cd_produto_sub_grupo_c  = $2 "},
        {R"({"CodigoSubGrupo":"8","CdEstoque":"1"})", {"KIT1"}, {"1", "8"}, "produtos.pro_cd_produto_sub_grupo_b"},
        {R"({"CodigoProduto":"00020"})", {"00020"}, {std::nullopt}, "produtos.codpro  = '00020' "},
        {R"({"CodigoProduto":"x' or '1'='1"})", {}, {std::nullopt}, "= 'x'' or ''1''=''1' "},
        {R"({"CodigoGrupo":"LUB' --"})", {}, {std::nullopt}, "= 'LUB'' --' "},
    };
    for (const auto& c : casos) {
        testsupport::StatementLog sent(*con);
        const auto pacote_cds = Pacote(dao.ConsultarListaProdutos(c.parametro));
        auto& cds = *pacote_cds;
        EXPECT_EQ(Coluna(cds, "codpro"), c.referencias) << c.parametro;
        ASSERT_EQ(sent.sent.size(), 1u);
        EXPECT_EQ(sent.sent[0].params, c.params) << c.parametro;
        EXPECT_NE(sent.sent[0].sql.find(c.noTexto), std::string::npos) << c.parametro << "\n" << sent.sent[0].sql;
    }

    const auto pacote_cds = Pacote(dao.ConsultarListaProdutos(R"({"CdEstoque":"1"})"));
    auto& cds = *pacote_cds;
    // These are the values of 00010, the first row. estoque_pdv is 10 because stock 1 was asked
    // for, and codigoabastecimento is "0" when no fueling is given.
    struct Esperado {
        const char* campo;
        std::string texto;
    } colunas[] = {
        {"pro_cd_imagem_touch", ""},
        {"gru_cd_imagemtouch", "5"},
        {"posicaotouch", "1"},
        {"codigoabastecimento", "0"},
        {"quantidade", "3,5"},
        {"nompro", "LUBRIFICANTE 1L"},
        {"idq", "10"},
        {"uni", "UN"},
        {"pro_cd_quant_compl_sem_cobr", "2"},
        {"pun_vl_preco_venda", "20"},
        {"lista_codigo_de_barras", "7891000100101 / 12345678"},
        {"estoque_total", "115"},
        {"estoque_pdv", "10"},
        {"estoque_padrao", "60"},
        {"quantidade_repor", "-55"},
        {"pro_cd_imagem", ""},
    };
    for (const auto& c : colunas) EXPECT_EQ(cds.FieldByName(c.campo).AsString(), c.texto) << c.campo;
    EXPECT_EQ(cds.FieldByName("quantidade").DataType(), plat::FieldType::ftFloat);
    // In this list a product with no sales and no balances shows 0 in both columns, not an empty
    // value.
    cds.Next();  // 00030: nothing sold, no balance
    EXPECT_EQ(cds.FieldByName("quantidade").AsString(), "0");
    EXPECT_EQ(cds.FieldByName("estoque_total").AsString(), "0");
}

TEST_F(ProdutoPacotesTest, ListaProdutosPricesTheFuelingsProductAtItsUnitPrice) {
    // Fueling 1009 sold GC at 4.999, so that price replaces the usual 5.05. For 1002 the code is
    // still returned but the price stays, since the fueling is of another product. A code given as
    // JSON text instead of a number counts as 0.
    struct Caso {
        const char* parametro;
        std::string abastecimento, preco;
    } casos[] = {
        {R"({"CodigoProduto":"GC","CodigoAbastecimento":1009})", "1009", "4,999"},
        {R"({"CodigoProduto":"GC","CodigoAbastecimento":1002})", "1002", "5,05"},  // another product's fueling
        {R"({"CodigoProduto":"GC","CodigoAbastecimento":"1009"})", "0", "5,05"},   // not a number
        {R"({"CodigoProduto":"GC"})", "0", "5,05"},
    };
    for (const auto& c : casos) {
        testsupport::StatementLog sent(*con);
        const auto pacote_cds = Pacote(dao.ConsultarListaProdutos(c.parametro));
        auto& cds = *pacote_cds;
        ASSERT_EQ(cds.RecordCount(), 1) << c.parametro;
        EXPECT_EQ(cds.FieldByName("codigoabastecimento").AsString(), c.abastecimento) << c.parametro;
        EXPECT_EQ(cds.FieldByName("pun_vl_preco_venda").AsString(), c.preco) << c.parametro;
        // The space after the number belongs to the check: without it, 1009 would also be found
        // inside a longer number such as 10090.
        EXPECT_NE(sent.sent[0].sql.find("a.controle = " + c.abastecimento + " "), std::string::npos)
            << sent.sent[0].sql;
    }
}

TEST_F(ProdutoPacotesTest, GruposHoldingAProductOnTheTouchScreen) {
    testsupport::StatementLog sent(*con);
    const auto pacote_cds = Pacote(dao.ConsultarListaGrupos(""));
    auto& cds = *pacote_cds;
    // LUB has three products on the touch screen, 00010, 00030 and KIT1, but must appear only
    // once.
    ASSERT_EQ(cds.RecordCount(), 1);  // LUB; CONV's product and the fuels are not on the screen
    EXPECT_EQ(cds.FieldByName("gru_ds_referencia").AsString(), "LUB");
    EXPECT_EQ(cds.FieldByName("gru_ds_grupo").AsString(), "LUBRIFICANTES");
    EXPECT_EQ(cds.FieldByName("gru_cd_grupo").AsString(), "50");
    EXPECT_EQ(cds.FieldByName("gru_cd_imagemtouch").AsString(), "5");
    EXPECT_EQ(cds.FieldByName("pgr_cd_imagem").AsString(), "55");
    EXPECT_EQ(cds.FieldByName("psg_cd_produto_sub_grupo_pai").AsString(), "0");
    EXPECT_TRUE(sent.sent[0].params.empty());

    // Taking the group's products off the screen empties the list, which proves that the touch
    // position decides.
    db.Exec("UPDATE produtos SET posicaotouch = 0 WHERE codgru = 'LUB'");
    EXPECT_EQ(Pacote(dao.ConsultarListaGrupos(""))->RecordCount(), 0);
}

TEST_F(ProdutoPacotesTest, SubGruposOfAGroupOrOfASubGroup) {
    // A leading "g" asks for the top sub-groups of a group; a bare number asks for the children of
    // a sub-group. So g50 lists ADITIVOS and OLEOS by name, without SINTETICOS, whose parent is 7,
    // and without VAZIO, whose only product is off the touch screen. "G5'0" is reduced to 50 and
    // read as a sub-group, which has no children.
    struct Caso {
        const char* parametro;
        const char* filtro;
        std::vector<std::string> nomes;
    } casos[] = {
        {"g7", "psg.psg_cd_produto_sub_grupo_pai = 0 and psg.psg_cd_produto_grupo = 7 ", {}},
        {"7", "WHERE psg.psg_cd_produto_sub_grupo_pai = 7 ", {"SINTETICOS"}},
        {"g50", "psg.psg_cd_produto_sub_grupo_pai = 0 and psg.psg_cd_produto_grupo = 50 ", {"ADITIVOS", "OLEOS"}},
        {"G5'0", "WHERE psg.psg_cd_produto_sub_grupo_pai = 50 ", {}},  // only the digits, only a lower-case g
    };
    for (const auto& c : casos) {
        testsupport::StatementLog sent(*con);
        const auto pacote_cds = Pacote(dao.ConsultarListaSubGrupos(c.parametro));
        auto& cds = *pacote_cds;
        EXPECT_EQ(Coluna(cds, "gru_ds_grupo"), c.nomes) << c.parametro;
        ASSERT_EQ(sent.sent.size(), 1u);
        EXPECT_NE(sent.sent[0].sql.find(c.filtro), std::string::npos) << sent.sent[0].sql;
    }
    const auto pacote_cds = Pacote(dao.ConsultarListaSubGrupos("7"));
    auto& cds = *pacote_cds;
    // Sub-groups have no reference, but the column is still delivered, empty and with a size of
    // 10.
    EXPECT_EQ(cds.FieldByName("gru_ds_referencia").AsString(), "");
    EXPECT_EQ(cds.FieldByName("gru_ds_referencia").Size(), 10);
    EXPECT_EQ(cds.FieldByName("gru_cd_grupo").AsString(), "8");
    EXPECT_EQ(cds.FieldByName("pgr_cd_imagem").AsString(), "80");
    EXPECT_EQ(cds.FieldByName("psg_cd_produto_sub_grupo_pai").AsString(), "7");

    testsupport::StatementLog sent(*con);
    // With no digits after the "g" there is no number to search for, so the call raises before
    // sending a statement.
    EXPECT_THROW(dao.ConsultarListaSubGrupos("g"), plat::EConvertError);
    EXPECT_TRUE(sent.sent.empty());
}

TEST_F(ProdutoPacotesTest, PrecosTabelaPrecoFillTheGivenDataset) {
    // GC gets three different prices, so columns mixed up with one another would be noticed. ET is
    // made inactive and must drop out of the list.
    db.Exec(
        "UPDATE produtos SET preco = 5.10, pun_vl_tabela_preco = 5.20, pun_vl_preco_venda_c = 5.30 WHERE codpro = "
        "'GC';"
        "UPDATE produtos SET ativo = 'N' WHERE codpro = 'ET'");
    // The dataset starts with a foreign column and one row, to show that the call replaces both
    // structure and content instead of adding to them.
    plat::MemDataset cds;
    cds.FieldDefs().Add("OUTRO", plat::FieldType::ftInteger);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("OUTRO").SetAsInteger(1);
    cds.Post();

    dao.consultarPrecosTabelaPreco(cds);
    EXPECT_EQ(cds.FindField("OUTRO"), nullptr);
    EXPECT_EQ(Coluna(cds, "codpro"), (std::vector<std::string>{"DS10", "GC"}));
    // Coluna left the dataset at DS10, the first row, so one step leads to GC.
    cds.Next();
    // The "anterior" columns start out equal to the current prices, 5,2 and 5,3. Trailing zeros
    // are dropped, so 5.10 reads "5,1".
    const std::pair<const char*, std::string> colunas[] = {
        {"selecao", "N"},
        {"nompro", "GASOLINA COMUM"},
        {"valvenda", "5,05"},
        {"preco", "5,1"},
        {"app_vl_tabela_preco", "5,2"},
        {"app_vl_tabela_preco_anterior", "5,2"},
        {"app_vl_preco_venda_c", "5,3"},
        {"app_vl_preco_venda_anterior_c", "5,3"},
    };
    for (const auto& [campo, texto] : colunas) EXPECT_EQ(cds.FieldByName(campo).AsString(), texto) << campo;
}
