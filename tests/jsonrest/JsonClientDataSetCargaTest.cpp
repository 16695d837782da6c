// Loading rows into the JSON client dataset: the packet members, value
// placement by field type, the text forms and their messages.
#include <gtest/gtest.h>

#include <memory>

#include "jsonrest/JsonClientDataSet.h"
#include "jsonrest/JsonConnection.h"
#include "jsonrest/JsonDataSource.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/MainThread.h"
#include "platform/ScopeGuard.h"
#include "support/TestSupport.h"

using testsupport::MessageOf;

namespace {

// Loads JSON packets into a TJsonClientDataSet and reads back rows, cursor position, state and
// messages. Tests on this fixture start from a new dataset, ds, with an integer A and a text B, so
// rows do not carry over from one test to the next. SetUp stops at the field definitions, and the
// load itself opens the dataset. Placement by field type is checked apart from packets: a table of
// cases hands single JSON values to AtribuirValorCampo on a row still being inserted.
class JcdsCargaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.SetName("JCDS1");
        ds.FieldDefs().Add("A", plat::FieldType::ftInteger);
        ds.FieldDefs().Add("B", plat::FieldType::ftString, 20);
    }
    TJsonClientDataSet ds;
};

TEST_F(JcdsCargaTest, CamDadLoadsRowsInOrderAndIgnoresExtraValues) {
    // Values pair with the CAM names by position: in the second row 2 goes to A, "y" to B, and 99
    // has no name and is dropped. The closing true puts the cursor on the first row.
    ds.CarregarPacote(R"({"CAM":["A","B"],"DAD":[[1,"x"],[2,"y",99]]})", true);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("A").AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("B").AsString(), "x");
    ds.Next();
    EXPECT_EQ(ds.FieldByName("A").AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName("B").AsString(), "y");
}

TEST_F(JcdsCargaTest, CamWithOneNameTakesBareRowValues) {
    // With a single name in CAM, an element of DAD may be the value itself instead of an array of
    // one. A is not named, so it ends null.
    ds.CarregarPacote(R"({"CAM":["B"],"DAD":["um","dois"]})", true);
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("B").AsString(), "um");
    EXPECT_TRUE(ds.FieldByName("A").IsNull());
}

TEST_F(JcdsCargaTest, CamelCaseNamesFindSnakeCaseFields) {
    TJsonClientDataSet cli;
    cli.FieldDefs().Add("cliente_id", plat::FieldType::ftInteger);
    cli.FieldDefs().Add("nome", plat::FieldType::ftString, 20);
    // clienteId becomes cliente_id before the lookup, while NOME matches nome by ignoring case.
    cli.CarregarPacote(R"({"OBJ":[{"clienteId":7,"NOME":"Ana"},{"clienteId":8}]})", true);
    ASSERT_EQ(cli.RecordCount(), 2);
    EXPECT_EQ(cli.FieldByName("cliente_id").AsInteger(), 7);
    EXPECT_EQ(cli.FieldByName("nome").AsString(), "Ana");
    EXPECT_EQ(cli.LocalizarCampo("CLIENTE_ID"), &cli.FieldByName("cliente_id"));
    // A name holding '_' is not converted, even when its snake form exists.
    EXPECT_EQ(cli.LocalizarCampo("cliente_Id"), &cli.FieldByName("cliente_id"));
    // The '_' keeps this name from being converted, and as written it matches no field.
    EXPECT_EQ(cli.LocalizarCampo("clien_teId"), nullptr);
    // Each capital starts a new word, so this turns into clien_te_id, which is not cliente_id.
    EXPECT_EQ(cli.LocalizarCampo("clienTeId"), nullptr);
}

