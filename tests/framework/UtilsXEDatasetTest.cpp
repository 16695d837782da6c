#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ucUtilsXE.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/MemDataset.h"
#include "support/LogCapture.h"

using plat::FieldType;

namespace {

// CODIGO ftInteger, NOME ftString(60), rows given as (code, name).
std::unique_ptr<plat::MemDataset> CodigoNome(const std::vector<std::pair<int, std::string>>& linhas) {
    auto ds = std::make_unique<plat::MemDataset>();
    ds->FieldDefs().Add("CODIGO", FieldType::ftInteger);
    ds->FieldDefs().Add("NOME", FieldType::ftString, 60);
    ds->CreateDataSet();
    for (const auto& [codigo, nome] : linhas) {
        ds->Append();
        ds->FieldByName("CODIGO").SetAsInteger(codigo);
        ds->FieldByName("NOME").SetAsString(nome);
        ds->Post();
    }
    return ds;
}

// "NAME:Type=text|..." of every row, null as "-".
std::string Linhas(plat::MemDataset& ds) {
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const auto& f = ds.Fields(i);
            out += f.FieldName() + ":" + plat::FieldTypeName(f.DataType()) + "=" + (f.IsNull() ? "-" : f.AsString()) +
                   (i + 1 < ds.FieldCount() ? "," : "");
        }
        out += "|";
    }
    return out;
}

std::vector<std::string> ComPrefixo(const std::vector<std::string>& linhas, const std::string& prefixo) {
    std::vector<std::string> out;
    for (const auto& l : linhas)
        if (l.rfind(prefixo, 0) == 0) out.push_back(l);
    return out;
}

// A text JsonToCds reads into a new dataset (fields may be created): the rows
// it gives and the log line after "ERRO->" ("" for none).
struct CasoLeitura {
    const char* json;
    const char* linhas;
    const char* erro;
};

class UtilsXEDatasetTest : public ::testing::Test {
protected:
    void SetUp() override { plat::FormatSettings().DecimalSeparator = ','; }

    void Conferir(const std::vector<CasoLeitura>& casos, const std::string& psProperty) {
        for (const CasoLeitura& c : casos) {
            const auto antes = static_cast<std::ptrdiff_t>(log.Messages().size());
            plat::MemDataset ds;
            UtilsXE::JsonToCds(ds, c.json, psProperty, true, false);
            EXPECT_EQ(ds.Active() ? Linhas(ds) : "", c.linhas) << c.json;
            const auto todas = log.Messages();
            const auto erros = ComPrefixo({todas.begin() + antes, todas.end()}, "ERRO->JsonToCds");
            EXPECT_EQ(erros,
                      *c.erro ? std::vector<std::string>{std::string("ERRO->") + c.erro} : std::vector<std::string>{})
                << c.json;
        }
    }

    testsupport::TempRoot root;
    testsupport::LogCapture log;
};

}  // namespace

