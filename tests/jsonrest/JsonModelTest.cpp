/*
 * Runs the lenient JSON reader, printer, object, array, value and tokener classes, with the
 * log-masking functions, against fixed texts and expected results. Most reader tests build a
 * TJSONObject or TJSONArray from a text and compare what toString prints, so reading and printing
 * are checked together. Tests of failing input take the exception's text through MessageOf and
 * compare its wording and its character position. Tests hold their own data and need no order
 * among themselves; what they share are the constants for true and null, which are compared by
 * identity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/ucSegredos.h"
#include "jsonrest/uJSON.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"
#include "support/TestSupport.h"

using namespace ujson;

using testsupport::MessageOf;

// The table pins how unquoted or odd input is typed: 010 is decimal 10 and not octal, 12abc stays
// text, and inf, nan and 1e999 become strings because no finite number can hold them. A repeated
// name keeps both members, a lone surrogate or a bad byte becomes U+FFFD, and text after the
// closing bracket is ignored.
TEST(JsonModelReader, LenientFormsReadAsTheirValues) {
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"{a:1}", R"({"a":1})"},
        {"{'a' = 'x'; b => 2,}", R"({"a":"x","b":2})"},
        {"{# c\n a:1, // d\n /* e */ b:2}", R"({"a":1,"b":2})"},
        {"{a: hello world }", R"({"a":"hello world"})"},
        {"{a:TRUE,b:Null,c:False}", R"({"a":true,"b":null,"c":false})"},
        {"{a:010,b:0x1F,c:.5,d:1e5,e:12abc,f:99999999999}",
         R"({"a":10,"b":31,"c":0.5,"d":100000,"e":"12abc","f":99999999999})"},
        {"{a:1,a:2}", R"({"a":1,"a":2})"},
        {R"({"a":"x\by\qz"})", "{\"a\":\"x\\u0008yqz\"}"},
        {"{a:-inf,b:inf,c:nan,d:1e999}", R"({"a":"-inf","b":"inf","c":"nan","d":"1e999"})"},
        {R"({"s":"\ud83d\ude00 \ud800x \udc00"})", "{\"s\":\"\xF0\x9F\x98\x80 \xEF\xBF\xBDx \xEF\xBF\xBD\"}"},
        {"{\"s\":\"a\xFF\"}", "{\"s\":\"a\xEF\xBF\xBD\"}"},
        {"{a:[1,2]} trailing text", R"({"a":[1,2]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(TJSONObject(c.text).toString(), c.printed) << c.text;

    TJSONObject o("{a:TRUE,b:Null,c:.5,d:99999999999,e:5.0}");
    // These compare pointers, not contents: the reader must hand out the one shared true and the
    // one shared null, whatever the letter case in the text.
    EXPECT_EQ(o.opt("a"), _Boolean::_TRUE());
    EXPECT_EQ(o.opt("b"), TJSONObject::Null());
    EXPECT_EQ(o.opt("c")->className(), "_Double");
    // 99999999999 is above 2147483647, the largest 32-bit integer, so the value is held as a
    // _Double although it has no fraction.
    EXPECT_EQ(o.opt("d")->className(), "_Double");
    // 5.0 prints as 5 and so reads back as an integer.
    EXPECT_EQ(o.opt("e")->className(), "_Double");
    EXPECT_EQ(TJSONObject(o.toString()).opt("e")->className(), "_Integer");
}

// A separator with nothing before it adds an empty element, but one just before the closing
// bracket adds none: [,1] has two elements and [1,] has one.
TEST(JsonModelReader, ArraysWithEmptyElements) {
    struct Case {
        const char* text;
        const char* printed;
        int length;
    };
    const Case cases[] = {
        {"[1,,2]", "[1,null,2]", 3}, {"[,1]", "[null,1]", 2}, {"[1,]", "[1]", 1}, {"[]", "[]", 0},
        {"[1;2]", "[1,2]", 2},
    };
    for (const auto& c : cases) {
        TJSONArray a(c.text);
        EXPECT_EQ(a.toString(), c.printed) << c.text;
        EXPECT_EQ(a.length(), c.length) << c.text;
    }
    TJSONArray a("[1,,2]");
    // The empty element is a null pointer, not the shared null object, yet it prints as null and
    // isNull accepts it. Callers of opt must therefore test for nullptr.
    EXPECT_EQ(a.opt(1), nullptr);
    EXPECT_TRUE(a.isNull(1));
}