TEST_F(JcdsCargaTest, ObjAsSingleObjectAndMesDetIntoTheDetailDataset) {
    TJsonClientDataSet det;
    det.FieldDefs().Add("ITEM", plat::FieldType::ftInteger);
    TJsonDataSource fonte(&det);
    ds.SetDetailSource(&fonte);
    // A row with 99 is left in the detail first, so that the count of 2 further down shows it was
    // emptied, although the load is asked not to go to the first row.
    det.CreateDataSet();
    det.Append();
    det.FieldByName("ITEM").SetAsInteger(99);
    det.Post();

    // MES and OBJ each give one master row, in that order: A is 5 in the first and 6 in the
    // second. DET goes to the dataset behind the detail source.
    ds.CarregarPacote(R"({"MES":{"A":5,"B":"m"},"DET":[{"ITEM":1},{"ITEM":2}],"OBJ":{"A":6}})", false);
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName("A").AsInteger(), 5);
    ASSERT_EQ(det.RecordCount(), 2);  // emptied first
    det.First();
    EXPECT_EQ(det.FieldByName("ITEM").AsInteger(), 1);
}

TEST_F(JcdsCargaTest, EventsRunAroundTheLoadAndMayKeepTheCursor) {
    int antes = 0;
    ds.OnAntesCarregarDados = [&] { ++antes; };
    // The flag arrives holding the argument of CarregarPacote and is taken by reference, so the
    // handler has the last word on where the cursor ends. Here it turns true into false, and the
    // cursor stays on the third row.
    ds.OnDadosCarregados = [&](bool& first) {
        EXPECT_TRUE(first);
        EXPECT_TRUE(ds.ControlsDisabled());
        EXPECT_FALSE(ds.LogChanges());
        first = false;
    };
    ds.CarregarPacote(R"({"CAM":["A"],"DAD":[1,2,3]})", true);
    EXPECT_EQ(antes, 1);
    EXPECT_EQ(ds.RecNo(), 3);  // not moved to the first row
    // Both settings were switched for the load and must be back once it returns.
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(ds.LogChanges());
}

TEST_F(JcdsCargaTest, TheBusyCursorShowsDuringALoadOnTheMainThread) {
    std::vector<TCursor> cursores;
    // The callback keeps a reference to cursores. The guard below is declared after the vector, so
    // it is destroyed first and removes the callback while the vector still exists.
    SetCursorTela([&](TCursor c) { cursores.push_back(c); });
    // A main thread of its own, made here: whatever the tests before it did
    // with the process-wide one, this thread is the main one.
    plat::SetMainThread(std::make_shared<plat::MainThread>());
    const plat::ScopeGuard restaurar([] {
        plat::SetMainThread(nullptr);
        SetCursorTela(nullptr);
    });
    ds.CarregarPacote(R"({"CAM":["A"],"DAD":[1]})", true);
    // A failing load must also give the cursor back, hence a second pair of hourglass and default
    // in the expected list.
    EXPECT_THROW(ds.CarregarPacote("x", true), plat::Exception);
    EXPECT_EQ(cursores, (std::vector<TCursor>{TCursor::crHourGlass, TCursor::crDefault, TCursor::crHourGlass,
                                              TCursor::crDefault}));
}

TEST_F(JcdsCargaTest, InvalidPacketRaisesAndRestoresTheDataset) {
    // Valid JSON that is not an object and text that is not JSON at all give the same message.
    EXPECT_EQ(MessageOf<plat::Exception>([&] { ds.CarregarPacote("[1,2]", true); }), "O pacote JSON é inválido.");
    EXPECT_EQ(MessageOf<plat::Exception>([&] { ds.CarregarPacote("{nao json", true); }), "O pacote JSON é inválido.");
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_TRUE(ds.LogChanges());
    // A value the field refuses: the error, and no half-filled row.
    ds.CarregarPacote(R"({"CAM":["A"],"DAD":[1]})", true);
    // An integer field raises on "abc", unlike a float field, which takes 0 in the table below.
    // The row under way is cancelled and the one loaded before stays, so the count is still 1.
    EXPECT_THROW(ds.CarregarPacote(R"({"CAM":["A"],"DAD":["abc"]})", true), plat::EConvertError);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.State(), plat::DataSetState::dsBrowse);
}

