// Rows of the JSON client dataset written as JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonDataSource.h"
#include "jsonrest/UtilsJsonCds.h"
#include "platform/DateTime.h"
#include "platform/Json.h"
#include "support/TestSupport.h"

using plat::FieldType;

namespace {

// A dataset of two columns A (integer) and B (text) holding the given rows.
void DoisCampos(TJsonClientDataSet& ds, const std::vector<std::pair<int, std::string>>& linhas) {
    ds.FieldDefs().Add("A", FieldType::ftInteger);
    ds.FieldDefs().Add("B", FieldType::ftString, 20);
    ds.CreateDataSet();
    for (const auto& [a, b] : linhas) {
        // Calls the base Append directly, without the initialisation of the dataset's own one;
        // both fields are set right after.
        ds.plat::MemDataset::Append();
        ds.FieldByName("A").SetAsInteger(a);
        ds.FieldByName("B").SetAsString(b);
        ds.Post();
    }
}

std::string Texto(const plat::Json& j) { return plat::WriteJson(j); }

// Writes the current row through the form that fills a string. Comparing text also fixes the order
// of the members, which follows the fields.
std::string Linha(TJsonClientDataSet& ds, bool converter) {
    std::string texto;
    ds.getDataJSON(texto, converter);
    return texto;
}

}  // namespace