TEST_F(UtilsXEDatasetTest, CdsToJsonStandardFormAndThePacketReadBack) {
    auto ds = CodigoNome({{1, "a"}});
    EXPECT_EQ(UtilsXE::CdsToJson(*ds, "OBJ", true), R"({"RET":0,"OBJ":"[{\"CODIGO\":1,\"NOME\":\"a\"}]"})");
    EXPECT_EQ(UtilsXE::CdsToJson(*ds, "OBJ", false), R"({"OBJ":[{"CODIGO":1,"NOME":"a"}]})");
    EXPECT_EQ(UtilsXE::CdsToJson(*ds, "", false), R"([{"CODIGO":1,"NOME":"a"}])");
    EXPECT_FALSE(ds->ControlsDisabled());

    const std::string pacote = ds->XMLData();
    EXPECT_EQ(UtilsXE::CdsXmlToJson(pacote, "OBJ"), R"({"OBJ":[{"CODIGO":1,"NOME":"a"}]})");
    EXPECT_EQ(UtilsXE::getStringJson(pacote, "OBJ", false, false, false, false), R"({"CODIGO":1,"NOME":"a"})");
}

TEST_F(UtilsXEDatasetTest, CdsToJsonByFieldType) {
    plat::MemDataset ds;
    struct Campo {
        const char* nome;
        FieldType tipo;
        const char* texto;  // written with SetAsString; null: left null
        const char* json;
    } campos[] = {
        {"S", FieldType::ftString, "x\"y", R"("x\"y")"},
        {"I", FieldType::ftInteger, "-5", "-5"},
        {"L", FieldType::ftLargeint, "9", R"("9")"},
        {"F", FieldType::ftFloat, "4321,75", "4321.75"},
        {"B", FieldType::ftBCD, "50,5", "50.5"},
        {"T", FieldType::ftTimeStamp, "01/05/2024 13:45:10", R"("01/05/2024 13:45:10")"},
        {"D", FieldType::ftDateTime, "01/05/2024", R"("01/05/2024")"},
        {"O", FieldType::ftBoolean, "True", "true"},
        // Null fields by their type too.
        {"N", FieldType::ftInteger, nullptr, "0"},
        {"NF", FieldType::ftFMTBcd, nullptr, "0"},
        {"NO", FieldType::ftBoolean, nullptr, "false"},
        {"NS", FieldType::ftString, nullptr, R"("")"},
        {"ND", FieldType::ftDateTime, nullptr, R"("")"},
    };
    for (const auto& c : campos) ds.FieldDefs().Add(c.nome, c.tipo, c.tipo == FieldType::ftString ? 10 : 0);
    ds.CreateDataSet();
    ds.Append();
    for (const auto& c : campos)
        if (c.texto) ds.FieldByName(c.nome).SetAsString(c.texto);
    ds.Post();
    std::string esperado = "{\"OBJ\":[{";
    for (const auto& c : campos)
        esperado += std::string(c.nome == std::string("S") ? "" : ",") + "\"" + c.nome + "\":" + c.json;
    EXPECT_EQ(UtilsXE::CdsToJson(ds, "OBJ", false), esperado + "}]}");
    EXPECT_EQ(UtilsXE::CdsToJsonObject(ds), esperado.substr(8) + "}");  // the current row alone
}

TEST_F(UtilsXEDatasetTest, CdsToJsonLogsAFailingFieldAndGivesWhatWasBuilt) {
    plat::MemDataset ds;
    ds.FieldDefs().Add("CODIGO", FieldType::ftInteger);
    ds.FieldDefs().Add("DATA", FieldType::ftDateTime);
    ds.CreateDataSet();
    for (double d : {45000.0, 1e9}) {
        ds.Append();
        ds.FieldByName("CODIGO").SetAsInteger(static_cast<int>(d > 1e6 ? 2 : 1));
        ds.FieldByName("DATA").SetAsFloat(d);
        ds.Post();
    }
    EXPECT_EQ(UtilsXE::CdsToJson(ds, "OBJ", false), R"({"OBJ":[{"CODIGO":1,"DATA":"15/03/2023"}]})");
    EXPECT_EQ(ComPrefixo(log.Messages(), "ERRO->CdsToJson"),
              std::vector<std::string>{"ERRO->CdsToJson DATA: '1000000000' is not a valid date and time"});
    EXPECT_FALSE(ds.ControlsDisabled());
}

TEST_F(UtilsXEDatasetTest, WriterAndJArrayForms) {
    auto ds = CodigoNome({{1, "a"}, {2, "b"}});
    EXPECT_EQ(UtilsXE::CdsXmlToJsonWRITER(*ds, "OBJ"),
              "{\n  \"OBJ\": [\n    {\n      \"CODIGO\": \"1\",\n      \"NOME\": \"a\"\n    },\n"
              "    {\n      \"CODIGO\": \"2\",\n      \"NOME\": \"b\"\n    }\n  ]\n}");

    plat::MemDataset d;
    d.FieldDefs().Add("codigo", FieldType::ftInteger);
    d.FieldDefs().Add("quando", FieldType::ftDateTime);
    d.FieldDefs().Add("dia", FieldType::ftDate);
    d.FieldDefs().Add("valor", FieldType::ftFloat);
    d.CreateDataSet();
    d.Append();
    d.FieldByName("codigo").SetAsInteger(7);
    d.FieldByName("quando").SetAsDateTime(plat::EncodeDateTime({2024, 5, 1, 13, 45, 10}));
    d.FieldByName("dia").SetAsDateTime(plat::EncodeDateTime({2024, 5, 2}));
    d.FieldByName("valor").SetAsFloat(2.5);
    d.Post();
    d.Append();  // every field null: each written by its type
    d.Post();
    plat::Json lista = plat::Json::array();
    lista.push_back(0);
    UtilsXE::cdsParaJArray(d, lista);
    EXPECT_EQ(plat::WriteJson(lista),
              R"([0,{"CODIGO":7,"QUANDO":"01/05/2024 13:45:10","DIA":"02/05/2024","VALOR":2.5},)"
              R"({"CODIGO":0,"QUANDO":"","DIA":"","VALOR":0}])");
}

TEST_F(UtilsXEDatasetTest, JsonToCdsCreatesFieldsAndAppendsRows) {
    std::unique_ptr<plat::MemDataset> ds;
    UtilsXE::JsonToCds(ds,
                       R"({"RET":0,"OBJ":[{"CODIGO":1,"NOME":"a","X":null},)"
                       R"j({"CODIGO":3000000000,"NOME":"(empty)","VALOR":2.5,"OK":true,"SUB":{"Q":1},"L":[1,2]},)j"
                       R"({"QUANDO":"01/05/2024 13:45:10","ISO":"2024-05-01T13:45:10","TXT":"1/5/2024"}],)"
                       R"("DEPOIS":[{"CODIGO":99}]})",
                       "OBJ", true, false);
    ASSERT_TRUE(ds);
    // New fields are null in earlier rows; null is never stored; nested
    // values and members after the array are not read.
    EXPECT_EQ(Linhas(*ds),
              "CODIGO:ftInteger=1,NOME:ftString=a,VALOR:ftFloat=-,OK:ftBoolean=-,QUANDO:ftDateTime=-,"
              "ISO:ftDateTime=-,TXT:ftString=-|"
              "CODIGO:ftInteger=-,NOME:ftString=(empty),VALOR:ftFloat=2,5,OK:ftBoolean=True,QUANDO:ftDateTime=-,"
              "ISO:ftDateTime=-,TXT:ftString=-|"
              "CODIGO:ftInteger=-,NOME:ftString=-,VALOR:ftFloat=-,OK:ftBoolean=-,QUANDO:ftDateTime=01/05/2024 "
              "13:45:10,ISO:ftDateTime=01/05/2024 13:45:10,TXT:ftString=1/5/2024|");
    EXPECT_EQ(ComPrefixo(log.Messages(), "ERRO->JsonToCds"),
              std::vector<std::string>{"ERRO->JsonToCds CODIGO - 3000000000: 3000000000 is not a valid value for "
                                       "field 'CODIGO'. The allowed range is -2147483648 to 2147483647"});
}

// A value the field would hold as another number is logged and left out;
// a number beyond a double's digits is kept whole. A is the caller's integer
// field: it keeps its type.
TEST_F(UtilsXEDatasetTest, JsonToCdsNeverStoresAnotherNumber) {
    auto ds = std::make_unique<plat::MemDataset>();
    ds->FieldDefs().Add("A", FieldType::ftInteger);
    ds->CreateDataSet();
    UtilsXE::JsonToCds(ds,
                       R"({"OBJ":[{"A":2,"G":1.5,"N":12345678901234567890.123},)"
                       R"({"A":1.5,"G":12345678901234567890,"N":1},{"A":3.0,"G":2,"N":1E2},{"A":2.5e0}]})",
                       "OBJ", true, false);
    ASSERT_TRUE(ds);
    EXPECT_EQ(Linhas(*ds),
              "A:ftInteger=2,G:ftFloat=1,5,N:ftFloat=12345678901234567890,123|"
              "A:ftInteger=-,G:ftFloat=12345678901234567890,N:ftFloat=1|"
              "A:ftInteger=3,G:ftFloat=2,N:ftFloat=100|"
              "A:ftInteger=-,G:ftFloat=-,N:ftFloat=-|");
    EXPECT_EQ(ComPrefixo(log.Messages(), "ERRO->JsonToCds"),
              (std::vector<std::string>{"ERRO->JsonToCds A - 1.5: 1.5 is not a valid value for field 'A'",
                                        "ERRO->JsonToCds A - 2.5e0: 2.5e0 is not a valid value for field 'A'"}));
    EXPECT_NE(UtilsXE::JsonToXml(R"({"OBJ":[{"N":12345678901234567890.123}]})", "OBJ")
                  .find("<ROW N=\"12345678901234567890.123\"/>"),
              std::string::npos);
}

// A float field writes a whole value as an integer token: read back, the
// field the first row made an integer one becomes a float field when a
// later value has a fraction, and every value comes back.
TEST_F(UtilsXEDatasetTest, FloatFieldRoundTripKeepsEveryValueWhateverTheFirstRow) {
    plat::MemDataset precos;
    precos.FieldDefs().Add("PRECO", FieldType::ftFloat);
    precos.CreateDataSet();
    for (const char* preco : {"5", "4,99", "10,5"}) {
        precos.Append();
        precos.FieldByName("PRECO").SetAsString(preco);
        precos.Post();
    }
    const std::string json = UtilsXE::CdsToJson(precos, "OBJ", false);
    EXPECT_EQ(json, R"({"OBJ":[{"PRECO":5},{"PRECO":4.99},{"PRECO":10.5}]})");
    plat::MemDataset lido;
    UtilsXE::JsonToCds(lido, json, "OBJ", true, false);
    EXPECT_EQ(Linhas(lido), "PRECO:ftFloat=5|PRECO:ftFloat=4,99|PRECO:ftFloat=10,5|");
    EXPECT_EQ(UtilsXE::CdsToJson(lido, "OBJ", false), json);
    EXPECT_EQ(ComPrefixo(log.Messages(), "ERRO->"), std::vector<std::string>{});
}

// Only a fraction turns a field the reading created as integer into a float
// field, its rows kept (a 64-bit integer beyond a double's digits as its
// decimal text); whole numbers in any form, a value too large for the field
// and the fields of the caller keep their type.
TEST_F(UtilsXEDatasetTest, JsonToCdsWidensOnlyItsOwnIntegerFieldsAndOnlyForAFraction) {
    Conferir(
        {
            {R"([{"A":1,"B":"x"},{"A":2.0,"B":"y"},{"A":1E2},{"A":-7}])",
             "A:ftInteger=1,B:ftString=x|A:ftInteger=2,B:ftString=y|A:ftInteger=100,B:ftString=-|"
             "A:ftInteger=-7,B:ftString=-|",
             ""},
            {R"([{"A":1,"B":2},{"A":2.5e0},{"A":3,"B":-0.25}])",
             "A:ftFloat=1,B:ftFloat=2|A:ftFloat=2,5,B:ftFloat=-|A:ftFloat=3,B:ftFloat=-0,25|", ""},
            {R"([{"G":9007199254740993},{"G":0.5},{"G":-9223372036854775807}])",
             "G:ftFloat=9007199254740993|G:ftFloat=0,5|G:ftFloat=-9223372036854775807|", ""},
            {R"([{"A":1},{"A":12345678901234567890.123},{"A":2}])",
             "A:ftFloat=1|A:ftFloat=12345678901234567890,123|A:ftFloat=2|", ""},
            {R"([{"A":1},{"A":3000000000},{"A":1.5}])", "A:ftFloat=1|A:ftFloat=-|A:ftFloat=1,5|",
             "JsonToCds A - 3000000000: 3000000000 is not a valid value for field 'A'. The allowed range is "
             "-2147483648 to 2147483647"},
            {R"([{"A":1},{"A":"x"}])", "A:ftInteger=1|A:ftInteger=-|",
             "JsonToCds A - x: 'x' is not a valid integer value"},
            {R"([{"A":"1"},{"A":1.5}])", "A:ftString=1|A:ftString=1.5|", ""},
        },
        "");
    // The element by element reading of an array is one reading (here with
    // a row appended for each element, taken up again after the change); a
    // later reading into the same dataset does not change the fields an
    // earlier one made.
    std::unique_ptr<plat::MemDataset> ds;
    UtilsXE::JsonArrayToCds(ds, R"([{"PRECO":5},{"PRECO":4.99}])", "", true, false, true);
    EXPECT_EQ(Linhas(*ds), "PRECO:ftFloat=5|PRECO:ftFloat=4,99|");
    UtilsXE::JsonToCds(*ds, R"([{"N":5}])", "", true, false);
    UtilsXE::JsonToCds(*ds, R"([{"N":5.5}])", "", true, false);
    EXPECT_EQ(ds->FieldByName("N").DataType(), FieldType::ftInteger);
}

TEST_F(UtilsXEDatasetTest, JsonToCdsLogsABadValueAndGoesOn) {
    auto ds = CodigoNome({{5, "existente"}});
    UtilsXE::JsonToCds(*ds, R"([{"CODIGO":"abc","NOME":"b"},{"CODIGO":2,"NOME":"c","OUTRO":1}])", "OBJ", false, false);
    // Out of edit state it appends: the row that was there stays; a field it
    // may not create is skipped.
    EXPECT_EQ(Linhas(*ds),
              "CODIGO:ftInteger=5,NOME:ftString=existente|CODIGO:ftInteger=-,NOME:ftString=b|"
              "CODIGO:ftInteger=2,NOME:ftString=c|");
    const auto erros = ComPrefixo(log.Messages(), "ERRO->JsonToCds");
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].rfind("ERRO->JsonToCds CODIGO - abc: ", 0), 0u) << erros[0];

    // A row the caller put in edit state takes the first object.
    ds->First();
    ds->Edit();
    UtilsXE::JsonToCds(*ds, R"({"NOME":"trocado"})", "", false, false);
    ds->First();
    EXPECT_EQ(ds->FieldByName("NOME").AsString(), "trocado");
    EXPECT_EQ(ds->RecordCount(), 3);

    // pbLimpar keeps the structure and drops the rows.
    UtilsXE::JsonToCds(*ds, R"({"OBJ":"[{\"CODIGO\":8,\"NOME\":\"z\"}]"})", "OBJ", false, true);
    EXPECT_EQ(Linhas(*ds), "CODIGO:ftInteger=8,NOME:ftString=z|");
}

