/*
 * Runs the prepaid-fueling data access object against a real PostgreSQL test database. Each test
 * starts from the same filled object and inserts it where it needs a stored row, then reads,
 * changes or deletes that row and compares the results. The update test also checks the logged SQL
 * word for word, and the last one checks how column types turn into JSON.
 */
#include <gtest/gtest.h>

#include "domain/ucAbastecimentoPrePagoDao.h"
#include "platform/FormatSettings.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"

namespace {

// Keeps the lines that contain the fragment, in their order, so unrelated log lines do not disturb
// a comparison.
std::vector<std::string> Com(const std::vector<std::string>& linhas, const std::string& trecho) {
    std::vector<std::string> out;
    for (const auto& l : linhas)
        if (l.find(trecho) != std::string::npos) out.push_back(l);
    return out;
}

}  // namespace

class AbastecimentoPrePagoDadosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A decimal comma on purpose: the SQL and JSON expected below have a point, so they must
        // not follow this setting.
        plat::FormatSettings().DecimalSeparator = ',';
        // With the sequence set to 900, the next key drawn is 901, the number the tests rely on.
        db.Exec(
            "INSERT INTO abastecimentos (controle, bomba, codpro, total) VALUES (4567, 3, 'GC', 50.50);"
            "SELECT setval('abastecimento_pre_pago_abp_cd_abastecimento_pre_pago_seq', 900)");
        p.abp_cd_abastecimento = 4567;
        p.abp_ds_tipo_pagamento = "SEM_PARAR";
        // The apostrophe breaks the INSERT unless the value is quoted properly.
        p.abp_ds_autorizacao = "A'1";
        p.abp_ds_nsu = "000123";
        p.abp_vl_pagamento = 12.34;
        p.abp_ds_prazo = "011";
        p.abp_bl_desconto = true;
        p.abp_cd_integracao = 3;
        p.abp_ds_placa = "ABC1D23";
        p.abp_cd_km = 12345;
        p.abp_ds_cpf_cnpj = "12345678901";
    }
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // Order matters: the connection needs the database above it, and the object below is built on
    // this connection. Destruction runs the other way round.
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TAbastecimentoPrePagoDao dao{*con, false};
    TAbastecimentoPrePago p;
};

TEST_F(AbastecimentoPrePagoDadosTest, InsertedByIncluirDadosReadsBackEqual) {
    ASSERT_TRUE(dao.IncluirDados(p, true));
    EXPECT_EQ(p.abp_cd_abastecimento_pre_pago, 901);  // from GetKeyGenerateValueDados, written back

    auto lida = dao.ReadDados(4567, "", "TAbastecimentoPrePago.abp_cd_abastecimento");
    EXPECT_EQ(lida->ToJson(), p.ToJson());
    auto porChave = dao.ReadDados(901);
    EXPECT_EQ(porChave->ToJson(), p.ToJson());
    // A missing row gives an object with key 0, not a null pointer.
    auto nenhuma = dao.ReadDados(999);
    EXPECT_EQ(nenhuma->abp_cd_abastecimento_pre_pago, 0);

    const std::string xml = dao.ReadCdsXml(901);
    ASSERT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
    EXPECT_EQ(TAbastecimentoPrePago::create(xml)->ToJson(), p.ToJson());

    EXPECT_TRUE(dao.ExcluirDados(p));
    EXPECT_EQ(dao.ReadDados(901)->abp_cd_abastecimento_pre_pago, 0);
    // The row is already gone, so the second delete affects nothing and reports false.
    EXPECT_FALSE(dao.ExcluirDados(p));
}

TEST_F(AbastecimentoPrePagoDadosTest, AlterarDadosSetsTheListedColumnsAndLogsBothLines) {
    ASSERT_TRUE(dao.IncluirDados(p, true));
    p.abp_ds_nsu = "000987";
    p.abp_vl_pagamento = 50.5;
    p.abp_ds_placa = "ZZZ9Z99";  // not listed: stays as stored
    // The column list is split at ';' and its case does not matter: ABP_VL_PAGAMENTO appears in
    // lower case in the SQL.
    EXPECT_TRUE(dao.AlterarDados(p, "abp_ds_nsu;ABP_VL_PAGAMENTO", "", false, *con));

    const std::string update =
        "UPDATE abastecimento_pre_pago SET  abp_ds_nsu = '000987',abp_vl_pagamento = 50.5 WHERE "
        "abp_cd_abastecimento_pre_pago = 901";
    // The statement is logged twice, first with a prefix, then bare with a trailing blank.
    EXPECT_EQ(Com(log.Messages(), "abastecimento_pre_pago SET"),
              (std::vector<std::string>{"SQL-UPDATE: " + update, update + " "}));

    auto lida = dao.ReadDados(901);
    EXPECT_EQ(lida->abp_ds_nsu, "000987");
    EXPECT_DOUBLE_EQ(lida->abp_vl_pagamento, 50.5);
    EXPECT_EQ(lida->abp_ds_placa, "ABC1D23");

    p.abp_cd_abastecimento_pre_pago = 902;  // no such row
    EXPECT_FALSE(dao.AlterarDados(p, "abp_ds_nsu", "", false, *con));
}

TEST_F(AbastecimentoPrePagoDadosTest, ConsultarSqlJsonConvertsByFieldClass) {
    const std::string json = dao.ConsultarSqlJson(
        "select 7::int4 as i, 4321.750::numeric(12,3) as n, 9::int8 as g, "
        "timestamp '2024-05-01 13:45:10' as t",
        false);
    // int4 and numeric become JSON numbers, with 4321.750 losing its last zero; int8 becomes a
    // quoted text, and the timestamp is written day first.
    EXPECT_EQ(json, R"({"OBJ":[{"i":7,"n":4321.75,"g":"9","t":"01/05/2024 13:45:10"}]})");
}