TEST(JsonModelReader, SyntaxErrorsCarryPositionAndNeighbourhood) {
    // Positions start at 1 and name the next character to read. In {"a" 1} the digit is character
    // 6 and has been consumed when the error is raised, hence 7. The ten characters shown as the
    // neighbourhood are cut from the location text " at character 7 of ...", starting at its 7th
    // character, which gives "aracter 7 ".
    EXPECT_EQ(
        MessageOf<ParseException>([] { TJSONObject("{\"a\" 1}"); }),
        "Expected a \":\" after a key at character 7 of {\"a\" 1} próximo a : aracter 7 \n\r erro no caracter : 7");
    // Reading the end of a text also advances the position, so an empty text reports character 2,
    // not 1.
    EXPECT_EQ(MessageOf<ParseException>([] { TJSONObject(""); }),
              "A TJSONObject must begin with \"{\" at character 2 of  próximo a : at charact\n\r erro no caracter : 2");
    EXPECT_EQ(MessageOf<ParseException>([] { TJSONArray(""); }),
              "A TJSONArray must start with \"[\" at character 2 of  próximo a : at charact\n\r erro no caracter : 2");
    const std::string comment = MessageOf<ParseException>([] { TJSONObject("{a:1 /* x"); });
    // rfind with a start of 0 can match only at the beginning, so this is a prefix test. The text
    // has 9 characters: the next position is 10, and reading the end makes it 11.
    EXPECT_EQ(comment.rfind("Unclosed comment. at character 11 of {a:1 /* x", 0), 0u) << comment;
    EXPECT_NE(comment.find(" próximo a : ter 11 of "), std::string::npos) << comment;
    struct Case {
        const char* text;
        const char* start;
    };
    const Case cases[] = {
        {"{a:1", "Expected a \",\" or \"}\""},
        {"{a:1,", "A TJSONObject must end with \"}\""},
        {"{a:1 b:2}", "Expected a \",\" or \"}\""},
        {"[1 {}]", "Expected a \",\" or \"]\""},
        {"{a:}", "Missing value."},
        {"[1,2,", "Missing value."},
        {"{a:'x\n'}", "Unterminated string"},
        {"{a:\"\\u12\"}", "Substring bounds error"},
    };
    for (const auto& c : cases) {
        const std::string m = MessageOf<ParseException>([&] {
            // The first character picks the class, so that an array text meets the array's own
            // messages and not the object's complaint about a missing brace.
            if (c.text[0] == '[')
                TJSONArray(std::string(c.text));
            else
                TJSONObject(std::string(c.text));
        });
        EXPECT_EQ(m.rfind(c.start, 0), 0u) << c.text << " -> " << m;
    }
    // Percent signs and other format characters are taken literally.
    EXPECT_NE(MessageOf<ParseException>([] { TJSONObject("%s%d"); }).find("of %s%d"), std::string::npos);
    // Four characters are there but are no hexadecimal number, so the failure is the platform's
    // conversion error. Code that catches only ParseException does not see it.
    EXPECT_THROW(TJSONObject("{a:\"\\uZZZZ\"}"), plat::EConvertError);
}

TEST(JsonModelReader, NestingPast512IsASyntaxError) {
    // Depth 512 is the last one accepted. In the deeper text the 513th bracket is consumed before
    // the check raises, so the position is 514.
    const std::string ok = std::string(512, '[') + std::string(512, ']');
    EXPECT_EQ(TJSONArray(ok).toString(), ok);
    const std::string deep = std::string(513, '[') + std::string(513, ']');
    // The braces matter: TJSONArray(deep); as a statement would declare an empty array named deep
    // and read nothing.
    const std::string m = MessageOf<ParseException>([&] { TJSONArray{deep}; });
    EXPECT_EQ(m.rfind("Nesting too deep. at character 514 of ", 0), 0u) << m.substr(0, 60);
    EXPECT_THROW(TJSONObject("{a:" + std::string(100000, '[')), ParseException);
}

// Every form of member the reader accepts: the reader reads the secret, the
// log shows *** in its place and every other byte as it stands.
TEST(JsonModelReader, EveryFormItReadsIsMaskedForTheLog) {
    struct Case {
        const char* text;
        const char* name;
        const char* log;
    };
    const Case cases[] = {
        {R"({"TOK_TX_REFRESH_TOKEN":"SEGREDO"})", "TOK_TX_REFRESH_TOKEN", R"({"TOK_TX_REFRESH_TOKEN":"***"})"},
        {"{'TOK_TX_REFRESH_TOKEN':'SEGREDO \"x\"'}", "TOK_TX_REFRESH_TOKEN", R"({'TOK_TX_REFRESH_TOKEN':"***"})"},
        {"{TOK_CD_REDE:3,TOK_TX_REFRESH_TOKEN:'SEGREDO'}", "TOK_TX_REFRESH_TOKEN",
         R"({TOK_CD_REDE:3,TOK_TX_REFRESH_TOKEN:"***"})"},
        {"{TOK_TX_REFRESH_TOKEN:SEGREDO}", "TOK_TX_REFRESH_TOKEN", R"({TOK_TX_REFRESH_TOKEN:"***"})"},
        {"{ senha = SEGREDO com espaco ; n => 1 }", "senha", R"({ senha = "***" ; n => 1 })"},
        {R"({"pwd"=>"SEGREDO",})", "pwd", R"({"pwd"=>"***",})"},
        {"{\"password\" /* c */ : # x\n 'SEGREDO'}", "password", "{\"password\" /* c */ : # x\n \"***\"}"},
        {"{// c\n clientSecret // d\n : SEGREDO}", "clientSecret", "{// c\n clientSecret // d\n : \"***\"}"},
        {R"({'client\u0053ecret':"SEGREDO"})", "clientSecret", R"({'client\u0053ecret':"***"})"},
        {"{a:it's, pin: it's-SEGREDO }", "pin", R"({a:it's, pin: "***" })"},
        // A comment right after the value may hold the rest of it.
        {"{pin: SEGREDO#resto\n, n:1}", "pin", R"({pin: "***", n:1})"},
        {"{pin:{a:'SEGREDO'},n:1}", "pin", R"({pin:"***",n:1})"},
        {"{\"Token\":['SEGREDO',x]}", "Token", R"({"Token":"***"})"},
        {"{\"Token\":0x5E6D}", "Token", R"({"Token":"***"})"},
    };
    for (const auto& c : cases) {
        const TJSONObject json{std::string(c.text)};
        const std::string lido = json.getString(c.name);
        // Reading the value first proves that the masked member is the one that carries the
        // secret. The hexadecimal case cannot contain the word: 0x5E6D is 20480 + 3584 + 96 + 13 =
        // 24173, and the reader returns it in decimal.
        EXPECT_TRUE(lido.find("SEGREDO") != std::string::npos || lido == "24173") << c.text << " -> " << lido;
        EXPECT_EQ(MascararJson(c.text), c.log) << c.text;
    }
    // Without a secret word anywhere every byte stays, comments included.
    for (const char* t : {"{'a':'b', c: d e, \"n\" => [1,2], x:'y'}", "{a:0x1F # c: 1\n}", "{a:'x', b:1}"})
        EXPECT_EQ(MascararJson(t), t);
}