TEST_F(UtilsXEDatasetTest, JsonToCdsSizesNewFieldsToTheirValues) {
    plat::MemDataset ds;
    const std::string longo(300, 'x');
    UtilsXE::JsonToCds(ds, R"([{"GRANDE":3000000000,"PEQUENO":1,"TEXTO":")" + longo + R"("}])", "", true, false);
    EXPECT_EQ(ds.FieldByName("GRANDE").DataType(), FieldType::ftLargeint);
    EXPECT_EQ(ds.FieldByName("GRANDE").AsLargeInt(), 3000000000);
    EXPECT_EQ(ds.FieldByName("PEQUENO").DataType(), FieldType::ftInteger);
    EXPECT_EQ(ds.FieldByName("TEXTO").Size(), 300);
    EXPECT_EQ(ds.FieldByName("TEXTO").AsString(), longo);
}

TEST_F(UtilsXEDatasetTest, JsonArrayToCdsAndJsonToXml) {
    std::unique_ptr<plat::MemDataset> ds = CodigoNome({{9, "velho"}});
    UtilsXE::JsonArrayToCds(ds, R"([{"CODIGO":1,"NOME":"a"},{"CODIGO":2}])", "", false, true, true);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(Linhas(*ds), "CODIGO:ftInteger=1,NOME:ftString=a|CODIGO:ftInteger=2,NOME:ftString=-|");
    UtilsXE::JsonArrayToCds(ds, "", "", false, false, false);
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->FieldCount(), 2);

    const std::string xml = UtilsXE::JsonToXml(R"({"OBJ":[{"CODIGO":1,"NOME":"a"}]})", "OBJ");
    plat::MemDataset lido;
    lido.SetXMLData(xml);
    EXPECT_EQ(Linhas(lido), "CODIGO:ftInteger=1,NOME:ftString=a|");
}

