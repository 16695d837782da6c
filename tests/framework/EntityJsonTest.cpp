/*
 * Checks how JSON and XML packets are loaded into an entity: the accepted shapes, the exact
 * errors, and what the entity holds after a failure. The tests go from whole packets, through
 * create and loadJSONString, down to a single value given to SetValueFromJson. Entities start with
 * known values different from the defaults wherever a case must tell "left alone" from "written".
 * Errors are compared as text built by one helper, which puts the exception class in front of the
 * message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestEntities.h"
#include "framework/ucEntity.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Json.h"
#include "platform/MemDataset.h"

namespace {

// The message of what f throws, with its class name in front.
std::string Erro(const std::function<void()>& f) {
    // Catching the base class lets derived ones, such as EConvertError, come back under their own
    // names. An exception outside this family is not caught and fails the test.
    try {
        f();
    } catch (const plat::Exception& e) {
        return e.className() + ": " + e.message();
    }
    // A fixed text rather than an empty one, so a call that throws nothing reads clearly in a
    // failed comparison.
    return "(nothing thrown)";
}

const std::string kInvalido = "Exception: O pacote JSON é inválido.  Classe: TTesteJson";

}  // namespace

TEST(EntityJson, CreateLoadsJsonAndXml) {
    // An empty text gives an entity with default values here, although loadJSONString refuses the
    // same text.
    auto vazio = TTesteJson::create("");
    EXPECT_EQ(vazio->Inteiro, 0);
    EXPECT_EQ(vazio->Texto, "");

    // Property names match whatever their case, and a name the entity does not map is skipped
    // without error.
    auto e = TTesteJson::create(R"({"OBJ":{"INTEIRO":7,"texto":"abc","Desconhecido":1}})");
    EXPECT_EQ(e->Inteiro, 7);
    EXPECT_EQ(e->Texto, "abc");

    // XML goes through the same create call; the lower-case column shows that case is ignored on
    // this path too.
    plat::MemDataset cds;
    cds.FieldDefs().Add("INTEIRO", plat::FieldType::ftInteger);
    cds.FieldDefs().Add("texto", plat::FieldType::ftString, 10);
    cds.CreateDataSet();
    cds.Append();
    cds.Fields(0).SetAsInteger(8);
    cds.Fields(1).SetAsString("de xml");
    cds.Post();
    auto x = TTesteJson::create(cds.XMLData());
    EXPECT_EQ(x->Inteiro, 8);
    EXPECT_EQ(x->Texto, "de xml");
    // Compares only the start of the text, so the class is fixed but the wording of the message is
    // free.
    EXPECT_EQ(Erro([] { TTesteJson::create("<?xml version=\"1.0\"?><DATAPACKET/>"); }).rfind("EXmlError: ", 0), 0u);
}

TEST(EntityJson, PacketShapes) {
    // A packet holds either "OBJ", with an object or an array of at most one, or "CAM" names
    // paired by position with "DAD" values. Pairing stops at the shorter list: three names with
    // two values leave Real at 1. Packets refused for their shape write nothing, even when their
    // first name is valid; the last case fails on a value instead, after Real has become 2.5.
    struct Case {
        const char* pacote;
        std::string erro;   // "" when it loads
        int inteiro;        // Inteiro afterwards (starts at 1)
        const char* texto;  // Texto afterwards (starts at "antes")
        // The default lets the many cases that never touch Real leave it out.
        double real = 1;    // Real afterwards (starts at 1)
    } cases[] = {
        {R"({"OBJ":[{"Inteiro":5,"Texto":"um"}]})", "", 5, "um"},
        {R"({"OBJ":{"Inteiro":5}})", "", 5, "antes"},
        {R"({"OBJ":[]})", "", 1, "antes"},
        {R"({"OBJ":[{"Inteiro":5},{"Inteiro":6}]})",
         "Exception: Esse pacote Json precisa ser desmontado em uma lista de TTesteJson", 1, "antes"},
        {R"({"CAM":["INTEIRO","TEXTO"],"DAD":["9","nove"]})", "", 9, "nove"},
        {R"({"CAM":["inteiro"],"DAD":8})", "", 8, "antes"},                         // one column, a single value
        {R"({"CAM":["Inteiro","Texto","Real"],"DAD":[3,"tres"]})", "", 3, "tres"},  // to the shorter
        {R"({"CAM":["Inteiro"],"DAD":[3,"x","y"]})", "", 3, "antes"},
        {R"({"CAM":["Inteiro"],"DAD":[4],"OBJ":{"Inteiro":5}})", "", 4, "antes"},  // "CAM" wins
        {R"({"CAM":["Nada","Texto"],"DAD":[1,"dois"]})", "", 1, "dois"},           // unknown name skipped
        {"{", kInvalido, 1, "antes"},
        {"", kInvalido, 1, "antes"},
        {"[1]", "EInvalidCast: Invalid class typecast", 1, "antes"},
        {"\"texto\"", "EInvalidCast: Invalid class typecast", 1, "antes"},
        {R"({"CAM":[1],"DAD":[2]})", kInvalido, 1, "antes"},
        {R"({"CAM":["Texto",1],"DAD":["x",2]})", kInvalido, 1, "antes"},  // nothing written
        {R"({"CAM":"Texto","DAD":"x"})", kInvalido, 1, "antes"},
        {R"({"CAM":null,"DAD":null})", kInvalido, 1, "antes"},
        {R"({"CAM":["Texto","Inteiro"]})", kInvalido, 1, "antes"},
        {R"({"CAM":["Texto","Inteiro"],"DAD":"x"})", kInvalido, 1, "antes"},
        {R"({"CAM":["Texto"],"DAD":{"a":1}})", kInvalido, 1, "antes"},
        {R"({"OBJ":5})", kInvalido, 1, "antes"},
        {R"({"OBJ":[5]})", kInvalido, 1, "antes"},
        {R"({"Inteiro":5})", "", 5, "antes"},                // a bare object, in the standard form
        {R"({"Inteiro":6,"X":{"OBJ":1}})", "", 6, "antes"},  // "OBJ" only deeper: the object itself
        // The standard form's opening only deeper in: the marshal rules (texts
        // only as strings), after a round trip through the writer (15
        // significant digits) when the text names "OBJ".
        {R"({"Real":0.12345678901234567,"Texto":"x","X":{"OBJ":1}})", "", 1, "x", 0.123456789012346},
        {R"({"Real":0.12345678901234567,"Texto":"x","X":"{\"OBJ\":1}"})", "", 1, "x", 0.12345678901234567},
        {R"({"Real":2.5,"X":{"CAM":1}})", "", 1, "antes", 2.5},
        {R"({"Real":2.5,"Texto":5,"X":{"OBJ":1}})", "EConvertError: Valor JSON inválido para o atributo Texto: 5", 1,
         "antes", 2.5},
    };
    for (const auto& c : cases) {
        TTesteJson e;
        e.Inteiro = 1;
        e.Texto = "antes";
        e.Real = 1;
        // The entity is checked after a refusal as well, so each case fixes both the message and
        // what was written.
        EXPECT_EQ(Erro([&] { e.loadJSONString(c.pacote); }), c.erro.empty() ? "(nothing thrown)" : c.erro) << c.pacote;
        EXPECT_EQ(e.Inteiro, c.inteiro) << c.pacote;
        EXPECT_EQ(e.Texto, c.texto) << c.pacote;
        // Exact comparison is intended: it separates 0.123456789012346, rounded by the trip
        // through the writer, from 0.12345678901234567, read directly.
        EXPECT_EQ(e.Real, c.real) << c.pacote;
    }
}

// A bare object as deep as the reader takes: wrapped in the standard form it
// no longer parses, and is refused.
TEST(EntityJson, ABareObjectTooDeepToWrapIsRefused) {
    // Starts a little under the reader's limit and adds brackets until a parse fails. The loop
    // therefore ends on the first depth refused, and one level less is the deepest accepted.
    int niveis = plat::kJsonMaxDepth - 8;
    while (plat::ParseJson("{\"Inteiro\":5,\"A\":" + std::string(niveis, '[') + "1" + std::string(niveis, ']') + "}"))
        ++niveis;
    const std::string pacote =
        "{\"Inteiro\":5,\"A\":" + std::string(niveis - 1, '[') + "1" + std::string(niveis - 1, ']') + "}";
    // Proves that the packet is valid by itself, so the refusal below can come only from the
    // wrapping, which adds depth. It also stops the test if the search began at a depth already
    // refused.
    ASSERT_TRUE(plat::ParseJson(pacote));
    TTesteJson e;
    e.Inteiro = 1;
    EXPECT_EQ(Erro([&] { e.loadJSONString(pacote); }), "EConvertError: O texto não é um objeto JSON");
    EXPECT_EQ(e.Inteiro, 1);
}

// The message names the property as it is mapped, not as the packet spells it: "INTEIRO" is
// reported as Inteiro and "momento" as Momento. In the last packet the bytes are passed over
// without error, and loading goes on to the impossible date.
TEST(EntityJson, FailedValueNamesPropertyAndValueAndKeepsEarlierWrites) {
    struct Case {
        const char* pacote;
        const char* erro;
    } cases[] = {
        {R"({"CAM":["Texto","Inteiro"],"DAD":["novo","4A"]})",
         "Exception: Erro ao carregar JSON Não foi possivel carregar o objeto TTesteJson Erro ao preencher atributo "
         "\"Inteiro\".\rValor: 4A"},
        {R"({"CAM":["Texto","INTEIRO"],"DAD":["novo",null]})",
         "Exception: Erro ao carregar JSON Não foi possivel carregar o objeto TTesteJson Erro ao preencher atributo "
         "\"Inteiro\".\rValor: null"},
        {R"({"CAM":["Texto","Inteiro"],"DAD":["novo",""]})",
         "Exception: Erro ao carregar JSON Não foi possivel carregar o objeto TTesteJson Erro ao preencher atributo "
         "\"Inteiro\".\rValor: "},
        {R"({"OBJ":{"Texto":"novo","bytes":"AQI=","momento":"31/02/2026"}})",
         "Exception: Erro ao carregar JSON Não foi possivel carregar o objeto TTesteJson Erro ao preencher atributo "
         "\"Momento\".\rValor: 31/02/2026"},
    };
    for (const auto& c : cases) {
        TTesteJson e;
        EXPECT_EQ(Erro([&] { e.loadJSONString(c.pacote); }), c.erro) << c.pacote;
        // Texto comes before the failing property in each packet, and a failed load does not undo
        // what it has already written.
        EXPECT_EQ(e.Texto, "novo") << c.pacote;
    }
}

TEST(EntityJson, SetValueFromJsonByPropertyType) {
    // A day with a half-day fraction, noon, which no case supplies; finding it afterwards proves
    // that the property was not touched.
    const plat::TDateTime kAntes = 45000.5;
    struct Case {
        const char* propriedade;
        const char* json;  // one JSON value
        const char* erro;  // class of what is thrown, "" when written
        // Runs after a throw too, where it checks that the old value is still there.
        std::function<bool(const TTesteJson&)> confere;
    } cases[] = {
        {"Ativo", "true", "", [](auto& e) { return e.Ativo; }},
        {"Ativo", "\"true\"", "", [](auto& e) { return !e.Ativo; }},
        {"Ativo", "1", "", [](auto& e) { return !e.Ativo; }},
        {"Ativo", "null", "", [](auto& e) { return !e.Ativo; }},
        {"Inteiro", "42", "", [](auto& e) { return e.Inteiro == 42; }},
        {"Inteiro", "-2147483648", "", [](auto& e) { return e.Inteiro == INT32_MIN; }},
        {"Inteiro", "3.0", "", [](auto& e) { return e.Inteiro == 3; }},
        {"Inteiro", "2.5", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Inteiro", "2147483648", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Inteiro", "18446744073709551615", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Inteiro", "1e20", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Inteiro", "\" 12\"", "", [](auto& e) { return e.Inteiro == 12; }},
        {"Inteiro", "\"$1F\"", "", [](auto& e) { return e.Inteiro == 31; }},
        {"Inteiro", "\"12 \"", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Inteiro", "null", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Inteiro", "true", "EConvertError", [](auto& e) { return e.Inteiro == 9; }},
        {"Grande", "\"9000000000\"", "", [](auto& e) { return e.Grande == 9000000000LL; }},
        {"Grande", "9000000000", "", [](auto& e) { return e.Grande == 9000000000LL; }},
        {"Grande", "\"x\"", "EConvertError", [](auto& e) { return e.Grande == 9; }},
        {"Texto", "\"novo\"", "", [](auto& e) { return e.Texto == "novo"; }},
        {"Texto", "\"\"", "", [](auto& e) { return e.Texto == "antes"; }},
        {"Texto", "null", "", [](auto& e) { return e.Texto == "antes"; }},
        {"Texto", "12.5", "", [](auto& e) { return e.Texto == "12.5"; }},
        {"Texto", "false", "", [](auto& e) { return e.Texto == "false"; }},
        {"Real", "12.5", "", [](auto& e) { return e.Real == 12.5; }},
        {"Real", "7", "", [](auto& e) { return e.Real == 7; }},
        {"Real", "\"1.234,5\"", "", [](auto& e) { return e.Real == 1234.5; }},
        {"Real", "\"12.5\"", "", [](auto& e) { return e.Real == 125; }},
        {"Real", "\"abc\"", "", [](auto& e) { return e.Real == 0; }},
        {"Real", "\"inf\"", "", [](auto& e) { return e.Real == 0; }},
        {"Real", "null", "", [](auto& e) { return e.Real == 0; }},
        {"Momento", "\"\"", "", [](auto& e) { return e.Momento == 0; }},
        {"Momento", "null", "", [](auto& e) { return e.Momento == 0; }},
        {"Dia", "\"0\"", "", [](auto& e) { return e.Dia == 0; }},
        {"Hora", "0", "", [](auto& e) { return e.Hora == 0; }},
        {"Momento", "\"17/12/2026 10:00:00\"", "",
         [](auto& e) {
             return e.Momento == plat::EncodeDateTime({2026, 12, 17, 10, 0, 0, 0});
         }},
        {"Momento", "\"17/12/2026 25:00:00\"", "EConvertError", [=](auto& e) { return e.Momento == kAntes; }},
        {"Dia", "\"01/02/2026\"", "",
         [](auto& e) {
             // Day comes before month: 01/02 is the first of February.
             return e.Dia == plat::EncodeDateTime({2026, 2, 1});
         }},
        {"Dia", "\"01/02/2026 10:00\"", "EConvertError", [=](auto& e) { return e.Dia == kAntes; }},
        {"Hora", "\"10:30:15\"", "",
         [](auto& e) {
             // A time without a date sits on day zero, 30/12/1899.
             return e.Hora == plat::EncodeDateTime({1899, 12, 30, 10, 30, 15});
         }},
        {"Hora", "\"01/02/2026\"", "EConvertError", [=](auto& e) { return e.Hora == kAntes; }},
        {"Dia", "45000", "EConvertError", [=](auto& e) { return e.Dia == kAntes; }},
        // Bytes are an object reference, left out of the JSON object: nothing is loaded.
        {"Bytes", "\"AQI=\"", "", [](auto& e) { return e.Bytes == TBytes{7}; }},
        {"Bytes", "null", "", [](auto& e) { return e.Bytes == TBytes{7}; }},
        {"Bytes", "[1,2]", "", [](auto& e) { return e.Bytes == TBytes{7}; }},
    };
    for (const auto& c : cases) {
        TTesteJson e;
        // Integers accept 3.0 but not 2.5, nor a value beyond 32 bits. As text, a leading space
        // and hexadecimal after a dollar sign are taken, so "$1F" gives 16 + 15 = 31, but a
        // trailing space is refused.
        e.Inteiro = 9;
        e.Grande = 9;
        // Empty text and null leave this value as it is, while numbers and Booleans are stored as
        // their text.
        e.Texto = "antes";
        // In text the point is dropped as a thousands mark and the comma is the decimal: "1.234,5"
        // gives 1234.5 and "12.5" gives 125, while the JSON number 12.5 stays 12.5. Text that is
        // no number, and null, give 0 rather than an error.
        e.Real = 9;
        // Starts true because anything but a JSON true, even the text "true", must turn it false.
        e.Ativo = true;
        e.Momento = kAntes;
        e.Dia = kAntes;
        e.Hora = kAntes;
        e.Bytes = {7};
        // The result is used without a check, so each json text in the table must itself be valid
        // JSON.
        const plat::Json v = *plat::ParseJson(c.json);
        std::string erro = Erro([&] { e.SetValueFromJson(*e.Mapa().Propriedade(c.propriedade), v); });
        // Keeps what precedes the first colon, the class name, so the table need not repeat
        // messages.
        erro = erro == "(nothing thrown)" ? "" : erro.substr(0, erro.find(':'));
        EXPECT_EQ(erro, c.erro) << c.propriedade << " " << c.json;
        EXPECT_TRUE(c.confere(e)) << c.propriedade << " " << c.json;
    }
    TTesteJson e;
    // Called directly, the conversion error arrives as it was thrown; through loadJSONString a bad
    // date is reported inside the longer message that names the class and property.
    EXPECT_EQ(Erro([&] { e.SetValueFromJson(*e.Mapa().Propriedade("Dia"), plat::Json("31/02/2026")); }),
              "EConvertError: '31/02/2026' is not a valid date");
}