TEST(JsonClientDataSetEscrita, GetRetornoWritesNamesInUpperCaseAndEveryRow) {
    TJsonClientDataSet ds;
    ds.FieldDefs().Add("a", FieldType::ftInteger);
    ds.FieldDefs().Add("b", FieldType::ftString, 20);
    ds.CreateDataSet();
    for (const auto& [a, b] : std::vector<std::pair<int, std::string>>{{1, "x"}, {2, "y"}}) {
        ds.plat::MemDataset::Append();
        ds.FieldByName("a").SetAsInteger(a);
        ds.FieldByName("b").SetAsString(b);
        ds.Post();
    }
    // Moved off the first row so that the check of RecNo shows the walk over the rows came back.
    ds.SetRecNo(2);
    // Field names are written in upper case although they are defined as a and b.
    EXPECT_EQ(ds.GetRetorno(), R"({"RET":0,"CAM":["A","B"],"DAD":[[1,"x"],[2,"y"]]})");
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(JsonClientDataSetEscrita, GetCamDadWritesIntegerZeroAsNull) {
    TJsonClientDataSet ds;
    DoisCampos(ds, {{0, "x"}, {3, "y"}});
    // The 0 in the first row becomes null here, whereas GetRetorno writes an integer zero as 0.
    EXPECT_EQ(Texto(ds.getCAMDAD({}, false, "")), R"({"CAM":["A","B"],"DAD":[[null,"x"],[3,"y"]]})");
}

TEST(JsonClientDataSetEscrita, GetCamDadTakesAnyNumberOfNamesACurrentRowAndAFilter) {
    TJsonClientDataSet ds;
    DoisCampos(ds, {{1, "x"}, {2, "y"}, {3, "z"}});
    ds.SetRecNo(2);
    // More names than the original's limit of 255, repeated ones included.
    std::vector<std::string> nomes(300, "b");
    // One name in upper case and 299 in lower case: fields are found ignoring case, but CAM keeps
    // the spelling asked for, so its last entry is "b".
    nomes[0] = "A";
    const plat::Json todos = ds.getCAMDAD(nomes, false, "");
    ASSERT_EQ(todos["CAM"].size(), 300u);
    EXPECT_EQ(todos["CAM"][0], "A");
    EXPECT_EQ(todos["CAM"][299], "b");
    ASSERT_EQ(todos["DAD"].size(), 3u);
    EXPECT_EQ(todos["DAD"][2][0], 3);
    EXPECT_EQ(todos["DAD"][2][299], "z");

    // The true limits the result to the current row, here row 2.
    EXPECT_EQ(Texto(ds.getCAMDAD({"B"}, true, "")), R"({"CAM":["B"],"DAD":[["y"]]})");
    EXPECT_EQ(Texto(ds.getCAMDAD({"B"}, false, "A > 1")), R"({"CAM":["B"],"DAD":[["y"],["z"]]})");
    // A filter that matches no row still gives both members, with an empty DAD.
    EXPECT_EQ(Texto(ds.getCAMDAD({"B"}, false, "A > 5")), R"({"CAM":["B"],"DAD":[]})");
    // The copy is filtered, never this dataset.
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    // An unknown name raises instead of leaving out the column.
    EXPECT_THROW(ds.getCAMDAD({"C"}, false, ""), plat::EDatabaseError);
}

TEST(JsonClientDataSetEscrita, EnviarNullDecidesWhetherIntegerZeroAndEmptyValuesAreSent) {
    TJsonClientDataSet ds;
    DoisCampos(ds, {{0, ""}});
    // With the setting off, both the integer 0 and the empty text are left out, leaving an empty
    // object. Turned on, the 0 goes out as a number and the empty text as null.
    EXPECT_EQ(Linha(ds, false), "{}");
    ds.SetEnviarNull(true);
    EXPECT_EQ(Linha(ds, false), R"({"A":0,"B":null})");
}

TEST(JsonClientDataSetEscrita, RowObjectWritesEachFieldByItsType) {
    // The zone is fixed because the timestamp is written with its offset; without this the
    // expected -03:00 would depend on the machine.
    testsupport::ZonaHoraria zona("America/Sao_Paulo");
    TJsonClientDataSet ds;
    ds.FieldDefs().Add("cli_cd_codigo", FieldType::ftInteger);
    ds.FieldDefs().Add("cli_vl_limite", FieldType::ftFloat);
    ds.FieldDefs().Add("cli_vl_saldo", FieldType::ftCurrency);
    ds.FieldDefs().Add("cli_fl_ativo", FieldType::ftBoolean);
    ds.FieldDefs().Add("cli_dt_nasc", FieldType::ftDate);
    ds.FieldDefs().Add("cli_hr_abertura", FieldType::ftTime);
    ds.FieldDefs().Add("cli_ts_cadastro", FieldType::ftDateTime);
    ds.FieldDefs().Add("cli_id_grande", FieldType::ftLargeint);
    ds.FieldDefs().Add("cli_js_dados", FieldType::ftWideMemo);
    ds.FieldDefs().Add("cli_bl_json", FieldType::ftBlob);
    ds.FieldDefs().Add("cli_nm_nome", FieldType::ftString, 40);
    ds.FieldDefs().Add("cli_dt_baixa", FieldType::ftDate);
    ds.CreateDataSet();
    // With this tag set, the blob's text [true] comes out as a JSON array and not as a string.
    ds.FieldByName("cli_bl_json").SetTag(1);
    ds.plat::MemDataset::Append();
    ds.FieldByName("cli_cd_codigo").SetAsInteger(7);
    ds.FieldByName("cli_vl_limite").SetAsFloat(1234.5);
    // In binary floating point this product is slightly below 29, yet the currency field must
    // write exactly 29.
    ds.FieldByName("cli_vl_saldo").SetAsFloat(0.29 * 100);
    ds.FieldByName("cli_fl_ativo").SetAsBoolean(true);
    ds.FieldByName("cli_dt_nasc").SetAsDateTime(plat::EncodeDateTime({2024, 2, 29}));
    // 30 December 1899 is the date part used for a value that is a time alone; just 08:05:09 is
    // written.
    ds.FieldByName("cli_hr_abertura").SetAsDateTime(plat::EncodeDateTime({1899, 12, 30, 8, 5, 9}));
    ds.FieldByName("cli_ts_cadastro").SetAsDateTime(plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}));
    // 2^53 + 1, which would change if the value passed through a double.
    ds.FieldByName("cli_id_grande").SetAsLargeInt(9007199254740993);
    ds.FieldByName("cli_js_dados").SetAsString(R"({"x":[1,2]})");
    ds.FieldByName("cli_bl_json").SetAsString(R"([true])");
    ds.FieldByName("cli_nm_nome").SetAsString("Zé");
    ds.Post();

    // Conversion gives camelCase names, ISO dates and a timestamp with milliseconds and offset.
    // The members stand in field order, and cli_dt_baixa, which was not set, is missing.
    EXPECT_EQ(Linha(ds, true), R"({"cliCdCodigo":7,"cliVlLimite":1234.5,"cliVlSaldo":29,"cliFlAtivo":true,)"
                               R"("cliDtNasc":"2024-02-29","cliHrAbertura":"08:05:09",)"
                               R"("cliTsCadastro":"2024-05-01T13:45:10.000-03:00","cliIdGrande":9007199254740993,)"
                               R"("cliJsDados":{"x":[1,2]},"cliBlJson":[true],"cliNmNome":"Zé"})");
    // Without conversion: upper-case names, dates as the fields show them.
    ds.FieldByName("cli_dt_nasc").SetDisplayFormat("dd/mm/yyyy");
    const plat::Json semConverter = ds.getDataJSON(false);
    EXPECT_EQ(semConverter["CLI_DT_NASC"], "29/02/2024");
    EXPECT_EQ(semConverter["CLI_HR_ABERTURA"], ds.FieldByName("cli_hr_abertura").DisplayText());
    EXPECT_EQ(semConverter["CLI_TS_CADASTRO"], "01/05/2024 13:45:10");
    EXPECT_FALSE(semConverter.contains("CLI_DT_BAIXA"));  // a zero date is left out
}