// ---- AtribuirValorCampo ----------------------------------------------------

struct Caso {
    // Used as the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or '_', as gtest demands.
    const char* nome;
    plat::FieldType tipo;
    // JSON source text, not a bare value: a string needs its own quotes inside the literal.
    const char* json;
    const char* texto;  // the field's AsString afterwards; "<null>" for null
};

// gtest finds this by argument lookup and prints the case name in failures; without it the struct
// would be shown as raw bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class JcdsAtribuirTest : public ::testing::TestWithParam<Caso> {};

TEST_P(JcdsAtribuirTest, PlacesTheValueByFieldType) {
    const Caso& c = GetParam();
    TJsonClientDataSet ds;
    // Text fields get a size of 50, enough for the texts in the table; other types take 0.
    ds.FieldDefs().Add("F", c.tipo, IsTextFieldType(c.tipo) ? 50 : 0);
    // With initialisation off the new row starts out null, so a null result cannot be confused
    // with a default set by Append.
    ds.SetInicializarCampos(false);
    ds.Append();
    plat::MemField& f = ds.FieldByName("F");
    // The row is not posted; the assertions read the field while the insert is still open.
    ds.AtribuirValorCampo(&f, *plat::ParseJson(c.json));
    if (std::string(c.texto) == "<null>")
        EXPECT_TRUE(f.IsNull()) << f.AsString();
    else
        EXPECT_EQ(f.AsString(), c.texto);
}