// A secret name where the reader reads no member's name (a value, an
// element, a comment, past the point where the reader stops, in UTF-16)
// says nothing of where the secret ends: the whole text is masked, and the
// reader's messages show no part of it.
TEST(JsonModelReader, ASecretNameTheReaderCannotPlaceMasksTheWholeText) {
    const std::string segredo = "Qz1kQv6BRVGDHmkxs5Qf";
    const std::string membro = R"("TOK_TX_REFRESH_TOKEN":")" + segredo + "\"";
    std::string utf16 = "\xFF\xFE";
    // Builds little-endian UTF-16 by hand: the byte order mark FF FE, then each ASCII character
    // followed by a zero byte. The pair {c, '\0'} is needed because a plain C string would stop at
    // the zero.
    for (char c : R"({"TOK_CD_REDE":3,)" + membro + "}") utf16 += std::string{c, '\0'};
    // The texts differ in where the name or the secret stands. In the last one the secret member
    // is well formed, but its value is repeated under "eco", where masking the member alone would
    // leave it readable, so the whole text goes.
    const std::string texts[] = {
        R"({"TOK_CD_REDE":3,"URL":http://host/p,)" + membro + "}",
        R"({"TOK_CD_REDE":3,"A":'x,)" + membro + "}",
        R"({"TOK_CD_REDE":3,"A":abc#d,)" + membro + "}",
        R"(["TOK_TX_REFRESH_TOKEN",")" + segredo + "\"]",
        "\"TOK_TX_REFRESH_TOKEN:" + segredo + "\"",
        utf16,
        R"({"a":'token', b:)" + segredo + "}",
        "{a:1 # TOK_TX_REFRESH_TOKEN: " + segredo + "\n}",
        R"({"tok\u0065n":"x","b":")" + segredo + R"(","n":"tok\u0065n"})",
        R"({"TOK_TX_REFRESH_TOKEN":")" + segredo + R"(","eco":")" + segredo + "\"}",
    };
    // Eight characters in a row count as a disclosure. The secret has 20, so 13 windows are tried,
    // which also catches a message that quotes only a slice of it.
    auto mostraParte = [&segredo](const std::string& texto) {
        for (size_t k = 0; k + 8 <= segredo.size(); ++k)
            if (texto.find(segredo.substr(k, 8)) != std::string::npos) return true;
        return false;
    };
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(MascararJson(t), "***");
        EXPECT_EQ(LinhaLogMascarada("Retorno:", t), "Retorno:***");
        EXPECT_TRUE(ContemNomeSecreto(t));
        // Both classes read each text, since one of them rejects it at the first character while
        // the other goes further in. Reading may also succeed; m then stays empty and the check
        // holds.
        for (bool objeto : {true, false}) {
            std::string m;
            try {
                if (objeto)
                    TJSONObject{t};
                else
                    TJSONArray{t};
            } catch (const std::exception& e) {
                m = e.what();
            }
            EXPECT_FALSE(mostraParte(m)) << m;
        }
    }
    // A "\u" escape that is no number shows its four characters, unless the
    // text holds a secret name.
    EXPECT_EQ(MessageOf<plat::EConvertError>([] { TJSONObject(R"({a:"\uQz7k"})"); }),
              "'Qz7k' is not a valid integer value");
    EXPECT_EQ(MessageOf<plat::EConvertError>([&] { TJSONObject(R"({"TOK_TX_REFRESH_TOKEN":"\u)" + segredo + "\"}"); }),
              "'***' is not a valid integer value");
}

// A syntax error's message quotes the text and the characters near the
// fault: from a text with a secret member, the text shows masked and the
// neighbourhood as ***, whatever the fault.
TEST(JsonModelReader, ASyntaxErrorInATextWithASecretShowsNoPartOfIt) {
    // The error falls in different places: after the secret, inside it, in the name's separator,
    // and in a comment that never closes. Masking has to work on text that the reader could not
    // finish.
    const char* texts[] = {
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-yy","X" 1})",
        "{TOK_CD_REDE:3,TOK_TX_REFRESH_TOKEN:'xx-SEGREDO-yy}",
        "{\"TOK_TX_REFRESH_TOKEN\":\"xx-SEGREDO\n-yy\"}",
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-yy")",
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-yy"])",
        R"({"TOK_TX_REFRESH_TOKEN" "xx-SEGREDO-yy"})",
        "{senha = xx-SEGREDO-yy \"z\"}",
        "{a:1, Password: xx-SEGREDO-yy /* unclosed",
    };
    for (const char* t : texts) {
        const std::string m = MessageOf<ParseException>([&] { TJSONObject{std::string(t)}; });
        EXPECT_EQ(m.find("SEGREDO"), std::string::npos) << m;
        // The neighbourhood is replaced as a whole and not cut from the masked text, because the
        // ten characters near the error can lie inside the secret.
        EXPECT_NE(m.find(" próximo a : ***\n\r erro no caracter : "), std::string::npos) << m;
    }
    // The position counts characters of the original text. The digit after "X" is character 50, so
    // the next is 51; in the masked text shown beside it "***" is one character longer than "xx",
    // and the same place would be 52.
    EXPECT_EQ(
        MessageOf<ParseException>([] { TJSONObject(R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx","X" 1})"); }),
        "Expected a \":\" after a key at character 51 of {\"TOK_CD_REDE\":3,\"TOK_TX_REFRESH_TOKEN\":\"***\",\"X\" "
        "1} próximo a : ***\n\r erro no caracter : 51");
}