TEST(JsonClientDataSetEscrita, RowObjectSkipsCalculatedFieldsAndKeepsMemoTextThatIsNotJson) {
    TJsonClientDataSet ds;
    ds.FieldDefs().Add("A", FieldType::ftInteger);
    // The flag is set before CreateDataSet, as part of the definition; the field then exists but
    // is skipped when the row is written.
    ds.FieldDefs().Add("TOTAL", FieldType::ftFloat).Calculated = true;
    ds.FieldDefs().Add("OBS", FieldType::ftWideMemo);
    ds.CreateDataSet();
    ds.plat::MemDataset::Append();
    ds.FieldByName("A").SetAsInteger(1);
    // Memo text that parses is embedded as JSON; this one does not parse and goes out as a plain
    // string instead of raising.
    ds.FieldByName("OBS").SetAsString("not json");
    ds.Post();
    EXPECT_EQ(Linha(ds, false), R"({"A":1,"OBS":"not json"})");
}

TEST(JsonClientDataSetEscrita, GetJsonWritesEveryRowAndTheDetailRowsLast) {
    TJsonClientDataSet mestre;
    DoisCampos(mestre, {{1, "x"}, {2, "y"}});
    TJsonClientDataSet detalhe;
    DoisCampos(detalhe, {{9, "d"}});
    TJsonDataSource fonte;
    fonte.SetDataSet(&detalhe);
    mestre.SetDetailSource(&fonte);
    mestre.SetRecNo(2);
    std::string texto;
    mestre.getJSON(texto, true);
    // The detail rows form one nested array as the last element, after the master rows. Conversion
    // to camelCase reaches the master names, while the detail keeps upper case.
    EXPECT_EQ(texto, R"([{"a":1,"b":"x"},{"a":2,"b":"y"},[{"A":9,"B":"d"}]])");
    EXPECT_EQ(mestre.RecNo(), 2);
    EXPECT_FALSE(mestre.ControlsDisabled());
}