// The rows come as the text is read: those before a fault in the text are
// kept and the fault is logged; rows carried as a string of JSON are read
// only when that string is JSON whole.
TEST_F(UtilsXEDatasetTest, JsonToCdsTakesTheRowsBeforeAFaultAndNothingOfABadInnerText) {
    Conferir(
        {
            {R"({"OBJ":[{"CODIGO":1},{"CODIGO":2},{"CODIGO":3)", "CODIGO:ftInteger=1|CODIGO:ftInteger=2|",
             "JsonToCds - : Erro ao ler JSON: invalid JSON at byte 46"},
            {R"({"OBJ":[{"CODIGO":1}]} sobra)", "CODIGO:ftInteger=1|", ""},
            {R"({"OBJ":"[{\"CODIGO\":4},{\"CODIGO\":5}]"})", "CODIGO:ftInteger=4|CODIGO:ftInteger=5|", ""},
            {R"({"OBJ":"[{\"CODIGO\":4},{\"CODIGO\":5]"})", "", ""},
            {R"([{"CODIGO":6,"L":[{"CODIGO":7}]},{"CODIGO":8}])", "CODIGO:ftInteger=6|CODIGO:ftInteger=8|", ""},
        },
        "OBJ");
}

// The same limit as a data packet's: a larger text is refused whole, before
// the dataset is emptied. The limit is lowered here so as not to build a
// text of 256 MiB.
TEST_F(UtilsXEDatasetTest, JsonToCdsRefusesATextOverTheLimit) {
    EXPECT_EQ(UtilsXE::kMaxJsonBytes, plat::MemDataset::kMaxPacketBytes);
    const std::string json = R"([{"CODIGO":1,"NOME":"novo"}])";
    UtilsXE::SetJsonToCdsLimitForTesting(json.size() - 1);
    auto ds = CodigoNome({{5, "fica"}});
    UtilsXE::JsonToCds(*ds, json, "", false, true);
    EXPECT_EQ(Linhas(*ds), "CODIGO:ftInteger=5,NOME:ftString=fica|");
    EXPECT_EQ(ComPrefixo(log.Messages(), "ERRO->JsonToCds"),
              std::vector<std::string>{"ERRO->JsonToCds - : JSON maior que o limite de " +
                                       std::to_string(json.size() - 1) + " bytes"});

    UtilsXE::SetJsonToCdsLimitForTesting(json.size());
    UtilsXE::JsonToCds(*ds, json, "", false, true);
    UtilsXE::SetJsonToCdsLimitForTesting(0);
    EXPECT_EQ(Linhas(*ds), "CODIGO:ftInteger=1,NOME:ftString=novo|");
}