// A long text: the message shows its beginning, cut on a whole character
// with its size, and the characters near the fault, counted as characters.
TEST(JsonModelReader, ALongTextIsCutInItsMessage) {
    // The opening is 7 characters and each é is one character but two bytes. That gives 300007
    // characters, so reading the end leaves position 300009, while the size in the note is 7 +
    // 600000 = 600007 bytes.
    std::string texto = "{\"ab\":\"";
    for (int i = 0; i < 300000; ++i) texto += "\xC3\xA9";
    const std::string m = MessageOf<ParseException>([&] { TJSONObject{texto}; });
    EXPECT_EQ(m.rfind("Unterminated string at character 300009 of {\"ab\":\"\xC3\xA9", 0), 0u) << m.substr(0, 80);
    const std::string fim = " ... (600007 bytes) próximo a : ";
    const size_t nota = m.find(fim);
    ASSERT_NE(nota, std::string::npos);
    const std::string mostrado = m.substr(0, nota);
    // A cut between the two bytes of an é would leave invalid UTF-8, so this fails if the limit is
    // applied to bytes without moving back to a character's start.
    EXPECT_TRUE(plat::IsValidUtf8(mostrado));
    // The limit covers the quoted text alone. The words before it, "Unterminated string at
    // character 300009 of ", take 43 bytes, and 50 leaves room for them.
    EXPECT_LE(mostrado.size(), JSONTokener::kMaxTextoMensagem + 50);
    std::string dez;
    for (int i = 0; i < 10; ++i) dez += "\xC3\xA9";
    EXPECT_EQ(m.substr(nota + fim.size()), dez + "\n\r erro no caracter : 300009");
}

TEST(JsonModelPrinter, QuotingAndIndentedForms) {
    EXPECT_EQ(TJSONObject::quote("a\tb\nc\rd"), "\"a\\u0009b\\u000Ac\\u000Dd\"");
    EXPECT_EQ(TJSONObject::quote("</tag>"), "\"<\\/tag>\"");
    EXPECT_EQ(TJSONObject::quote(""), "\"\"");
    EXPECT_EQ(TJSONObject::quote("a\"\\/\xC3\xA7"), "\"a\\\"\\\\/\xC3\xA7\"");
    TJSONObject tabs;
    tabs.put("s", "a\tb\nc\rd");
    EXPECT_EQ(TJSONObject(tabs.toString()).getString("s"), "a\tb\nc\rd");

    // With an indent, a container holding a single simple member stays on one line; line breaks
    // start with the second member. Empty containers print as {} or [] at any depth.
    EXPECT_EQ(TJSONObject("{a:1}").toString(2), "{\"a\": 1}");
    EXPECT_EQ(TJSONObject("{a:1,b:[1,{c:2,d:[]}]}").toString(2),
              "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    {\n      \"c\": 2,\n      \"d\": []\n    }\n  ]\n}");
    EXPECT_EQ(TJSONObject("{}").toString(2), "{}");
    EXPECT_EQ(TJSONArray("[{a:1}]").toString(2), "[{\"a\": 1}]");
    // join writes each element as JSON, so the string keeps its quotes.
    EXPECT_EQ(TJSONArray("[true,'x',null]").join(" | "), "true | \"x\" | null");

    struct Num {
        double v;
        const char* text;
    };
    // 0.29 * 100 is slightly below 29 in binary, and the printed form has fewer digits than the
    // double, so it rounds to 29. JSON has no infinity or NaN, and both print as null.
    for (const Num& n : {Num{5.0, "5"}, Num{0.25, "0.25"}, Num{0.29 * 100, "29"}, Num{1e20, "1E20"},
                         Num{INFINITY, "null"}, Num{NAN, "null"}}) {
        _Double d(n.v);
        EXPECT_EQ(TJSONObject::numberToString(&d), n.text);
    }
    EXPECT_EQ(TJSONObject::numberToString(nullptr), "");
    // The printer's own number writer gives the platform's general form.
    uint64_t seed = 12345;
    // The generator starts from a fixed seed, so a failing number comes back on the next run. Its
    // unsigned arithmetic wraps modulo 2^64, which the language defines.
    for (int k = 0; k < 20000; ++k) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top six bits give 0 to 63, reduced to 0 to 43 and shifted to exponents from -22 to
        // 21, so both the plain and the exponent form of printing are reached.
        const double magnitude = std::pow(10.0, static_cast<int>(seed >> 58) % 44 - 22);
        // The upper 53 bits divided by 2^53 give a value from 0 up to but not including 1;
        // subtracting 0.5 yields both signs.
        const double v = (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * magnitude;
        const double shortened = std::round(v * 1000) / 1000;
        // Whole numbers and numbers rounded to three decimals are mixed in, since random doubles
        // almost never have short forms. The test for 7 comes first, so k = 21 gives a whole
        // number.
        _Double d(k % 7 == 0 ? std::round(v) : k % 3 == 0 ? shortened : v);
        // ASSERT leaves the test at the first difference, where EXPECT could report thousands.
        ASSERT_EQ(TJSONObject::numberToString(&d), plat::FloatToStr(d.doubleValue(), '.')) << d.doubleValue();
    }
    _Integer i(-7);
    EXPECT_EQ(TJSONObject::valueToString(&i), "-7");
    EXPECT_EQ(TJSONObject::valueToString(nullptr), "null");
}

