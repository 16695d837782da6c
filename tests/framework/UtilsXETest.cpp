/*
 * Checks how a field or a sub-document is taken out of a server answer such as
 * {"RET":0,"OBJ":...}, and how secret values are hidden before such an answer is logged. The tests
 * share no state and work on literal text, so they can run in any order. The larger ones are
 * tables of input and expected output, whose loop prints the input of a failing row.
 */
#include <gtest/gtest.h>

#include "framework/ucGlobal.h"
#include "framework/ucSegredos.h"
#include "framework/ucUtilsXE.h"

// The field name matches in any letter case, and OBJ may be an object, an array holding one
// object, or a string that itself contains JSON. A missing field, a field whose value is an
// object, and blank or XML text give an empty string instead of an error.
TEST(UtilsXE, ReadingOneValueOutOfAnAnswer) {
    struct Case {
        const char* json;
        const char* campo;
        const char* value;
    };
    const Case cases[] = {
        {R"({"RET":0,"OBJ":{"SID_CD_SISTEMA_DISPOSITIVO":17}})", "SID_CD_SISTEMA_DISPOSITIVO", "17"},
        {R"({"RET":0,"OBJ":{"SID_CD_SISTEMA_DISPOSITIVO":17}})", "sid_cd_sistema_dispositivo", "17"},
        {R"({"RET":0,"OBJ":[{"SID_CD_SISTEMA_DISPOSITIVO":"18"}]})", "SID_CD_SISTEMA_DISPOSITIVO", "18"},
        {R"({"RET":0,"OBJ":"[{\"SID_CD_SISTEMA_DISPOSITIVO\":19}]"})", "SID_CD_SISTEMA_DISPOSITIVO", "19"},
        {R"({"RET":0,"OBJ":{" A ":1,"a":2}})", "A", "2"},
        {"", "SID_CD_SISTEMA_DISPOSITIVO", ""},
        {"   ", "X", ""},
        {R"({"RET":0,"OBJ":{"OUTRO":1}})", "SID_CD_SISTEMA_DISPOSITIVO", ""},
        {R"({"RET":0,"OBJ":{"SID":{"x":1}}})", "SID", ""},
        // Text that does not parse: the value up to the quote that closes the object.
        {R"({"SID":"20"} x)", "SID", "20"},
        {R"({"SID":"20", x)", "SID", ""},
        {"<?xml version=\"1.0\"?><DATAPACKET/>", "SID", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UtilsXE::getCampoJsonString(c.json, c.campo, "OBJ"), c.value) << c.json;
}

TEST(UtilsXE, StringJsonStepsAndFlags) {
    // In a raw string the backslashes stay, so OBJ is a JSON string whose decoded text is
    // [{"A":1}].
    const std::string arrayInString = R"({"RET":0,"OBJ":"[{\"A\":1}]"})";
    EXPECT_EQ(UtilsXE::getStringJson(arrayInString, "OBJ", false, false, false, false), R"({"A":1})");
    EXPECT_EQ(UtilsXE::getStringJson(arrayInString, "OBJ", true, false, false, false), R"([{"A":1}])");
    // Not JSON: the array written inside a string is recovered textually.
    EXPECT_EQ(UtilsXE::getStringJson(R"({"RET":0,"OBJ":"[{"A":1}]"})", "OBJ", false, false, false, false),
              R"({"OBJ":[{"A":1}]})");
    // The text from the value of OBJ to the end is kept as it stands, " x" included, and put in
    // new braces; RET is dropped.
    EXPECT_EQ(UtilsXE::getStringJson(R"({"RET":0,"OBJ":{"A":1} x)", "OBJ", false, false, false, false),
              R"({"OBJ":{"A":1} x})");
    struct Case {
        const char* text;
        // Same order as the last four arguments of getStringJson. In the rows, array keeps the
        // outer brackets ([1,2] instead of 1,2), somenteSeExistir gives empty text when OBJ is
        // absent, utilsJson gives empty text for an object but passes a plain string, and
        // removeAspas drops the quotes.
        bool array, somenteSeExistir, utilsJson, removeAspas;
        const char* result;
    };
    // OBJ counts as a top-level member: nested inside X it is taken as absent and the whole text
    // comes back.
    const Case cases[] = {
        {R"({"RET":0,"OBJ":{"A":"x"}})", false, false, false, false, R"({"A":"x"})"},
        {R"({"RET":0,"OBJ":{"A":"x"}})", false, false, false, true, "{A:x}"},
        {R"({"RET":0,"OBJ":[1,2]})", false, false, false, false, "1,2"},
        {R"({"RET":0,"OBJ":[1,2]})", true, false, false, false, "[1,2]"},
        {R"({"RET":0,"OBJ":"texto"})", false, false, false, false, "texto"},
        {R"({"RET":0,"X":{"OBJ":1}})", false, false, false, false, R"({"RET":0,"X":{"OBJ":1}})"},
        {R"({"RET":0})", false, false, false, false, R"({"RET":0})"},
        {R"({"RET":0})", false, true, false, false, ""},
        {R"(["a"])", false, false, false, false, R"("a")"},
        {R"({"RET":0,"OBJ":{"A":1}})", false, false, true, false, ""},
        {R"({"RET":0,"OBJ":"v"})", false, false, true, false, "v"},
        {"  ", false, false, false, false, ""},
        {"<?xml version=\"1.0\"?>", false, false, false, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilsXE::getStringJson(c.text, "OBJ", c.array, c.somenteSeExistir, c.utilsJson, c.removeAspas),
                  c.result)
            << c.text;
}

TEST(UtilsXE, IsXmlOnlyAtTheVeryStart) {
    EXPECT_TRUE(IsXml("<?xml version=\"1.0\"?>"));
    EXPECT_FALSE(IsXml(" <?xml"));
    EXPECT_FALSE(IsXml("<?XML"));
    EXPECT_FALSE(IsXml("<?xm"));
    // Text that is not XML passes through unchanged, so a caller need not test it first.
    EXPECT_EQ(XmlParaJson("{\"a\":1}", "OBJ"), "{\"a\":1}");
}

TEST(MascararJson, SecretValuesAtAnyDepthAndOfAnyKind) {
    const std::string packet = R"({"TOK_TX_REFRESH_TOKEN":"r1","A":{"senha":"x","n":1}})";
    EXPECT_EQ(MascararJson(packet), R"({"TOK_TX_REFRESH_TOKEN":"***","A":{"senha":"***","n":1}})");
    // Ends right after "x, before the closing quote, like an answer cut in the middle of a secret.
    // The mask must still cover the partial value; it closes the quote but adds no braces.
    const std::string cut = packet.substr(0, packet.find("\"x\"") + 2);
    EXPECT_EQ(MascararJson(cut), R"({"TOK_TX_REFRESH_TOKEN":"***","A":{"senha":"***")");
    struct Case {
        const char* text;
        const char* log;
    };
    const Case cases[] = {
        {R"({"a":1,"b":[{"c":"d"}],"e":"x"})", R"({"a":1,"b":[{"c":"d"}],"e":"x"})"},
        // A secret word that is no member's name says nothing of where a
        // secret ends: the whole text goes.
        {R"({"a":1,"b":[{"c":"d"}],"e":"senha"})", "***"},
        {R"({ "Password" : 1234 , "n":2})", R"({ "Password" : "***" , "n":2})"},
        {R"({"pin":{"a":"}","b":[1]},"n":2})", R"({"pin":"***","n":2})"},
        {R"({"clientSecret":["a","b"],"n":true})", R"({"clientSecret":"***","n":true})"},
        {R"({"tok\u0065n":"x","a\"b":1})", R"({"tok\u0065n":"***","a\"b":1})"},
        {R"({"token":)", R"({"token":)"},
        {"texto qualquer", "texto qualquer"},
    };
    for (const auto& c : cases) EXPECT_EQ(MascararJson(c.text), c.log) << c.text;
}

TEST(MascararJson, ALongAnswerIsOneLineCutWithItsMaskedSize) {
    EXPECT_EQ(LinhaLogMascarada("Retorno:", R"({"senha":"x"})"), R"(Retorno:{"senha":"***"})");
    // DET is left unterminated on purpose: the mask must cope with it and leave the size of this
    // non-secret value alone.
    const std::string resposta = R"({"TOK_TX_REFRESH_TOKEN":"SEGREDO-1","DET":")" + std::string(1 << 20, 'x');
    const std::string linha = LinhaLogMascarada("Retorno:", resposta);
    // "SEGREDO-1" (11 bytes with its quotes) became "***" (5).
    const std::string nota = " ... (" + std::to_string(8 + resposta.size() - 6) + " bytes)";
    // The limit applies to the text before the note, so the finished line is longer than
    // kMaxLinhaLog by the note.
    EXPECT_EQ(linha.size(), kMaxLinhaLog + nota.size());
    EXPECT_EQ(linha.substr(linha.size() - nota.size()), nota);
    EXPECT_EQ(linha.rfind(R"(Retorno:{"TOK_TX_REFRESH_TOKEN":"***","DET":"xxx)", 0), 0u);
}
