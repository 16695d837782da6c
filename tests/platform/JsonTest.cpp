#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Json.h"

using plat::Json;
using plat::JsonValueText;
using plat::ParseJson;
using plat::WriteJson;

namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(PlatformJson, RepeatedNameKeepsItsFirstValueAtAnyDepth) {
    auto v = ParseJson(R"({"a":1,"a":2,"o":{"b":{"x":1},"b":3},"c":[{"d":1,"d":{"e":2}}]})");
    ASSERT_TRUE(v);
    EXPECT_EQ(WriteJson(*v), R"({"a":1,"o":{"b":{"x":1}},"c":[{"d":1}]})");
}

TEST(PlatformJson, NestingUpTo512Parses) {
    EXPECT_TRUE(ParseJson(Nested(512)));
    EXPECT_FALSE(ParseJson(Nested(513)));
    EXPECT_FALSE(ParseJson(std::string(100000, '[')));
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseJson("[\"" + std::string(600, '[') + "\"]"));
}

// One table over what the reader decides: the value read (as written back)
// or none.
TEST(PlatformJson, ReadsEachTextToTheSameDocument) {
    struct Case {
        std::string text;
        std::optional<std::string> written;
    };
    const Case cases[] = {
        // 512 levels and no more, a value dropped under a repeated name counted too.
        {"[" + Nested(511) + "]", "[" + Nested(511) + "]"},
        {"[" + Nested(512) + "]", std::nullopt},
        {"{\"a\":" + Nested(512) + "}", std::nullopt},
        {"{\"a\":1,\"a\":" + Nested(512) + "}", std::nullopt},
        {"{\"a\":1,\"a\":" + Nested(511) + "}", R"({"a":1})"},
        {"[" + std::string(512, '{') + "]", std::nullopt},
        // Repeated names: the first value stays, a later one is dropped whole,
        // the same name in another object or letter case is another name.
        {R"({"a":[1,{"b":2}],"a":{"c":[3]},"A":4})", R"({"a":[1,{"b":2}],"A":4})"},
        {R"({"a":{"a":1,"a":2},"b":{"a":3}})", R"({"a":{"a":1},"b":{"a":3}})"},
        {R"([{"x":1,"x":2},{"x":3,"x":4}])", R"([{"x":1},{"x":3}])"},
        {R"({"":1,"":2})", R"({"":1})"},
        {R"({"a":1,"a":[1,})", std::nullopt},
        // Numbers: signed 64-bit integers, a larger integer as a double.
        {"[-0,0.0,1E2,-9223372036854775808,9223372036854775808,1.5e-7]",
         "[0,0,100,-9223372036854775808,9.22337203685478E18,1.5E-7]"},
        {"[-9223372036854775809]", "[-9.22337203685478E18]"},
        {"[01]", std::nullopt},
        {"[1.]", std::nullopt},
        {"[-]", std::nullopt},
        // Scalars at the top, strings, errors after a good value.
        {"12", "12"},
        {" \"a\\u00e7\\ud83d\\ude00\" ", "\"a\xC3\xA7\xF0\x9F\x98\x80\""},
        {"null", "null"},
        {"[\"\\ud800\"]", std::nullopt},
        {"{} {}", std::nullopt},
        {"[]]", std::nullopt},
        {"{\"a\"}", std::nullopt},
        {"{\"a\":1,}", std::nullopt},
        {std::string("[\"a\0\"]", 6), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = ParseJson(c.text);
        if (!c.written) {
            EXPECT_FALSE(v) << c.text;
        } else {
            ASSERT_TRUE(v) << c.text;
            EXPECT_EQ(WriteJson(*v), *c.written) << c.text;
        }
    }
}

// Many members and many objects: every one kept in order, lookups by name work.
TEST(PlatformJson, WideObjectsAndLongArraysReadWhole) {
    std::string wide = "{";
    std::string many = "[";
    for (int i = 0; i < 5000; ++i) {
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
        many += i ? ",{}" : "{}";
    }
    wide += ",\"k7\":-1}";
    many += "]";
    auto w = ParseJson(wide);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), 5000u);
    EXPECT_EQ((*w)["k4321"], 4321);
    EXPECT_EQ((*w)["k7"], 7);
    EXPECT_EQ(w->begin().key(), "k0");
    auto m = ParseJson(many);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size(), 5000u);
    EXPECT_TRUE(m->back().is_object() && m->back().empty());
}

TEST(PlatformJson, TextThatIsNotStrictJsonGivesNoValue) {
    for (const char* text : {"", "x", "{a:1}", "[1,]", "{\"a\":1", "[1] x", "'a'", "[\"\xC3\"]", "[\"\xFF\"]",
                             "[\"\xED\xA0\x80\"]", "[1e999]", "[NaN]", "[\"a\tb\"]", "// c\n1"}) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
    EXPECT_TRUE(ParseJson("[\"\xC3\xA7\"]"));
}