TEST(JsonModelObject, NamesIgnoreCaseAndTheFirstWins) {
    // Lookups fold case outside ASCII as well. Both a and A are kept as members, but either
    // spelling finds the first one.
    TJSONObject o("{a:1,A:2,\"Ção\":3}");
    EXPECT_EQ(o.getInt("A"), 1);
    EXPECT_TRUE(TJSONObject("{\"RET\":0}").has("ret"));
    EXPECT_EQ(o.getInt("çÃO"), 3);
    EXPECT_EQ(o.length(), 3);
    EXPECT_EQ(o.keys(), (std::vector<std::string>{"a", "A", "Ção"}));
    EXPECT_EQ(o.names()->toString(), "[\"a\",\"A\",\"Ção\"]");
    EXPECT_EQ(TJSONObject().names(), nullptr);
    // Replacing goes through the same lookup: it changes the value of "a", keeps that spelling and
    // its place, and leaves the second member alone.
    o.put("A", 9);
    EXPECT_EQ(o.toString(), "{\"a\":9,\"A\":2,\"Ção\":3}");
}

// Read keeping some members: those (names as lookups compare them, repeated
// ones too, in order), and the whole text read by the same rules, so that
// the same text raises the same error.
TEST(JsonModelObject, ReadKeepingSomeMembersRaisesAsTheWholeReading) {
    const std::vector<std::string> nomes = {"rede", "TOKEN"};
    // The unwanted x and y are left out with everything nested in them, while REDE and Rede are
    // both kept with the spelling of the text.
    EXPECT_EQ(TJSONObject("{REDE:3,x:[{a:1},[2,,3]],token:'t',y:{z:{}},Rede:4}", nomes).toString(),
              R"({"REDE":3,"token":"t","Rede":4})");
    EXPECT_EQ(TJSONObject("{}", nomes).length(), 0);
    // Here the errors sit mostly in members that are not kept. A reader that skipped those values
    // without parsing them would accept the text or report another position.
    const char* erradas[] = {
        "{rede:1,x:[1 2],token:'t'}", "{rede:1,x:{a:1,,}}", "{rede:1,x:'sem fim}", "{x:\"\\u12\"}", "[1]",
        "{rede:1,x:/* sem fim"};
    for (const char* texto : erradas) {
        EXPECT_EQ(MessageOf<ParseException>([&] { TJSONObject(texto, nomes); }),
                  MessageOf<ParseException>([&] { TJSONObject(std::string(texto)); }))
            << texto;
    }
    const std::string fundo = "{rede:1,x:" + std::string(513, '[') + std::string(513, ']') + "}";
    // The second lambda names its variable because TJSONObject(fundo); would declare a new empty
    // object called fundo instead of reading the text.
    EXPECT_EQ(MessageOf<ParseException>([&] { TJSONObject(fundo, nomes); }),
              MessageOf<ParseException>([&] { TJSONObject inteiro(fundo); }));
    EXPECT_THROW(TJSONObject("{x:\"\\uZZZZ\",rede:1}", nomes), plat::EConvertError);
}

TEST(JsonModelObject, GetAndOptMessagesAndDefaults) {
    TJSONObject o("{s25:'2.5',s27:'2.7',t:'TRUE',x:1,n:null,big:1e10,o:{},arr:[],txt:abc}");
    EXPECT_EQ(MessageOf<NullPointerException>([&] { o.opt(""); }), "Null key");
    EXPECT_EQ(MessageOf<NullPointerException>([&] { o.put("", 1); }), "Null key.");
    // getInt on an object rounds a string's number to the nearest integer, with 2.5 going to the
    // even 2 and 2.7 to 3. The array's getInt truncates instead.
    EXPECT_EQ(o.getInt("s25"), 2);
    EXPECT_EQ(o.getInt("s27"), 3);
    EXPECT_TRUE(o.getBoolean("t"));
    EXPECT_EQ(MessageOf<ClassCastException>([&] { o.getBoolean("x"); }), "TJSONObject[\"x\"] is not a Boolean.");
    // For an absent name the two getters differ: the array one says "is not a TJSONArray", the
    // object one says "not found".
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { o.getJSONArray("a"); }),
              "TJSONObject[\"a\"] is not a TJSONArray.");
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { o.getJSONObject("a"); }), "TJSONObject[\"a\"] not found.");
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { o.getJSONObject("arr"); }),
              "TJSONObject[\"arr\"] is not a TJSONObject.");
    // A value of the wrong type raises NumberFormatException, but a string that is no number
    // raises the platform's conversion error, so callers may have to catch both.
    EXPECT_EQ(MessageOf<NumberFormatException>([&] { o.getDouble("o"); }), "TJSONObject[\"o\"] is not a number.");
    EXPECT_THROW(o.getDouble("txt"), plat::EConvertError);
    EXPECT_EQ(o.optDouble("absent"), 0.0);
    EXPECT_EQ(o.optDouble("txt", 4.5), 4.5);
    EXPECT_EQ(o.optInt("n", 7), 7);
    EXPECT_EQ(o.optInt("absent", 7), 7);
    // optInt does not convert as getInt does: the string '2.5' gives the default here, where
    // getInt returns 2.
    EXPECT_EQ(o.optInt("s25", 7), 7);
    EXPECT_FALSE(o.optBoolean("x"));
    EXPECT_EQ(o.optString("absent", "d"), "d");
    EXPECT_EQ(o.getString("o"), "{}");
    EXPECT_EQ(o.optJSONArray("o"), nullptr);
    EXPECT_NE(o.optJSONArray("arr"), nullptr);
    EXPECT_TRUE(o.isNull("n"));
    EXPECT_TRUE(o.isNull("absent"));
    // 1e10 does not fit 32 bits: get... raises the conversion error, opt... gives the default.
    EXPECT_THROW(o.getInt("big"), plat::EConvertError);
    EXPECT_EQ(o.optInt("big", -1), -1);
}

