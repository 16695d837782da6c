/*
 * Tests four small entities: vehicle price records, tax rates, delivery addresses and a token kept
 * in memory. The first three go through their DAOs to a real database, and the results are checked
 * with a separate query, so an error shared by the writing and the reading code still shows. Where
 * the SQL itself matters, a statement log is opened just before the call and records what is sent.
 * The token test has no DAO and checks the log lines its getter writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/ucFipeDao.h"
#include "domain/ucIBPTDao.h"
#include "domain/ucToken.h"
#include "domain/ucVendaEnderecoDao.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"

// The temporary root, the log capture and the database are built anew for each test, in the order
// of declaration; the connection comes last because it is opened from the database.
class EntidadesMenoresTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    std::unique_ptr<plat::PgConnection> con = db.Connect();

    // Every field of the first row, as the server's text ("<null>" for null), joined by "|".
    std::string Linha(const std::string& sql) const {
        // Uses its own query on the test's connection, which lets a test check a stored row
        // without the DAO it is testing.
        plat::PgQuery q(*con);
        q.Open(sql);
        std::string out;
        for (int c = 0; c < q.FieldCount(); ++c)
            out += (c ? "|" : "") + (q.Fields(c).IsNull() ? std::string("<null>") : q.Fields(c).RawText());
        return out;
    }
};

TEST_F(EntidadesMenoresTest, FipeKeyFromItsSequenceAndLookupByAPlateWithAQuote) {
    // The sequence counts 41 as already used, so the next key it gives is 42.
    db.Exec("SELECT setval('fipe_fip_cd_fipe_seq', 41)");
    TFipeDao dao(*con);
    TFipe f;
    f.fip_ds_placa = "AB'C1D23";
    f.fip_ds_modelo = "GOL 1.0";
    f.fip_js_dados = "{\"ano\":2014}";
    ASSERT_TRUE(dao.incluir(f));
    // The insert writes the new key back into the object it was given, which held no key before.
    EXPECT_EQ(f.fip_cd_fipe, 42);
    EXPECT_EQ(Linha("select fip_cd_fipe, fip_ds_placa, fip_js_dados from fipe"), "42|AB'C1D23|{\"ano\":2014}");

    // Opened after the insert, so that the lookup's statement is the first it holds.
    testsupport::StatementLog sent(*con);
    auto lida = dao.consultarPorPlaca("AB'C1D23");
    // The quote in the plate is doubled inside the literal, and the blanks at both ends belong to
    // the text compared.
    EXPECT_EQ(sent.Texts(), std::vector<std::string>{" SELECT * FROM fipe  WHERE fip_ds_placa = 'AB''C1D23' "});
    EXPECT_EQ(lida->fip_cd_fipe, 42);
    EXPECT_EQ(lida->fip_ds_modelo, "GOL 1.0");
    auto nenhuma = dao.consultarPorPlaca("ZZZ0Z00");
    // An unknown plate gives an empty entity and never a null pointer; the zero key is what tells
    // that nothing was found.
    ASSERT_NE(nenhuma, nullptr);
    EXPECT_EQ(nenhuma->fip_cd_fipe, 0);
    EXPECT_EQ(nenhuma->fip_ds_placa, "");
}

// The third argument of AlterarDados for a column list limits what is updated. A list that matches
// no column would leave an update with nothing to set, and that must be refused before it reaches
// the server.
TEST_F(EntidadesMenoresTest, FipeUpdateWithNoColumnLeftSendsNothing) {
    db.Exec("INSERT INTO fipe (fip_cd_fipe, fip_ds_placa, fip_ds_modelo) VALUES (7, 'ABC1D23', 'GOL 1.0')");
    TFipe f;
    f.fip_cd_fipe = 7;
    f.fip_ds_placa = "XYZ9K87";
    f.fip_ds_modelo = "UP 1.0";
    TFipeDao dao(*con);
    testsupport::StatementLog sent(*con);
    // The count of log lines before the call, to show below that the refusal adds none.
    const size_t linhas = log.Messages().size();
    try {
        dao.AlterarDados(f, "fip_ds_cor", "", false, *con);  // a list naming no column of fipe
        // Reached only if the call returns, which would mean that the empty update was accepted.
        ADD_FAILURE();
    } catch (const plat::EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Alteracao sem colunas a alterar na tabela fipe recusada");
    }
    EXPECT_TRUE(sent.sent.empty());
    EXPECT_EQ(log.Messages().size(), linhas);
    // A list naming a column sets that one only.
    EXPECT_TRUE(dao.AlterarDados(f, "fip_ds_modelo", "", false, *con));
    // The plate differs between object and row, XYZ9K87 against ABC1D23, so the row keeping its
    // own plate proves that the unlisted column was left out.
    EXPECT_EQ(Linha("select fip_ds_placa, fip_ds_modelo from fipe where fip_cd_fipe = 7"), "ABC1D23|UP 1.0");
}

// The property names differ from the column names, ibpt_ds_ncm being stored in ncm, so the row is
// read with plain SQL first and through the DAO afterwards.
TEST_F(EntidadesMenoresTest, IbptInsertWritesTheNcmFromItsProperty) {
    TIBPTDao dao(*con);
    TIBPT t;
    t.ibpt_ds_ncm = "27101259";
    t.ibpt_vl_pr_nacional = 13.45;
    t.ibpt_vl_pr_importacao = 16.1;
    t.ibpt_vl_pr_estadual = 18;
    t.ibpt_vl_pr_municipal = 0;
    ASSERT_TRUE(dao.incluir(t));
    // The server's text shows the four decimals of the columns. The municipal rate of 0 is stored
    // as a number and not as null.
    EXPECT_EQ(Linha("select ncm, aliqnac, aliqimp, aliqestadual, aliqmunicipal from ibpt"),
              "27101259|13.4500|16.1000|18.0000|0.0000");
    // The NCM text itself is the key of this read.
    auto lida = dao.Read("27101259");
    EXPECT_DOUBLE_EQ(lida->ibpt_vl_pr_nacional, 13.45);
    EXPECT_DOUBLE_EQ(lida->ibpt_vl_pr_estadual, 18);
}

TEST_F(EntidadesMenoresTest, DeliveryAddressReadLoadsItsNineteenColumnsOnly) {
    // Without a column list, the values must follow the order of the table's columns. A column
    // added or moved in the table means changing this row as well.
    db.Exec(
        "INSERT INTO pedido_endereco VALUES ('00000042', '80000-000', 'Centro', 4106902, 'Curitiba', 'PR', "
        "'Rua das Bombas', '100', 'fundos', '123.456.789-09', 'Maria', 'ISENTO', 'RUA', 'S', '(41) 3333-4444', "
        "'(41) 99999-8888', 'maria@example.com', 'Joao', 7)");
    TVendaEnderecoDao dao(*con);
    auto e = dao.Read("00000042");
    // The last two properties have no column and must stay empty; the brackets make an empty one
    // visible in a failure message. Numbers are turned into text so that one list comparison
    // covers the whole entity.
    const std::vector<std::string> lidos = {e->pee_ds_pedido,
                                            e->pee_ds_cep,
                                            e->pee_ds_bairro,
                                            std::to_string(e->pee_cd_cidade),
                                            e->pee_ds_cidade,
                                            e->pee_ds_uf,
                                            e->pee_ds_endereco,
                                            e->pee_ds_numero,
                                            e->pee_ds_complemento,
                                            e->pee_ds_cnpj_cpf,
                                            e->pee_ds_cliente_nome,
                                            e->pee_ds_inscricao_estadual,
                                            e->pee_ds_tipo_logradouro,
                                            e->pee_fl_cadastrar_cliente,
                                            e->pee_ds_telefone,
                                            e->pee_ds_celular,
                                            e->pee_ds_email,
                                            e->pee_ds_contato,
                                            std::to_string(e->pee_cd_grupo_cliente),
                                            "[" + e->pee_ds_razaosocial + "]",
                                            "[" + e->pee_ds_tipologradouro + "]"};
    EXPECT_EQ(lidos, (std::vector<std::string>{"00000042",
                                               "80000-000",
                                               "Centro",
                                               "4106902",
                                               "Curitiba",
                                               "PR",
                                               "Rua das Bombas",
                                               "100",
                                               "fundos",
                                               "123.456.789-09",
                                               "Maria",
                                               "ISENTO",
                                               "RUA",
                                               "S",
                                               "(41) 3333-4444",
                                               "(41) 99999-8888",
                                               "maria@example.com",
                                               "Joao",
                                               "7",
                                               "[]",
                                               "[]"}));
}

TEST_F(EntidadesMenoresTest, TokenCashRegisterIdqIsLoggedWhenRead) {
    TToken novo;
    // This read writes to the log as well, which is why the count of lines is taken only later.
    EXPECT_EQ(novo.TOK_CD_IDQ_CAIXA(), 0);
    TToken t;
    t.SetTOK_CD_IDQ_CAIXA(7);
    // Taken after the setter and just before the read, so the slice compared below holds the
    // getter's lines alone.
    const std::size_t antes = log.Messages().size();
    EXPECT_EQ(t.TOK_CD_IDQ_CAIXA(), 7);
    const auto m = log.Messages();
    // The getter logs a line on entry, one with the result and one on leaving, in that order.
    EXPECT_EQ(std::vector<std::string>(m.begin() + antes, m.end()),
              (std::vector<std::string>{"GetTOK_CD_IDQ_CAIXA_173", "Result:7", "GetTOK_CD_IDQ_CAIXA_181"}));
    // Held in memory only: no table, no column.
    EXPECT_EQ(t.Mapa().NomeTabela(), "");
    EXPECT_TRUE(t.Mapa().Colunas.empty());
    // The properties are still described, although none of them leads to a column.
    EXPECT_EQ(t.Mapa().Propriedades.size(), 18u);
}
