/*
 * Checks the token-by-token JSON reader and the path lookup over a parsed document. The reader is
 * driven by calling Read until it returns false, and after each call the kind, path and text of
 * the current token can be asked for. The lookup works on a whole Json value instead and returns a
 * pointer into it, or null when nothing is there.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/JsonPath.h"
#include "platform/JsonReader.h"

using namespace plat;

namespace {

// "Kind Path Value" per token.
std::string Tokens(const std::string& json) {
    TJsonTextReader r(json);
    std::string out;
    while (r.Read()) out += std::string(JsonTokenName(r.TokenType())) + " " + r.Path() + " " + r.Value() + "|";
    return out;
}

}  // namespace

TEST(JsonTextReader, KindsPathsAndTexts) {
    // A container's start and end carry its own path, and a name that is not a plain word is
    // written in brackets, as ['a b']. Numbers keep their text, so 2.50 does not shrink to 2.5.
    // Only a string with both date and time becomes a Date: "2024-05-01" stays a String.
    EXPECT_EQ(Tokens(R"({"OBJ":[{"CODIGO":1,"VALOR":2.50,"NOME":"a","OK":true,"X":null,)"
                     R"("D":"2024-05-01T13:45:10","F":"2024-05-01"}],"a b":{"c":[[7]]}})"),
              "StartObject  |PropertyName OBJ OBJ|StartArray OBJ |StartObject OBJ[0] |"
              "PropertyName OBJ[0].CODIGO CODIGO|Integer OBJ[0].CODIGO 1|"
              "PropertyName OBJ[0].VALOR VALOR|Float OBJ[0].VALOR 2.50|"
              "PropertyName OBJ[0].NOME NOME|String OBJ[0].NOME a|"
              "PropertyName OBJ[0].OK OK|Boolean OBJ[0].OK true|"
              "PropertyName OBJ[0].X X|Null OBJ[0].X (empty)|"
              "PropertyName OBJ[0].D D|Date OBJ[0].D 2024-05-01T13:45:10|"
              "PropertyName OBJ[0].F F|String OBJ[0].F 2024-05-01|"
              "EndObject OBJ[0] |EndArray OBJ |"
              "PropertyName ['a b'] a b|StartObject ['a b'] |PropertyName ['a b'].c c|StartArray ['a b'].c |"
              "StartArray ['a b'].c[0] |Integer ['a b'].c[0][0] 7|EndArray ['a b'].c[0] |EndArray ['a b'].c |"
              "EndObject ['a b'] |EndObject  |");
}

TEST(JsonTextReader, TypedValuesAndSkip) {
    TJsonTextReader r(R"([9223372036854775807, 1.5, false, "2024-05-01T13:45:10", {"a":[1,{"b":2}]}, 3])");
    // The first Read gives the start of the array, the second its first element.
    ASSERT_TRUE(r.Read() && r.Read());
    EXPECT_EQ(r.AsInt64(), INT64_MAX);
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(r.AsDouble(), 1.5);
    ASSERT_TRUE(r.Read());
    EXPECT_FALSE(r.AsBoolean());
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(r.AsDateTime(), EncodeDateTime({2024, 5, 1, 13, 45, 10}));
    ASSERT_TRUE(r.Read());
    ASSERT_EQ(r.TokenType(), JsonToken::StartObject);
    // Skip moves from the start of the object to its matching end, past the array and object
    // nested inside. The next Read then gives the 3 at position 5.
    r.Skip();
    EXPECT_EQ(r.TokenType(), JsonToken::EndObject);
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(r.Value(), "3");
    EXPECT_EQ(r.Path(), "[5]");
    EXPECT_THROW(r.AsBoolean(), EConvertError);
}

TEST(JsonTextReader, ErrorsComeAfterTheTokensBeforeThem) {
    TJsonTextReader r(R"({"a":1,"b":})");
    // The four tokens are the object's start, name a, its 1 and name b. The missing value is
    // noticed only by the fifth Read.
    ASSERT_TRUE(r.Read() && r.Read() && r.Read() && r.Read());
    EXPECT_EQ(r.Value(), "b");
    EXPECT_THROW(r.Read(), EJsonReaderError);

    const std::string fundo512 = std::string(512, '[') + std::string(512, ']');
    TJsonTextReader ok(fundo512);
    while (ok.Read()) {
    }
    // One more bracket makes 513 levels, one beyond the deepest nesting accepted.
    TJsonTextReader fundo("[" + fundo512 + "]");
    auto ateOFim = [](TJsonTextReader& leitor) {
        while (leitor.Read()) {
        }
    };
    EXPECT_THROW(ateOFim(fundo), EJsonReaderError);
    // \xC3 opens a two-byte UTF-8 sequence, but \x28 is a plain parenthesis and cannot continue
    // it.
    TJsonTextReader utf8("[\"\xC3\x28\"]");
    EXPECT_THROW(ateOFim(utf8), EJsonReaderError);
}

TEST(FindJsonPath, DottedNamesAndPositions) {
    const Json doc = *ParseJson(R"({"a":{"b":5},"l":[{"c":"x"},7],"x.y":1})");
    struct Case {
        const char* path;
        const char* esperado;  // null: absent
    } cases[] = {{"a.b", "5"},     {"l[0].c", "\"x\""}, {"l[1]", "7"},     {"['x.y']", "1"}, {"a", "{\"b\":5}"},
                 {"a.c", nullptr}, {"l[2]", nullptr},   {"a[0]", nullptr}, {"l.c", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        const Json* v = FindJsonPath(doc, c.path);
        if (!c.esperado) {
            // An empty path names the document itself, so its null entry in the table does not
            // mean absent.
            if (std::string(c.path).empty())
                EXPECT_EQ(v, &doc);
            else
                EXPECT_EQ(v, nullptr) << c.path;
        } else {
            ASSERT_NE(v, nullptr) << c.path;
            EXPECT_EQ(WriteJson(*v), c.esperado) << c.path;
        }
    }
    // A malformed path raises an error, unlike a well-formed one that leads nowhere, which gives
    // null.
    for (const char* ruim : {".a", "a..b", "a[", "a[x]", "['a"})
        EXPECT_THROW(FindJsonPath(doc, ruim), EConvertError) << ruim;
}
