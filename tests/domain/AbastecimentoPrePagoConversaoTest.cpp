/*
 * Checks how dataset fields are copied into a TAbastecimentoPrePago and back. One test gives a
 * number property a text it cannot hold, another feeds it a null and several number types, and the
 * last sends an object through a dataset and its XML into a second object. Properties are preset
 * to values the dataset does not contain, so a skipped field can be told from one that was
 * written.
 */
#include <gtest/gtest.h>

#include <string>

#include "domain/ucAbastecimentoPrePago.h"
#include "framework/ucUtilsXE.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"

using plat::FieldType;

namespace {

// One row: abp_cd_abastecimento 12, abp_ds_nsu "000987" and abp_cd_km "x"
// in a field of the given type.
std::unique_ptr<plat::MemDataset> LinhaComKm(FieldType tipoKm) {
    auto ds = std::make_unique<plat::MemDataset>();
    // Upper case here and lower case below: the field must reach its property whatever the case of
    // its name. The bad field sits in the middle, so the tests can see what happens before and
    // after it.
    ds->FieldDefs().Add("ABP_CD_ABASTECIMENTO", FieldType::ftInteger);
    ds->FieldDefs().Add("abp_cd_km", tipoKm, 10);
    ds->FieldDefs().Add("abp_ds_nsu", FieldType::ftString, 10);
    ds->CreateDataSet();
    ds->Append();
    ds->Fields(0).SetAsInteger(12);
    ds->Fields(1).SetAsString("x");
    ds->Fields(2).SetAsString("000987");
    ds->Post();
    return ds;
}

std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::Exception& e) {
        return e.message();
    }
    // Returned as text so that cases expecting no error fit the same comparison. Only
    // plat::Exception is caught; another type escapes and fails the test.
    return "(nothing thrown)";
}

}  // namespace

TEST(AbastecimentoPrePagoConversao, CdsToObjetoMessagesOfAFieldThatCannotBeStored) {
    struct Case {
        FieldType tipo;
        bool obrigatorio;
        std::string erro;
    } cases[] = {
        {FieldType::ftString, true,
         "Erro ao carregar XMLData. Não foi possivel carregar o objeto TAbastecimentoPrePago Erro ao preencher "
         "atributo \"abp_cd_km\".\rValor: x"},
        {FieldType::ftFixedChar, true, "Tipo não suportado - Campo:abp_cd_km Conteudo:x"},
        {FieldType::ftString, false, "(nothing thrown)"},
        {FieldType::ftFixedChar, false, "(nothing thrown)"},
    };
    for (const auto& c : cases) {
        auto ds = LinhaComKm(c.tipo);
        TAbastecimentoPrePago a;
        // A preset that is not in the row: finding 3 afterwards shows that the failed field was
        // left alone, not reset to 0.
        a.abp_cd_km = 3;
        EXPECT_EQ(Erro([&] { UtilsXE::CdsToObjeto(*ds, a, c.obrigatorio); }), c.erro) << plat::FieldTypeName(c.tipo);
        // Fields before the failing one are written; without the flag the
        // failing one is skipped and the rest written.
        EXPECT_EQ(a.abp_cd_abastecimento, 12);
        EXPECT_EQ(a.abp_cd_km, 3);
        // With the flag, the exception at the second field stops the copy before this third one.
        EXPECT_EQ(a.abp_ds_nsu, c.obrigatorio ? "" : "000987");
    }
}

TEST(AbastecimentoPrePagoConversao, CdsToObjetoNullFieldsAndOtherNumberTypes) {
    plat::MemDataset ds;
    ds.FieldDefs().Add("abp_cd_km", FieldType::ftString, 10);  // null: the property's empty value
    ds.FieldDefs().Add("abp_cd_integracao", FieldType::ftLargeint);
    ds.FieldDefs().Add("abp_cd_abastecimento", FieldType::ftSmallint);
    ds.FieldDefs().Add("abp_vl_pagamento", FieldType::ftCurrency);
    ds.CreateDataSet();
    ds.Append();
    ds.Fields(1).SetAsLargeInt(77);
    ds.Fields(2).SetAsInteger(12);
    ds.Fields(3).SetAsFloat(50.5);
    ds.Post();
    TAbastecimentoPrePago a;
    // Preset so that the 0 expected below proves the null was written, not skipped.
    a.abp_cd_km = 3;
    UtilsXE::CdsToObjeto(ds, a, true);
    EXPECT_EQ(a.abp_cd_km, 0);
    EXPECT_EQ(a.abp_cd_integracao, 77);
    EXPECT_EQ(a.abp_cd_abastecimento, 12);
    EXPECT_EQ(a.abp_vl_pagamento, 50.5);
}

TEST(AbastecimentoPrePagoConversao, ObjetoToCdsAndBackThroughThePacket) {
    TAbastecimentoPrePago a;
    a.abp_cd_abastecimento_pre_pago = 901;
    a.abp_cd_abastecimento = 4567;
    a.abp_ds_nsu = "000987";
    a.abp_vl_pagamento = 50.5;
    a.abp_bl_desconto = true;
    a.abp_ds_placa = "ABC1D23";
    a.abp_cd_km = -5;
    plat::MemDataset ds;
    UtilsXE::ObjetoToCds(ds, a, false, false);
    // An assertion that stops the test, because the lines below read fields by position and name.
    ASSERT_EQ(ds.FieldCount(), 12);
    EXPECT_EQ(ds.Fields(0).FieldName(), "ABP_CD_ABASTECIMENTO_PRE_PAGO");
    EXPECT_EQ(ds.FieldByName("ABP_DS_NSU").Size(), 250);
    EXPECT_EQ(ds.FieldByName("ABP_VL_PAGAMENTO").DataType(), FieldType::ftFloat);
    EXPECT_EQ(ds.FieldByName("ABP_BL_DESCONTO").DataType(), FieldType::ftBoolean);
    EXPECT_EQ(ds.RecordCount(), 1);

    TAbastecimentoPrePago b;
    UtilsXE::CdsXmlToObjeto(b, ds.XMLData());
    // Comparing the JSON texts covers the properties in one step, and a difference shows up in the
    // failure message.
    EXPECT_EQ(UtilsXE::ObjetoToJson(b, false), UtilsXE::ObjetoToJson(a, false));

    // pbEditar writes into the current row; the structure is not rebuilt.
    a.abp_ds_nsu = "1";
    UtilsXE::ObjetoToCds(ds, a, false, true);
    // Still one record: the edit replaced the row's values and appended nothing.
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("ABP_DS_NSU").AsString(), "1");
}