TEST(UtilsJsonCds, JcdsParaJArrayAddsEveryRowAndKeepsThePosition) {
    TJsonClientDataSet ds;
    DoisCampos(ds, {{1, "x"}, {2, "y"}});
    ds.SetRecNo(2);
    auto novo = UtilsJsonCds::JCDSparaJArray(ds);
    ASSERT_TRUE(novo);
    EXPECT_EQ(Texto(*novo), R"([{"A":1,"B":"x"},{"A":2,"B":"y"}])");
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.ControlsDisabled());

    // Rows are added after what the given array already holds, so the 0 stays in front.
    auto acrescentado = UtilsJsonCds::JCDSparaJArray(ds, plat::Json::array({0}));
    ASSERT_TRUE(acrescentado);
    EXPECT_EQ(Texto(*acrescentado), R"([0,{"A":1,"B":"x"},{"A":2,"B":"y"}])");

    TJsonClientDataSet vazio;
    DoisCampos(vazio, {});
    // No rows is not an error: the result is an empty array, not an absent one.
    EXPECT_EQ(Texto(*UtilsJsonCds::JCDSparaJArray(vazio)), "[]");
}

TEST(UtilsJsonCds, JcdsParaJArrayGivesNoneOnAnyError) {
    TJsonClientDataSet ds;
    DoisCampos(ds, {{1, "x"}});
    // Rows can be added to an array but not to an object, and the mismatch is reported by an empty
    // result rather than an exception.
    EXPECT_FALSE(UtilsJsonCds::JCDSparaJArray(ds, plat::Json::object()));
    // A date no calendar holds cannot be written.
    TJsonClientDataSet ruim;
    ruim.FieldDefs().Add("T", FieldType::ftDate);
    ruim.CreateDataSet();
    ruim.plat::MemDataset::Append();
    // As a day number this is far beyond the calendar, so the failure comes in the middle of
    // writing a row.
    ruim.FieldByName("T").SetValue(1e300);
    ruim.Post();
    EXPECT_FALSE(UtilsJsonCds::JCDSparaJArray(ruim));
    // The controls are enabled again even though the writing was cut short.
    EXPECT_FALSE(ruim.ControlsDisabled());
}

TEST(JsonClientDataSetEscrita, OtherIntegerFloatAndTimestampKindsAreWrittenAsTheirFamily) {
    testsupport::ZonaHoraria zona("America/Sao_Paulo");
    TJsonClientDataSet ds;
    ds.FieldDefs().Add("PEQUENO", FieldType::ftSmallint);
    ds.FieldDefs().Add("ZERO", FieldType::ftWord);
    ds.FieldDefs().Add("VALOR", FieldType::ftBCD);
    ds.FieldDefs().Add("MOMENTO", FieldType::ftTimeStamp);
    ds.FieldDefs().Add("OBS", FieldType::ftWideMemo);
    ds.CreateDataSet();
    ds.plat::MemDataset::Append();
    ds.FieldByName("PEQUENO").SetAsInteger(3);
    ds.FieldByName("ZERO").SetAsInteger(0);
    ds.FieldByName("VALOR").SetAsFloat(12.5);
    ds.FieldByName("MOMENTO").SetAsDateTime(plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}));
    ds.Post();
    // ZERO is left out because EnviarNull is off, and OBS because it has no value. The small
    // integer, BCD and timestamp follow the forms of integer, float and date with time.
    EXPECT_EQ(Linha(ds, true), R"({"pequeno":3,"valor":12.5,"momento":"2024-05-01T13:45:10.000-03:00"})");
    // The CAM/DAD writers: an empty memo has nothing to embed.
    EXPECT_EQ(ds.GetRetorno(), R"({"RET":0,"CAM":["PEQUENO","ZERO","VALOR","MOMENTO","OBS"],)"
                               R"("DAD":[[3,0,12.5,"01/05/2024 13:45:10",null]]})");
    // The same zero that GetRetorno wrote as 0 is null here.
    EXPECT_EQ(Texto(ds.getCAMDAD({"ZERO", "OBS"})), R"({"CAM":["ZERO","OBS"],"DAD":[[null,null]]})");
}
