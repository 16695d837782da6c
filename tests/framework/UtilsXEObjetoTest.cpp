/*
 * Converts entities to JSON and back, and into dataset columns, and compares the result with
 * literal text or field values. TJson uses the property names as written and ISO 8601 dates, while
 * the UtilsXE calls write upper-case names and can wrap the result in "OBJ". Reading fills an
 * object the caller passes or creates one for each array element. Some expectations depend on
 * process-wide settings, so a test sets the time zone or the decimal separator before converting.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "TestEntities.h"
#include "framework/ucJsonMarshal.h"
#include "framework/ucUtilsXE.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/MemDataset.h"
#include "support/TestSupport.h"

namespace {

// The marshal text without "Hora", which the test below leaves unset: a bare
// time is dated 1899, when the zone's offset had seconds that the ISO text
// leaves out, so it would come back 28 seconds early from a round trip.
std::string SemHora(std::string texto) {
    const std::string chave = R"(,"Hora":")";
    const auto i = texto.find(chave);
    // The key text includes the comma before it and the opening quote of the value, so the search
    // for the next quote finds the end of the value. The member goes with its comma:
    // ,"Dia":"x","Hora":"y","Bytes" becomes ,"Dia":"x","Bytes". Text without the member is
    // returned unchanged.
    if (i != std::string::npos) texto.erase(i, texto.find('"', i + chave.size()) + 1 - i);
    return texto;
}

}  // namespace

TEST(TJson, PropertyNamesAsKeysDatesInIso8601) {
    testsupport::ZonaHoraria zona("America/Sao_Paulo");  // for the ISO 8601 offsets
    TTesteJson m;
    m.Inteiro = -5;
    // Beyond 32 bits, so a narrowed value would show in the text.
    m.Grande = 9000000000;
    m.Texto = "a\"b";
    m.Real = 2.5;
    m.Ativo = true;
    m.Momento = plat::EncodeDateTime({2024, 5, 1, 13, 45, 10});
    m.Dia = plat::EncodeDateTime({2024, 5, 2});
    m.Bytes = {0, 255};
    const std::string texto = TJson::ObjectToJsonString(m);
    EXPECT_EQ(SemHora(texto),
              R"({"Inteiro":-5,"Grande":9000000000,"Texto":"a\"b","Real":2.5,"Ativo":true,)"
              R"("Momento":"2024-05-01T13:45:10.000-03:00","Dia":"2024-05-02T00:00:00.000-03:00","Bytes":[0,255]})");

    TTesteJson lido;
    TJson::JsonToObject(lido, texto);
    // Comparing the text written again checks all the other properties at once, including any left
    // unset.
    EXPECT_EQ(SemHora(TJson::ObjectToJsonString(lido)), SemHora(texto));

    // Names ignoring case, unknown names skipped, null leaves the property,
    // numbers in text and dates from another zone.
    TTesteJson b;
    b.Texto = "fica";
    TJson::JsonToObject(b, R"({"inteiro":"12","TEXTO":null,"outro":1,"MOMENTO":"2024-05-01T16:45:10Z","real":3})");
    EXPECT_EQ(b.Inteiro, 12);
    EXPECT_EQ(b.Texto, "fica");
    EXPECT_EQ(b.Real, 3);
    // 16:45:10Z is 13:45:10 in the zone set above, three hours behind UTC.
    EXPECT_EQ(b.Momento, plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}));

    // In order: text that is no number, a value above 2147483647, a number for a boolean, a date
    // not in ISO form, a byte above 255, an array where an object is needed, and cut-off text.
    // They share one exception type, so a caller needs a single catch.
    for (const char* ruim : {R"({"Inteiro":"x"})", R"({"Inteiro":3000000000})", R"({"Ativo":1})",
                             R"({"Momento":"01/05/2024"})", R"({"Bytes":[256]})", "[1]", "{"})
        EXPECT_THROW(TJson::JsonToObject(b, std::string(ruim)), plat::EConvertError) << ruim;

    auto criado = TJSONUnMarshal::CreateObject<TTesteJson>(*plat::ParseJson(R"({"Texto":"novo"})"));
    EXPECT_EQ(criado->Texto, "novo");
}

TEST(UtilsXEObjeto, ObjectsToJsonAndBack) {
    TTesteFipe f;
    f.fip_cd_fipe = 3;
    f.fip_ds_placa = "ABC";
    // Only the assigned properties are written: the model name, left unset, does not appear.
    EXPECT_EQ(UtilsXE::ObjetoToJson(f, false), R"({"FIP_CD_FIPE":3,"FIP_DS_PLACA":"ABC"})");
    EXPECT_EQ(UtilsXE::ObjetoToJson(f, true), R"({"OBJ":{"FIP_CD_FIPE":3,"FIP_DS_PLACA":"ABC"}})");
    TTesteFipe g;
    g.fip_ds_placa = "X/Y";
    // In a list each object is a JSON string inside the array, hence the escaped quotes. The slash
    // in X/Y stays as it is.
    EXPECT_EQ(UtilsXE::ListaObjetoToJson({&f, &g}, true),
              R"({"OBJ":["{\"FIP_CD_FIPE\":3,\"FIP_DS_PLACA\":\"ABC\"}","{\"FIP_DS_PLACA\":\"X/Y\"}"]})");

    TTesteFipe h;
    TGenericEntity& r = UtilsXE::JsonToObjeto(h, R"({"RET":0,"OBJ":{"fip_cd_fipe":4,"FIP_DS_MODELO":"Uno"}})", "OBJ");
    // The result is the caller's own object, filled in place, not a copy.
    EXPECT_EQ(&r, &h);
    EXPECT_EQ(h.fip_cd_fipe, 4);
    EXPECT_EQ(h.fip_ds_modelo, "Uno");
    // "OBJ" may also be a string that holds an array; its single element fills the object.
    UtilsXE::JsonToObjeto(h, R"({"OBJ":"[{\"fip_ds_placa\":\"QQQ\"}]"})", "OBJ");
    EXPECT_EQ(h.fip_ds_placa, "QQQ");
}

TEST(UtilsXEObjeto, ListsOfObjects) {
    const std::string lista = R"([{"fip_cd_fipe":1,"fip_ds_placa":"A"},{"fip_cd_fipe":2,"fip_ds_placa":"B"}])";
    auto porClasse = UtilsXE::JsonListObjeto(lista, MapaDe<TTesteFipe>());
    ASSERT_EQ(porClasse.size(), 2u);
    // The list holds base class pointers; the cast is valid because the map passed in is that of
    // TTesteFipe.
    EXPECT_EQ(static_cast<TTesteFipe&>(*porClasse[1]).fip_ds_placa, "B");
    // A JSON object is not taken as a list of one: the result is empty.
    EXPECT_TRUE(UtilsXE::JsonListObjeto(R"({"a":1})", MapaDe<TTesteFipe>()).empty());

    // One object per element, each with its own values; the model is untouched.
    TTesteFipe modelo;
    modelo.fip_ds_modelo = "modelo";
    auto definidos = UtilsXE::JsonListObjetoDefinido(lista, modelo);
    ASSERT_EQ(definidos.size(), 2u);
    EXPECT_NE(definidos[0].get(), definidos[1].get());
    EXPECT_EQ(static_cast<TTesteFipe&>(*definidos[0]).fip_cd_fipe, 1);
    EXPECT_EQ(static_cast<TTesteFipe&>(*definidos[1]).fip_cd_fipe, 2);
    // Still zero, so the values were read into new objects and not through the model.
    EXPECT_EQ(modelo.fip_cd_fipe, 0);
    // Text that is not JSON gives an empty list, not an exception.
    EXPECT_TRUE(UtilsXE::JsonListObjetoDefinido("não", modelo).empty());

    UtilsXE::TListaObjetos item;
    item.push_back(std::make_unique<TTesteFipe>());
    EXPECT_EQ(&UtilsXE::JsonToListaObjeto(lista, item, MapaDe<TTesteFipe>()), &item);
    // The text has two elements, yet the list keeps the one entry it came with.
    EXPECT_EQ(item.size(), 1u);
}

TEST(UtilsXEObjeto, ObjetoToCdsStructureByPropertyType) {
    // Set here because these tests have no fixture to do it; the "10,5" below depends on it.
    plat::FormatSettings().DecimalSeparator = ',';
    TTesteVenda v;
    v.ven_cd_venda = 7;
    v.ven_ts_emissao = plat::EncodeDateTime({2024, 5, 1, 13, 45, 10});
    v.ven_vl_total = 10.5;
    v.ven_bl_pago = true;
    plat::MemDataset ds;
    UtilsXE::ObjetoToCds(ds, v, false, false);
    // Name, type and size joined in field order, so one comparison also catches a column that
    // moved.
    std::string estrutura;
    for (int i = 0; i < ds.FieldCount(); ++i)
        estrutura += ds.Fields(i).FieldName() + ":" + plat::FieldTypeName(ds.Fields(i).DataType()) + ":" +
                     std::to_string(ds.Fields(i).Size()) + " ";
    // Text columns are 250 wide, and date, time and timestamp properties all become ftDateTime.
    EXPECT_EQ(estrutura,
              "VEN_CD_VENDA:ftInteger:0 VEN_DS_REFERENCIA:ftString:250 VEN_DS_OBS:ftString:250 "
              "VEN_VL_TOTAL:ftFloat:0 VEN_CD_CRIADO:ftInteger:0 VEN_DS_SENHA:ftString:250 "
              "VEN_TS_EMISSAO:ftDateTime:0 VEN_DT_ENTREGA:ftDateTime:0 VEN_TM_HORA:ftDateTime:0 "
              "VEN_BL_PAGO:ftBoolean:0 CARGAS:ftInteger:0 ");
    EXPECT_EQ(ds.FieldByName("VEN_TS_EMISSAO").AsString(), "01/05/2024 13:45:10");
    EXPECT_EQ(ds.FieldByName("VEN_VL_TOTAL").AsString(), "10,5");

    // A class alone gives the structure; a name with _JS_ is 5000 wide.
    plat::MemDataset estruturaSo;
    // With no object there are no values to store, so the columns are created and no row is added.
    UtilsXE::ObjetoToCds(estruturaSo, MapaDe<TTesteFipe>());
    EXPECT_EQ(estruturaSo.FieldByName("FIP_JS_DADOS").Size(), 5000);
    EXPECT_EQ(estruturaSo.RecordCount(), 0);
}