// Strings that cannot be valid are refused before the parser runs (a long
// one would cost its error message several copies); the escapes and quotes
// of valid strings still read.
TEST(PlatformJson, StringsThatCannotBeValidGiveNoValue) {
    for (const std::string& text : {std::string("{\"a\":\"") + std::string(1 << 20, 'x'), std::string("[\"a\nb\"]"),
                                    std::string("[\"a\\qb\"]"), std::string("[\"a\\"), std::string("[\"a\0b\"]", 7)})
        EXPECT_FALSE(ParseJson(text)) << text.substr(0, 20);
    const auto valid = ParseJson(R"(["\"\\\/\b\f\n\r\t\u00e9", "[{\"", 1])");
    ASSERT_TRUE(valid);
    EXPECT_EQ((*valid)[0].get<std::string>(), "\"\\/\b\f\n\r\t\xC3\xA9");
    EXPECT_EQ((*valid)[1].get<std::string>(), "[{\"");
}

TEST(PlatformJson, NumbersWriteInTheGeneralForm) {
    struct Case {
        Json value;
        const char* text;
    };
    const Case cases[] = {
        {Json(0.29 * 100), "29"},
        {Json(12.0), "12"},
        {Json(0.25), "0.25"},
        {Json(-1.5e-7), "-1.5E-7"},
        {Json(int64_t{-9223372036854775807LL - 1}), "-9223372036854775808"},
        {Json(std::numeric_limits<double>::infinity()), "null"},
        {Json(std::nan("")), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteJson(c.value), c.text);
        EXPECT_EQ(JsonValueText(c.value), c.text);
    }
    // An integer larger than 64 bits allows is read as a double, written in 15 digits.
    auto big = ParseJson("[18446744073709551615,9223372036854775807]");
    ASSERT_TRUE(big);
    EXPECT_TRUE((*big)[0].is_number_float());
    EXPECT_TRUE((*big)[1].is_number_integer() && !(*big)[1].is_number_unsigned());
    EXPECT_EQ(WriteJson(*big), "[1.84467440737096E19,9223372036854775807]");
}

TEST(PlatformJson, ValueTextOfEachKind) {
    auto v = ParseJson(R"({"s":"a\"b","i":7,"t":true,"f":false,"n":null,"o":{},"a":[1]})");
    ASSERT_TRUE(v);
    EXPECT_EQ(JsonValueText((*v)["s"]), "a\"b");
    EXPECT_EQ(JsonValueText((*v)["i"]), "7");
    EXPECT_EQ(JsonValueText((*v)["t"]), "true");
    EXPECT_EQ(JsonValueText((*v)["f"]), "false");
    EXPECT_EQ(JsonValueText((*v)["n"]), "null");
    EXPECT_EQ(JsonValueText((*v)["o"]), "");
    EXPECT_EQ(JsonValueText((*v)["a"]), "");
}

TEST(PlatformJson, WriterEscapesAndReplacesBadBytes) {
    Json v = Json::object();
    v["k\n"] = std::string("a\x01\"\\\xC3\xA7\xFF/");
    EXPECT_EQ(WriteJson(v), "{\"k\\n\":\"a\\u0001\\\"\\\\\xC3\xA7\xEF\xBF\xBD/\"}");
    EXPECT_TRUE(ParseJson(WriteJson(v)));
}

// Reading a few top-level members: the same rules as the whole reading (a
// value exactly when it gives one), the members of those names in their
// order, and nothing else kept.
TEST(PlatformJson, MembersOfTheTopAreReadByTheSameRules) {
    struct Case {
        std::string text;
        std::optional<std::string> written;
    };
    const Case cases[] = {
        {R"({"LIS":[1],"x":{"LIS":2},"TAG":null,"LIS":3,"y":[{"TAG":4}]})", R"({"LIS":[1],"TAG":null})"},
        {R"({"L\u0049S":5})", R"({"LIS":5})"},
        {R"({"x":1})", "{}"},
        {R"([{"LIS":1}])", "{}"},
        {R"("LIS")", "{}"},
        {"[" + Nested(511) + "]", "{}"},
        {"[" + Nested(512) + "]", std::nullopt},
        {"{\"x\":" + Nested(512) + "}", std::nullopt},
        {R"({"LIS":1,"x":[1,]})", std::nullopt},
        {"{\"LIS\":1,\"x\":\"\xFF\"}", std::nullopt},
        {R"({"LIS":1} {})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = plat::ParseJsonMembers(c.text, {"LIS", "TAG"});
        EXPECT_EQ(v.has_value(), ParseJson(c.text).has_value()) << c.text;
        if (!c.written) {
            EXPECT_FALSE(v) << c.text;
        } else {
            ASSERT_TRUE(v) << c.text;
            EXPECT_EQ(WriteJson(*v), *c.written) << c.text;
        }
    }
}

// The quick look says no only when no member of the name can be there.
TEST(PlatformJson, AMemberNameIsMissedNeverByTheQuickLook) {
    struct Case {
        const char* text;
        const char* name;
        bool may;
    };
    const Case cases[] = {
        {R"({"LIS":1})", "LIS", true},
        {R"({"x":{"LIS":1}})", "LIS", true},
        {R"({"x":"LIS"})", "LIS", true},  // a value: the reading tells
        {R"({"LISTA":1,"lis":2})", "LIS", false},
        {R"({"L\u0049S":1})", "LIS", true},
        {R"({"x":"\u0041"})", "LIS", true},  // any \u escape could spell it
        {R"({"a\/b":1})", "a/b", true},
        {R"({"ab":1})", "a/b", true},  // a name with an escapable character: not told
        {"", "LIS", false},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::JsonMayHaveMember(c.text, c.name), c.may) << c.text << " " << c.name;
}