TEST(JsonModelObject, PutsRemoveAccumulateAndSharedConstants) {
    TJSONObject o;
    o.put("b", true).put("d", 1.5).put("i", 3).put("s", "x").put("n", TJSONObject::Null());
    EXPECT_EQ(o.opt("b"), _Boolean::_TRUE());
    EXPECT_EQ(o.toString(), R"({"b":true,"d":1.5,"i":3,"s":"x","n":null})");
    o.put("b", false);  // replacing the shared true value does not release it
    EXPECT_EQ(_Boolean::_TRUE()->toString(), "true");
    // Putting a null pointer removes the member. To store a JSON null, put TJSONObject::Null().
    o.put("d", TZObject());
    EXPECT_FALSE(o.has("d"));
    // remove hands the value back to the caller, still alive, and gives a null pointer when there
    // is no such name.
    TZObject removed = o.remove("s");
    EXPECT_EQ(removed->toString(), "x");
    EXPECT_EQ(o.remove("s"), nullptr);
    o.putOpt("p", nullptr);
    EXPECT_FALSE(o.has("p"));

    // Values accumulated under one name gather in an array in call order. Under a name that holds
    // the null object, accumulate raises instead.
    o.accumulate("k", std::make_shared<_Integer>(1));
    o.accumulate("k", std::make_shared<_Integer>(2));
    o.accumulate("k", std::make_shared<_Integer>(3));
    EXPECT_EQ(o.getString("k"), "[1,2,3]");
    EXPECT_THROW(o.accumulate("n", std::make_shared<_Integer>(1)), NotImplmentedFeature);

    // A cloned Boolean is a new object and reads as neither value.
    TJSONObject c;
    c.put("b", _Boolean::_TRUE()->Clone());
    EXPECT_THROW(c.getBoolean("b"), ClassCastException);
    TJSONObject copy;
    // o holds the array that accumulate built under "k", and that is what stops the copy. The next
    // object has only a number and a nested object, and copies in full.
    EXPECT_THROW(o.assignTo(copy), NotImplmentedFeature);  // an array has no clone
    TJSONObject fresh;
    TJSONObject("{i:1,o:{s:'x'}}").assignTo(fresh);
    EXPECT_EQ(fresh.toString(), R"({"i":1,"o":{"s":"x"}})");
    c.clean();
    EXPECT_EQ(c.length(), 0);
}

TEST(JsonModelObject, AContainerCannotHoldItself) {
    auto o = TJSONObject::create();
    auto a = TJSONArray::create();
    // From here o holds a, so putting o into a would close a cycle through two containers. Shared
    // pointers would never free such a cycle and printing it would not end, so the check has to
    // look inside the value, beyond its own identity.
    o->put("a", TZObject(a));
    EXPECT_EQ(MessageOf<ClassCastException>([&] { o->put("self", TZObject(o)); }), "A container cannot hold itself.");
    EXPECT_THROW(a->put(TZObject(o)), ClassCastException);
    EXPECT_THROW(a->put(0, TZObject(a)), ClassCastException);
    EXPECT_THROW(o->accumulate("a", TZObject(o)), ClassCastException);
    auto b = TJSONObject::create();
    b->put("x", 1);
    EXPECT_THROW(o->accumulate("b", TZObject(o)), ClassCastException);
    // Each refused call must leave the containers as they were: the check comes before the value
    // is stored.
    EXPECT_EQ(o->toString(), "{\"a\":[]}");
}

