/*
 * Exercises a product entity first in memory and then through its DAO. The in-memory tests call
 * setters and rule methods on fresh TProduto objects, read back what they made of the input, and
 * pin the table mapping by count and position. The fixture tests use a PostgreSQL test database:
 * one inserts a row by hand and reads it through the DAO, so the same setters are seen at work
 * during a load, and the other compares the SQL text and bound values that reach the connection.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/ucProdutoDao.h"
#include "domain/ucRegistroEntidades.h"
#include "platform/TextCodec.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

namespace {

std::string Repetir(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

// The setters run when a value is stored and when a row is loaded; the
// entity's rules read what they stored.
TEST(ProdutoEntidade, SettersAndRules) {
    // Each case hands its result back as text, so lengths, flags and replaced values share one
    // comparison. Where one call changes two fields, the lambda joins them with a slash, as in
    // COMBUSTIVEL/S.
    struct Caso {
        const char* nome;
        std::function<std::string(TProduto&)> fazer;
        std::string esperado;
    } casos[] = {
        {"6-character reference loses its first",
         [](TProduto& p) {
             p.set_pro_ds_referencia("123456");
             return p.get_pro_ds_referencia();
         },
         "23456"},
        {"6 characters, 7 bytes",
         [](TProduto& p) {
             // C3 87 is one character, so the limit is counted in characters and the first one
             // goes whole, leaving 12345. The literal is split because a hex escape takes in every
             // hex digit that follows it and would swallow the 12345.
             p.set_pro_ds_referencia(
                 "\xC3\x87"
                 "12345");
             return p.get_pro_ds_referencia();
         },
         "12345"},
        {"5 characters whole",
         [](TProduto& p) {
             p.set_pro_ds_referencia("12345");
             return p.get_pro_ds_referencia();
         },
         "12345"},
        {"7 characters whole",
         [](TProduto& p) {
             p.set_pro_ds_referencia("1234567");
             return p.get_pro_ds_referencia();
         },
         "1234567"},
        {"name cut after a two-byte 35th character",
         [](TProduto& p) {
             // 34 letters and a two-byte character are 35 characters in 36 bytes, so only the B,
             // the 36th character, is dropped. A cut at 35 bytes would split the two-byte
             // character.
             p.set_pro_ds_produto(Repetir("A", 34) + "\xC3\x87" + "B");
             return p.get_pro_ds_produto();
         },
         Repetir("A", 34) + "\xC3\x87"},
        {"short description cut to 20",
         [](TProduto& p) {
             p.set_pro_ds_resumido(Repetir("\xC3\xA9", 21));
             return p.get_pro_ds_resumido();
         },
         Repetir("\xC3\xA9", 20)},
        {"C is a fuel",
         [](TProduto& p) {
             p.set_pro_fl_tipo("C");
             return p.get_pro_fl_tipo() + "/" + p.pro_fl_possui_lmc;
         },
         "COMBUSTIVEL/S"},
        {"K is a kit",
         [](TProduto& p) {
             p.set_pro_fl_tipo("K");
             return p.get_pro_fl_tipo() + "/" + p.pro_fl_possui_lmc;
         },
         "KIT/N"},
        {"X stays",
         [](TProduto& p) {
             // Starting from S shows that the setter puts the flag back to N for a type that is
             // not a fuel, instead of leaving the old value.
             p.pro_fl_possui_lmc = "S";
             p.set_pro_fl_tipo("X");
             return p.get_pro_fl_tipo() + "/" + p.pro_fl_possui_lmc;
         },
         "X/N"},
        {"discount 0",
         [](TProduto& p) {
             p.set_pds_vl_pr_desconto(0);
             return p.pro_fl_desconto;
         },
         "N"},
        {"discount 0.01",
         [](TProduto& p) {
             p.set_pds_vl_pr_desconto(0.01);
             return p.pro_fl_desconto;
         },
         "S"},
        {"LMC code",
         [](TProduto& p) {
             p.set_pro_cd_produto_lmc(42);
             return p.pro_ds_cod_lmc;
         },
         "42"},
        {"7-character bar code",
         [](TProduto& p) {
             // The outer blanks do not count: nine characters are stored, seven remain, and that
             // is one too few for the code to be given back.
             p.pro_ds_codigo_barra = " 1234567 ";
             return p.getCodigoBarras();
         },
         "SEM GTIN"},
        {"8-character bar code",
         [](TProduto& p) {
             p.pro_ds_codigo_barra = " 12345678 ";
             return p.getCodigoBarras();
         },
         "12345678"},
    };
    for (const auto& c : casos) {
        // A new product per case, so no flag set by one case reaches the next.
        TProduto p;
        const std::string obtido = c.fazer(p);
        EXPECT_EQ(obtido, c.esperado) << c.nome;
        // Catches a cut that lands inside a multi-byte character.
        EXPECT_TRUE(plat::IsValidUtf8(obtido)) << c.nome;
    }
    TProduto nome;
    nome.set_pro_ds_produto(Repetir("A", 34) + "\xC3\x87" + "B");
    EXPECT_EQ(plat::Utf8Length(nome.get_pro_ds_produto()), 35u);
}

TEST(ProdutoEntidade, StockBlockAndRegistration) {
    TProduto p;
    p.pun_fl_vende_estoque_negativo = "N";
    p.pti_ds_cst_saida = "000";
    EXPECT_TRUE(p.BloqueiaEstoqueNegativo());
    // Only the CST changes here, so the answer turns on it alone: 000 blocks, 090 does not.
    p.pti_ds_cst_saida = "090";
    EXPECT_FALSE(p.BloqueiaEstoqueNegativo());
    // Restores the CST that blocked before, leaving the group as the one reason for the different
    // answer below.
    p.pti_ds_cst_saida = "000";
    p.pro_ds_grupo = "001";  // a fuel never blocks, whatever its flags
    EXPECT_TRUE(p.GetGrupoCombustivel());
    EXPECT_FALSE(p.BloqueiaEstoqueNegativo());
    EXPECT_TRUE(p.GetPropValue("GrupoCombustivel").AsBoolean());

    TProduto c;
    c.pti_ds_cst_saida = "000";
    // With CST 000 a zero rate is refused when the argument is false and accepted when it is true;
    // a rate of 18 passes even with false.
    c.pti_vl_pr_icms_saida = 0;
    c.pun_vl_preco_venda = 5.05;
    c.set_pro_ds_produto("GASOLINA");
    EXPECT_FALSE(c.VerificaCadastroCorretoProduto(false));
    EXPECT_TRUE(c.VerificaCadastroCorretoProduto(true));
    c.pti_vl_pr_icms_saida = 18;
    EXPECT_TRUE(c.VerificaCadastroCorretoProduto(false));
    c.pti_ds_cst_saida = "010";  // not a known ICMS situation
    EXPECT_FALSE(c.VerificaCadastroCorretoProduto(true));
    c.pti_ds_cst_saida = "060";
    // A name made only of blanks is not enough for a valid registration.
    c.set_pro_ds_produto("  ");
    EXPECT_FALSE(c.VerificaCadastroCorretoProduto(true));
}

TEST(ProdutoEntidade, MappingShape) {
    RegistrarEntidades();
    const TMapaEntidade& m = MapaDe<TProduto>();
    EXPECT_EQ(m.NomeTabela(), "produtos");
    EXPECT_EQ(m.NomeChave(), "idq");
    EXPECT_EQ(m.NomeReferencia(), "codpro");
    EXPECT_EQ(m.GeneratedQuery(), "");
    // Sizes and indexes are pinned, so a property or column that is added, removed or moved must
    // be matched here.
    EXPECT_EQ(m.Propriedades.size(), 124u);
    EXPECT_EQ(m.Colunas.size(), 119u);
    EXPECT_EQ(m.Propriedades[1].Nome, "pro_ds_referencia");
    EXPECT_EQ(m.Colunas[1].Nome, "codpro");
    EXPECT_EQ(m.Colunas[43].Nome, "pro_ds_referencia");  // the crossing pair
    // Column codpro loads pro_ds_referencia, while the column called pro_ds_referencia loads
    // pro_ds_referencia_web. Pairing them by equal names would put each value in the wrong
    // property.
    EXPECT_EQ(m.PropriedadeDe(m.Colunas[43]).Nome, "pro_ds_referencia_web");
    EXPECT_EQ(m.Propriedades[45].Nome, "PRO_DS_MD5");
    EXPECT_EQ(m.Propriedades.back().Nome, "CodigoAbastecimento");
    EXPECT_NE(TRegistroClasses::Localizar("ucProduto.TProduto"), nullptr);
}

class ProdutoDaoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // Members are built in declaration order and destroyed in reverse: the connection needs db,
    // and the DAO needs the connection.
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TProdutoDao dao{*con};
};

// A row written with a legacy letter loads spelled out; the setters run on load.
TEST_F(ProdutoDaoTest, LegacyRowLoadsThroughTheSetters) {
    // The stored flags contradict the rest of the row on purpose: desconto is N beside a discount
    // of 1.5, and possui_lmc is N beside type C. Both must load as S, so the derived values win
    // over the stored ones.
    db.Exec(
        "INSERT INTO produtos (idq, codpro, nompro, tpprod, perdesconto, desconto, possui_lmc, pro_ds_referencia) "
        "VALUES (42, '00042', 'OLEO 2T', 'C', 1.5, 'N', 'N', 'WEB-42')");
    auto p = dao.ReadIDQ(42);
    EXPECT_EQ(p->pro_cd_produto, 42);
    EXPECT_EQ(p->get_pro_fl_tipo(), "COMBUSTIVEL");
    EXPECT_EQ(p->pro_fl_possui_lmc, "S");
    EXPECT_EQ(p->pro_fl_desconto, "S");
    EXPECT_EQ(p->get_pro_ds_referencia(), "00042");
    EXPECT_EQ(p->pro_ds_referencia_web, "WEB-42");
    // An id without a row still gives an object, recognised by its zero key.
    EXPECT_EQ(dao.ReadIDQ(4242)->pro_cd_produto, 0);
}

TEST_F(ProdutoDaoTest, StatementsAsSent) {
    struct Caso {
        // The first two statements carry their value in the SQL text and bind nothing; the last
        // two bind theirs, so 78'9 travels with its quote untouched.
        std::function<void()> chamar;
        std::string sql;
        std::vector<std::optional<std::string>> valores;
    } casos[] = {
        {[&] { dao.ReadIDQ(42); }, " SELECT *  FROM produtos   WHERE produtos.idq  =  42 ", {}},
        {[&] { dao.ReadListaPorTipo("KIT"); },
         "SELECT * FROM produtos   WHERE produtos.tpprod  ='KIT'  AND produtos.ativo  = 'S' ",
         {}},
        {[&] { dao.atualizarPrecoProduto(5.05, "00010"); },
         "update produtos set valvenda = $1 where codpro = $2",
         {"5.05", "00010"}},
        {[&] { dao.GetCodigoBarraToCodigoProduto("78'9"); },
         "select c.codproduto from produto_cbarra c where c.cbarra = $1",
         {"78'9"}},
    };
    for (const auto& c : casos) {
        // A new capture per case, so the count of one covers that call alone.
        testsupport::StatementLog sent(*con);
        c.chamar();
        ASSERT_EQ(sent.sent.size(), 1u) << c.sql;
        EXPECT_EQ(sent.sent[0].sql, c.sql);
        EXPECT_EQ(sent.sent[0].params, c.valores) << c.sql;
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});
}
