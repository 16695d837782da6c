/*
 * Checks the sale entity first in memory and then against a PostgreSQL test database. The
 * in-memory tests pin its totals, its choice of price customer, its JSON table list, a setter that
 * logs, and the property-to-column map. The database test relies on that map: it inserts a sale
 * through the DAO, looks at the raw columns with SQL, then reads the sale back to show that values
 * outside the map stay at their defaults.
 */
#include <gtest/gtest.h>

#include "domain/ucVendaDao.h"
#include "platform/Exceptions.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

TEST(Venda, Totals) {
    struct Caso {
        double acrescimoDigitado, acrescimoSistema, descontoDigitado, descontoFidelidade, descontoTef, precoVenda;
        // In the first row the applied value is 5 - 3 - 1 - 0.5 = 0.5 and the net total 100 + 0.5.
        // The loyalty and TEF discounts count there but not in the final discount, which stays at
        // 3.
        double acrescimoFinal, descontoFinal, aplicado, liquido;
    } casos[] = {
        {5, 2, 3, 1, 0.5, 100, 7, 3, 0.5, 100.5},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 4, 10, 0, 0, 50, 4, 10, -10, 40},  // the system's surcharge stays out of the net total
        {1.1, 0, 0, 2.2, 0, 10, 1.1, 0, 1.1 - 2.2, (1.1 - 2.2) + 10},
    };
    for (const auto& c : casos) {
        TVenda v;
        v.AcrescimoDigitado = c.acrescimoDigitado;
        v.AcrescimoSistema = c.acrescimoSistema;
        v.DescontoDigitado = c.descontoDigitado;
        v.ven_vl_desconto_fidelidade = c.descontoFidelidade;
        v.ValorDescontoTEF = c.descontoTef;
        v.TotalPrecoVenda = c.precoVenda;
        v.DescontoFidelidade = 99;  // takes no part
        v.ValorDescontoCupom = 99;  // takes no part
        EXPECT_DOUBLE_EQ(v.AcrescimoFinal(), c.acrescimoFinal);
        EXPECT_DOUBLE_EQ(v.DescontoFinal(), c.descontoFinal);
        EXPECT_DOUBLE_EQ(v.AcrescimoDescontoAplicado(), c.aplicado);
        EXPECT_DOUBLE_EQ(v.TotalLiquido(), c.liquido);
    }
}

TEST(Venda, ClientePreco) {
    struct Caso {
        // An empty or all-blank value falls back to the sale's own customer; anything else comes
        // back exactly as stored, with its outer spaces.
        const char* clientePreco;
        const char* resultado;
    } casos[] = {{"", "000002"}, {"   ", "000002"}, {" 000009 ", " 000009 "}, {"000009", "000009"}};
    for (const auto& c : casos) {
        TVenda v;
        v.cli_ds_referencia = "000002";
        v.ven_ds_cliente_preco = c.clientePreco;
        EXPECT_EQ(v.getClientePreco(), c.resultado) << "'" << c.clientePreco << "'";
    }
}

TEST(Venda, SetMesaAppendsToTheJsonArray) {
    TVenda v;
    v.setMesa(12);
    EXPECT_EQ(v.ven_js_mesas, "[12]");
    v.setMesa(15);
    EXPECT_EQ(v.ven_js_mesas, "[12,15]");
    v.setMesa(15);
    EXPECT_EQ(v.ven_js_mesas, "[12,15,15]");

    // An object, a bare number, plain text, a truncated array, and a JSON string that merely looks
    // like an array: none of them can be appended to.
    const char* invalidos[] = {"{\"mesa\":1}", "12", "nao e json", "[1,", "\"[1]\""};
    for (const char* texto : invalidos) {
        TVenda w;
        w.ven_js_mesas = texto;
        EXPECT_THROW(w.setMesa(3), plat::Exception) << texto;
        // A rejected append must leave the stored text as it was.
        EXPECT_EQ(w.ven_js_mesas, texto);
    }
}

TEST(Venda, OperadorSetterLogs) {
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    TVenda v;
    v.SetOperadorVendaAtual("JOAO");
    // Setting the property by name has to go through the same setter, or the second log line would
    // be missing.
    v.SetPropValue("OperadorVendaAtual", TValor(std::string("MARIA")));
    EXPECT_EQ(v.OperadorVendaAtual(), "MARIA");
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"setOperador VendaJOAO", "setOperador VendaMARIA"}));
}