TEST(JsonModelObject, ConstructorsCloneAndSharing) {
    TJSONObject src("{a:1,b:[1],c:'x'}");
    // The members follow the order of the list of names, not the order of the source, and "zz",
    // which the source lacks, is skipped.
    TJSONObject picked(src, {"c", "zz", "a"});
    EXPECT_EQ(picked.toString(), R"({"c":"x","a":1})");
    auto clone = std::dynamic_pointer_cast<TJSONObject>(src.Clone());
    EXPECT_EQ(clone->toString(), src.toString());
    // The clone owns its own array, so changing one object leaves the other alone. This works
    // although TJSONArray's own Clone raises.
    EXPECT_NE(clone->opt("b"), src.opt("b"));
    TJSONObject fromMap(TJSONPairList{{"k", std::make_shared<_String>("v")}});
    EXPECT_EQ(fromMap.toString(), R"({"k":"v"})");

    // Values shared by toJSONArray and toJSONObject stay alive in both.
    TJSONArray names("['a','b','none']");
    TJSONArrayPtr values;
    {
        // scoped is destroyed at the closing brace, before the values are printed. They survive
        // because the array shares ownership of them.
        TJSONObject scoped("{a:{x:1},b:2}");
        values = scoped.toJSONArray(&names);
    }
    EXPECT_EQ(values->toString(), R"([{"x":1},2,null])");
    // The name 'none' had no member and became an empty element; going back, that element adds no
    // member, so the round trip restores the original two.
    auto back = values->toJSONObject(&names);
    EXPECT_EQ(back->toString(), R"({"a":{"x":1},"b":2})");
    EXPECT_EQ(src.toJSONArray(nullptr), nullptr);
    EXPECT_EQ(TJSONArray().toJSONObject(&names), nullptr);
    EXPECT_THROW(TJSONArray().Clone(), NotImplmentedFeature);
    EXPECT_EQ(MessageOf<NotImplmentedFeature>([] { TJSONObject::Null()->Clone(); }), "Rotina Não Implementada");
}

TEST(JsonModelArray, TypedAccessAndPutsAtIndex) {
    TJSONArray a("['2.5','2.7',x,{},1e10,true]");
    // Unlike the object's getInt, the array's drops the fraction: both 2.5 and 2.7 give 2.
    EXPECT_EQ(a.getInt(0), 2);
    EXPECT_EQ(a.getInt(1), 2);
    EXPECT_EQ(MessageOf<ClassCastException>([&] { a.getBoolean(2); }), "TJSONArray[2] not a Boolean.");
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { a.getJSONObject(2); }),
              "TJSONArray[2] is not a TJSONObject is _String");
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { a.getJSONArray(3); }), "TJSONArray[3] is not a TJSONArray.");
    EXPECT_EQ(MessageOf<NumberFormatException>([&] { a.getDouble(3); }), "TJSONArray[3] is not a number.");
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { a.get(9); }), "TJSONArray[9] not found.");
    EXPECT_THROW(a.getInt(4), plat::EConvertError);
    EXPECT_EQ(a.optInt(4, -1), -1);
    EXPECT_TRUE(a.getBoolean(5));
    EXPECT_EQ(a.opt(-1), nullptr);

    TJSONArray e;
    // Putting past the end grows the array: index 3 in an empty one gives length 4, with empty
    // elements at 0 to 2. get reports those as not found, just like an index out of range.
    e.put(3, "s");
    EXPECT_EQ(e.length(), 4);
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { e.get(0); }), "TJSONArray[0] not found.");
    EXPECT_EQ(MessageOf<NoSuchElementException>([&] { e.put(-1, 1); }), "TJSONArray[-1] not found.");
    // A null pointer is refused at an index, though it is accepted when appended, where it becomes
    // an empty element that prints as null.
    EXPECT_THROW(e.put(0, TZObject()), NullPointerException);
    e.put(1, 2.5).put(0, true).put(2, 7);
    e.put(TZObject()).put("t").put(1);
    EXPECT_EQ(e.toString(), R"([true,2.5,7,"s",null,"t",1])");
    EXPECT_EQ(e.toList().size(), 7u);
}