using plat::FieldType;
// In text, '.' separates thousands and ',' decimals: "1.234,56" gives 1234,56 and "12.5" gives
// 125, while the JSON number 12.5 stays 12,5. Text that is no number becomes 0 in a float.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that large integers are
// not rounded. The text "true" is not the JSON true and gives False. For a string field nested
// arrays are flattened to a comma list, with inner strings keeping their quotes, and "" counts as
// null.
INSTANTIATE_TEST_SUITE_P(
    Tabela, JcdsAtribuirTest,
    ::testing::Values(Caso{"nulo", FieldType::ftInteger, "null", "<null>"},
                      Caso{"floatTextoMilhar", FieldType::ftFloat, R"("1.234,56")", "1234,56"},
                      Caso{"floatTextoPonto", FieldType::ftFloat, R"("12.5")", "125"},
                      Caso{"floatNumero", FieldType::ftFloat, "12.5", "12,5"},
                      Caso{"floatTextoInvalido", FieldType::ftFloat, R"("abc")", "0"},
                      Caso{"inteiroNumero", FieldType::ftLargeint, "9007199254740993", "9007199254740993"},
                      Caso{"inteiroTexto", FieldType::ftInteger, R"("42")", "42"},
                      Caso{"moedaNumero", FieldType::ftCurrency, "12.5", "12,5"},
                      Caso{"booleanTrue", FieldType::ftBoolean, "true", "True"},
                      Caso{"booleanTextoTrue", FieldType::ftBoolean, R"("true")", "False"},
                      Caso{"dataIso", FieldType::ftDate, R"("2024-02-29")", "29/02/2024"},
                      Caso{"dataTexto", FieldType::ftDate, R"("29/02/2024")", "29/02/2024"},
                      Caso{"dataHoraIso", FieldType::ftDateTime, R"("2024-02-29T10:11:12")", "29/02/2024 10:11:12"},
                      Caso{"dataHoraTexto", FieldType::ftDateTime, R"("29/02/2024 10:11:12")", "29/02/2024 10:11:12"},
                      Caso{"wideMemoTexto", FieldType::ftWideMemo, R"("abc")", "abc"},
                      Caso{"wideMemoObjeto", FieldType::ftWideMemo, R"({"a":[1,2]})", R"({"a":[1,2]})"},
                      Caso{"stringArray", FieldType::ftString, R"([1,[2,"x"]])", R"(1,2,"x")"},
                      Caso{"stringVazio", FieldType::ftString, R"("")", "<null>"},
                      Caso{"stringNumero", FieldType::ftString, "12.5", "12.5"},
                      Caso{"blobArray", FieldType::ftBlob, "[1,2]", "[1,2]"}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

TEST(JcdsAtribuir, AnInvalidIsoDateRaisesAndNoFieldDoesNothing) {
    TJsonClientDataSet ds;
    ds.FieldDefs().Add("D", FieldType::ftDate);
    ds.SetInicializarCampos(false);
    ds.Append();
    // February 2024 has 29 days, so the text has the ISO shape but names no date. It raises, and
    // the field keeps its null.
    EXPECT_THROW(ds.AtribuirValorCampo(&ds.FieldByName("D"), plat::Json("2024-02-30")), plat::EConvertError);
    // A null field pointer is accepted and the value is ignored, so no check is needed before the
    // call.
    EXPECT_NO_THROW(ds.AtribuirValorCampo(nullptr, plat::Json(1)));
    EXPECT_TRUE(ds.FieldByName("D").IsNull());
}

TEST(JcdsNumero, ConverteStrToNumero) {
    // Same rules as for float fields: "12.5" as text loses its dot and gives 125, the number 12.5
    // is kept, and whatever is no number gives 0.
    struct {
        const char* json;
        double esperado;
    } casos[] = {{R"("1.234,56")", 1234.56},
                 {R"("12.5")", 125},
                 {"12.5", 12.5},
                 {R"("abc")", 0},
                 {"true", 0},
                 {"7", 7},
                 {R"("")", 0}};
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(TJsonClientDataSet::ConverteStrToNumero(*plat::ParseJson(c.json)), c.esperado) << c.json;
}

// ---- Text forms ---------------------------------------------------------------

TEST_F(JcdsCargaTest, LoadFromJsonAppendsOrReplaces) {
    ds.LoadFromJson(R"({"CAM":["A"],"DAD":[1,2]})", true);
    // The bool means replace here, not go to the first row as in CarregarPacote. With false, row 3
    // is added after 1 and 2 and stays current.
    ds.LoadFromJson(R"({"CAM":["A"],"DAD":[3]})", false);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 3);  // not moved to the first row
    ds.LoadFromJson(R"({"CAM":["A"],"DAD":[4]})", true);
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(JcdsCargaTest, LoadFromDataJsonWrapsTheTextAsObj) {
    // A bare array without an envelope is accepted, since the text becomes the OBJ member of a
    // packet.
    ds.LoadFromDataJson(R"([{"A":1,"B":"x"},{"A":2}])", true);
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName("B").AsString(), "x");
}

TEST_F(JcdsCargaTest, LoadFromJsonByTagLoadsTheTaggedPacket) {
    const std::string pacote = R"({"RET":0,"CLI":{"CAM":["A"],"DAD":[1,2]}})";
    ds.LoadFromJSONByTag(pacote, "OUTRA", true);  // absent: nothing happens
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.LoadFromJSONByTag(pacote, "CLI", true);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.PLoadFromJSONByTag(&pacote, "CLI", false);
    EXPECT_EQ(ds.RecordCount(), 4);
    // The tag exists but holds an array instead of a packet object. The cast fails before the rows
    // are emptied, so the four stay although replacing was asked for.
    EXPECT_THROW(ds.LoadFromJSONByTag(R"({"CLI":[1]})", "CLI", true), plat::EInvalidCast);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(JcdsCargaTest, GetJsonValueCopiesOneMember) {
    auto v = TJsonClientDataSet::GetJsonValue("OBJ", R"({"RET":0,"OBJ":{"a":1}})");
    ASSERT_TRUE(v);
    EXPECT_EQ(plat::WriteJson(*v), R"({"a":1})");
    EXPECT_FALSE(TJsonClientDataSet::GetJsonValue("X", R"({"RET":0})"));
    // Text that does not parse gives an empty result, as a missing member does, and not an
    // exception.
    EXPECT_FALSE(TJsonClientDataSet::GetJsonValue("X", "nao json"));
}

}  // namespace