TEST(Venda, Mapping) {
    const TMapaEntidade& m = MapaDe<TVenda>();
    // Adding or removing a mapped property changes these counts. With 202 properties and 117
    // columns, at least 85 properties have no column.
    EXPECT_EQ(m.Propriedades.size(), 202u);
    EXPECT_EQ(m.Colunas.size(), 117u);
    EXPECT_EQ(m.NomeTabela(), "pedido");
    EXPECT_EQ(m.NomeChave(), "codi");
    EXPECT_EQ(m.GeneratedQuery(), "");
    struct Caso {
        const char* propriedade;
        const char* coluna;
    } casos[] = {
        {"ven_ds_referencia", "codi"},
        {"ven_vl_venda", "valortotal"},
        {"ven_tm_venda", "hsmov"},
        {"ven_fl_cancelada", "situ"},
        {"ven_ds_prazo", "formapg"},
        {"ven_cd_id_PontoCash", "ven_cd_id_pontocash"},
        {"vmp_ds_id_transacao_cancelada", "vmp_ds_id_transacao_cancelada"},
        {"ven_cd_id_venda_charrua", "ven_cd_id_venda_charrua"},
    };
    for (const auto& c : casos) {
        // Without this flag, a property absent from the columns would pass unnoticed, because the
        // inner check would not run.
        bool achou = false;
        for (const TColuna& col : m.Colunas)
            if (m.PropriedadeDe(col).Nome == c.propriedade) {
                EXPECT_EQ(col.Nome, c.coluna);
                achou = true;
            }
        EXPECT_TRUE(achou) << c.propriedade;
    }
    // Checked in both directions: the outgoing note column must be a foreign key and no other
    // column may be one. The insert test shows the effect, a zero stored as NULL.
    for (const TColuna& col : m.Colunas) EXPECT_EQ(col.ForeignKey, col.Nome == "ven_cd_nota_saida") << col.Nome;
}

class VendaDaoTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // Declaration order matters here: the connection comes from db and the DAO is built on the
    // connection. Destruction runs in reverse, so the connection goes before db.
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TVendaDao dao{*con, false};

    // Returns the first column of the first row as raw text, with SQL NULL spelled out so that it
    // differs from an empty string.
    std::string Valor(const std::string& sql) {
        plat::PgQuery q(*con);
        q.Open(sql);
        return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).RawText();
    }
};

TEST_F(VendaDaoTest, InsertAndReadFillOnlyTheMappedProperties) {
    TVenda v;
    v.ven_ds_referencia = "000123";
    v.ven_vl_venda = 150.75;
    v.ven_fl_cancelada = "N";
    v.cli_ds_referencia = "000002";
    v.vmp_ds_id_transacao = "T-1";
    v.vmp_ds_id_transacao_cancelada = "T-CANCEL";
    v.ven_cd_id_venda_charrua = "CHARRUA-9";
    v.ven_cd_caixa = 4;
    v.ven_bl_gerar_cashback = true;
    v.ven_vl_pontos_premmia = 1.5;
    v.ven_ts_venda = plat::EncodeDateTime({2024, 5, 1, 13, 45, 10, 0});
    v.ven_dt_movimento = plat::EncodeDateTime({2024, 5, 1, 0, 0, 0, 0});
    // 1899-12-30 is day zero of this date format, so the value carries a time of day alone.
    v.ven_tm_venda = plat::EncodeDateTime({1899, 12, 30, 13, 45, 10, 0});
    v.TotalPrecoVenda = 99;  // working value: never written
    ASSERT_TRUE(dao.incluir(v));

    EXPECT_EQ(Valor("select vmp_ds_id_transacao_cancelada from pedido where codi = '000123'"), "T-CANCEL");
    EXPECT_EQ(Valor("select ven_cd_id_venda_charrua from pedido where codi = '000123'"), "CHARRUA-9");
    EXPECT_EQ(Valor("select vmp_ds_id_transacao from pedido where codi = '000123'"), "T-1");
    EXPECT_EQ(Valor("select ven_cd_nota_saida from pedido where codi = '000123'"), "NULL");  // zero foreign key
    EXPECT_EQ(Valor("select ven_cd_registro from pedido where codi = '000123'"), "0");       // zero stays zero
    // concat_ws skips NULLs, so a column left unset would shorten the joined text and fail the
    // comparison.
    EXPECT_EQ(Valor("select concat_ws('|', valortotal, situ, clie, dtem, hsmov, ven_ts_venda) from pedido"),
              "150.75|N|000002|2024-05-01|13:45:10|2024-05-01 13:45:10");

    db.Exec("UPDATE pedido SET ven_js_mesas = '[1]' WHERE codi = '000123'");
    log.Messages();
    auto lida = dao.Read("000123");
    EXPECT_EQ(lida->ven_ds_referencia, "000123");
    EXPECT_DOUBLE_EQ(lida->ven_vl_venda, 150.75);
    EXPECT_EQ(lida->ven_cd_caixa, 4);
    EXPECT_TRUE(lida->ven_bl_gerar_cashback);
    EXPECT_DOUBLE_EQ(lida->ven_vl_pontos_premmia, 1.5);
    EXPECT_EQ(lida->ven_js_mesas, "[1]");
    EXPECT_DOUBLE_EQ(lida->ven_ts_venda, v.ven_ts_venda);
    EXPECT_DOUBLE_EQ(lida->TotalPrecoVenda, 0);
    EXPECT_EQ(lida->OperadorVendaAtual(), "");
    EXPECT_EQ(lida->ven_cd_venda, 0);  // a working value, even though pedido has such a column
    // A stored 5 makes the check conclusive: the zero read before could also have come from the
    // column.
    db.Exec("UPDATE pedido SET ven_cd_venda = 5");
    EXPECT_EQ(dao.Read("000123")->ven_cd_venda, 0);
}