TEST(JsonModelValues, NumbersBooleansStringsAndRoutines) {
    EXPECT_EQ(hexToInt("0x1F"), 31);
    EXPECT_EQ(hexToInt("$1f"), 31);
    // Only the low 32 bits are kept, so 0x100000001 gives 1, and FFFFFFFF is read as the signed
    // value -1.
    EXPECT_EQ(hexToInt("0x100000001"), 1);
    EXPECT_EQ(hexToInt(""), 0);
    EXPECT_EQ(hexToInt("FFFFFFFF"), -1);
    EXPECT_THROW(hexToInt("0xG"), plat::EConvertError);
    // Radix 8 has no effect on "010", which reads as decimal 10 just as it does in a JSON text.
    EXPECT_EQ(_Integer::parseInt("010", 8), 10);
    EXPECT_EQ(_Integer::parseInt("1f", 16), 31);
    EXPECT_EQ(_Integer::parseInt("5", 2), 0);
    EXPECT_EQ(_Integer::parseInt(_String("12")), 12);
    // 2147483648 is one more than the largest 32-bit integer, and it raises an error instead of
    // wrapping as hexToInt does.
    EXPECT_THROW(_Integer::create("2147483648"), plat::EConvertError);
    EXPECT_EQ(_Integer::create("$10")->intValue(), 16);
    EXPECT_EQ(_Integer::toHexString(U'\n'), "0A");
    EXPECT_EQ(_Integer::toHexString(U'ç'), "E7");
    EXPECT_EQ(_Double::create("1.5")->toString(), "1.5");
    EXPECT_THROW(_Double::create("1,5"), plat::EConvertError);
    EXPECT_THROW(_Double::create("inf"), plat::EConvertError);
    EXPECT_EQ(_Double(-2.9).intValue(), -2);
    EXPECT_EQ(_Double::NaN(), 0.0);
    EXPECT_EQ(_Boolean::valueOf(true), _Boolean::_TRUE());
    EXPECT_NE(_Boolean::_TRUE()->Clone(), _Boolean::_TRUE());
    _String s("Ação");
    EXPECT_TRUE(s.equalsIgnoreCase("aÇÃO"));
    _String same("Ação"), other("ação");
    EXPECT_TRUE(s.equals(&same));
    EXPECT_FALSE(s.equals(&other));
    _Null n;
    EXPECT_TRUE(n.equals(nullptr));
    EXPECT_TRUE(n.equals(TJSONObject::Null().get()));
    EXPECT_FALSE(same.equals(nullptr));
    EXPECT_TRUE(s.equals(&s));
    EXPECT_EQ(n.className(), "NULL");
    // The qualified call goes past _Integer's override to the base version, which prints the class
    // name and not the number.
    const std::string text = _Integer(1).TZAbstractObject::toString();
    EXPECT_EQ(text.rfind("_Integer <", 0), 0u) << text;
    EXPECT_EQ(getFormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(getFormatSettings().ThousandSeparator, ',');
    EXPECT_EQ(MessageOf<NotImplmentedFeature>([] { notImplemented(); }), "Rotina Não Implementada");
    EXPECT_EQ(ClassCastException("x").className(), "ClassCastException");
    _Integer one(1), alsoOne(1);
    EXPECT_NE(one.hash(), alsoOne.hash());  // by identity, not by content
}

TEST(JsonModelTokener, ReadingOperations) {
    JSONTokener x("ab");
    EXPECT_TRUE(x.more());
    EXPECT_EQ(x.next(), U'a');
    EXPECT_EQ(x.next(U'b'), U'b');
    // The end reads as 0 and moves the index once, from 3 to 4. Further reads leave it there, so a
    // single back undoes the end however often it was read.
    EXPECT_EQ(x.next(), 0u);
    EXPECT_EQ(x.index(), 4);
    EXPECT_EQ(x.next(), 0u);
    EXPECT_EQ(x.index(), 4);
    EXPECT_FALSE(x.more());
    JSONTokener y("xyz");
    EXPECT_THROW(y.next(U'q'), ParseException);
    // Two characters are left, and asking for both raises without consuming them, so next(1) still
    // gives y.
    EXPECT_THROW(y.next(2), ParseException);
    EXPECT_EQ(y.next(1), "y");
    // The index is 3 here. Two steps lead to 1, and the third has no effect, as back never goes
    // before the first character.
    y.back();
    y.back();
    y.back();
    EXPECT_EQ(y.index(), 1);
    JSONTokener t("  key , rest\nnext");
    // The text is returned trimmed and the delimiter stays unread, so the caller has to consume
    // the comma itself.
    EXPECT_EQ(t.nextTo(U','), "key");
    EXPECT_EQ(t.next(), U',');
    EXPECT_EQ(t.nextTo(std::string(";")), U'r');
    JSONTokener s("abcabd");
    EXPECT_EQ(s.skipTo(U'd'), U'd');
    EXPECT_EQ(s.next(), U'd');
    JSONTokener s2("abc");
    // When the character is missing, skipTo returns 0 and restores the position; skipPast in the
    // same case runs to the end and leaves the index at 4.
    EXPECT_EQ(s2.skipTo(U'z'), 0u);
    EXPECT_EQ(s2.index(), 1);
    s2.skipPast("b");
    EXPECT_EQ(s2.next(), U'c');
    s2.skipPast("zz");
    EXPECT_EQ(s2.index(), 4);
    EXPECT_EQ(JSONTokener::dehexchar(U'f'), 15);
    EXPECT_EQ(JSONTokener::dehexchar(U'g'), -1);
    // A plus becomes a blank and %41 becomes A. An escape with bad or too few digits is copied as
    // it stands.
    EXPECT_EQ(JSONTokener::unescape("a+b%41%zz%4"), "a bA%zz%4");
    EXPECT_EQ(JSONTokener("çx").toString(), " at character 1 of çx");
    // Read in place as UTF-8: a bad byte is one U+FFFD, and stepping back
    // finds each character's start again.
    JSONTokener u(std::string("a\xE2\x82x\x80\x80\xC3\xA9"));
    const std::u32string lidos = {U'a', 0xFFFD, U'x', 0xFFFD, 0xFFFD, 0xE9};
    for (char32_t esperado : lidos) EXPECT_EQ(u.next(), esperado);
    EXPECT_EQ(u.next(), 0u);
    EXPECT_EQ(u.index(), 8);
    // Undoes the reading of the end, so that the index is 7, just after the last character.
    u.back();
    // Each round steps back, reads the character again and steps back once more, so it ends one
    // place lower. This catches a back that lands inside a multi-byte character or splits the
    // broken pair.
    for (size_t k = lidos.size(); k-- > 0;) {
        u.back();
        EXPECT_EQ(u.index(), static_cast<int>(k) + 1);
        EXPECT_EQ(u.next(), lidos[k]) << k;
        u.back();
    }
    u.skipPast("\xC3\xA9");
    EXPECT_EQ(u.index(), 7);
    EXPECT_EQ(u.next(), 0u);
    JSONTokener c("  /* c */ # d\n /x");
    // Blanks and both comment forms are skipped. A slash that opens no comment is returned as
    // itself, and the x looked at to decide this must still be unread.
    EXPECT_EQ(c.nextClean(), U'/');
    EXPECT_EQ(c.next(), U'x');
}
