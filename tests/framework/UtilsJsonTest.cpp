/*
 * Checks the JSON envelopes built by UtilsJson, the functions that read them back and the
 * conversion of query rows to JSON. RET carries the result code, with 0 for success, while OBJ
 * holds a payload and MEN a message. The cases separate input that yields an empty result from
 * input that throws, a difference callers have to know.
 */
#include <gtest/gtest.h>

#include "framework/ucUtilsJson.h"
#include "platform/Exceptions.h"
#include "platform/PgQuery.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

using testsupport::MessageOf;

TEST(UtilsJson, EnvelopesAsWritten) {
    EXPECT_EQ(UtilsJson::retOk(), R"({"RET":0})");
    // The text overload places the payload into a fixed pattern, so the blanks after the colons
    // and the comma remain. The overload taking a JSON value writes the compact form.
    EXPECT_EQ(UtilsJson::retObj("[1,2]"), R"({"RET": 0, "OBJ": [1,2]})");
    EXPECT_EQ(UtilsJson::retObj(*plat::ParseJson(R"({"a":0.29})")), R"({"RET":0,"OBJ":{"a":0.29}})");
    EXPECT_EQ(UtilsJson::retMen("x \"y\""), R"({"RET":1,"MEN":"x \"y\""})");
    EXPECT_EQ(UtilsJson::montaOBJ(R"({"A":1})"), R"({"OBJ":{"A":1}})");
    // Text that is not JSON raises a conversion error, while valid JSON that is not an object
    // raises a cast error.
    EXPECT_THROW(UtilsJson::montaOBJ("x"), plat::EConvertError);
    EXPECT_THROW(UtilsJson::montaOBJ("[1]"), plat::EInvalidCast);
    EXPECT_EQ(UtilsJson::jsonBoolean(true), plat::Json(true));
}

TEST(UtilsJson, ReadingOneTopLevelValue) {
    struct Case {
        const char* json;
        const char* tag;
        const char* value;
    };
    // The tag is matched with its case and at the top level only. Unreadable text, an array, a
    // missing tag and a value that is itself an object all give an empty text, but a JSON null
    // gives the word "null".
    const Case cases[] = {
        {R"({"RET":0})", "RET", "0"},
        {R"({"ret":0})", "RET", ""},
        {R"({"RET" 0, not json)", "RET", ""},
        {R"([{"RET":0}])", "RET", ""},
        {R"({"OBJ":{"RET":0}})", "RET", ""},
        {R"({"MEN":"texto","O":{}})", "MEN", "texto"},
        {R"({"O":{},"T":true,"N":null})", "O", ""},
        {R"({"O":{},"T":true,"N":null})", "T", "true"},
        {R"({"O":{},"T":true,"N":null})", "N", "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(UtilsJson::getValueTag(c.json, c.tag), c.value) << c.json;
    EXPECT_EQ(UtilsJson::getMen(R"({"RET":3,"MEN":"falhou"})"), "falhou");
    // The code counts as success both as the text "0" and as the number 0.
    EXPECT_TRUE(UtilsJson::isRetObjOK(R"({"RET":"0"})"));
    EXPECT_TRUE(UtilsJson::isRetObjOK(R"({"RET":0})"));
    EXPECT_FALSE(UtilsJson::isRetObjOK(R"({"RET":3})"));
    EXPECT_FALSE(UtilsJson::isRetObjOK("RET"));
}

TEST(UtilsJson, ObjectsAndArraysFromText) {
    // Unreadable text gives an empty result without throwing, but readable JSON of the wrong kind
    // does throw, so callers must be ready for both.
    EXPECT_FALSE(UtilsJson::newJsonObject("x"));
    EXPECT_THROW(UtilsJson::newJsonObject("[1]"), plat::EInvalidCast);
    EXPECT_THROW(UtilsJson::newJsonArray("{}"), plat::EInvalidCast);
    EXPECT_EQ(UtilsJson::newJsonArray("[1,\"a\"]")->size(), 2u);

    EXPECT_EQ(MessageOf([] { UtilsJson::getJsonObjetctByTag("A", ""); }), "O pacote JSON vazio.");
    EXPECT_EQ(MessageOf([] { UtilsJson::getJsonObjetctByTag("", "{}"); }),
              "Tag a ser lida no pacote JSON não foi informada.");
    // A tag that is absent gives an empty result; one that is present but holds something other
    // than an object throws.
    EXPECT_FALSE(UtilsJson::getJsonObjetctByTag("A", R"({"B":{}})"));
    EXPECT_EQ(plat::WriteJson(*UtilsJson::getJsonObjetctByTag("A", R"({"A":{"x":1}})")), R"({"x":1})");
    EXPECT_THROW(UtilsJson::getJsonObjetctByTag("A", R"({"A":1})"), plat::EInvalidCast);
}

TEST(UtilsJson, QueryRowsAsObjects) {
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db{false};
    auto con = db.Connect();
    plat::PgQuery qry(*con);
    // One column for each kind of value, with a zero and a null in the first row. ORDER BY 1 fixes
    // the order, so the row starting with 0 is current after Open and the other one is rows[1].
    qry.Open(
        "SELECT * FROM (VALUES (0::int4, 7::int4, NULL::int4, 2.50::numeric, 0.25::float8, true, '  x '::varchar),"
        " (1, 2, 3, 4, 5, false, 'y')) AS t(zero, sete, nulo, valor, real, ativo, \"Nome\") ORDER BY 1");
    // Names are put in upper case and text is trimmed. An integer zero becomes the text "0" and
    // null becomes "", while 7 stays a number and 2.50 is written as 2.5.
    EXPECT_EQ(plat::WriteJson(UtilsJson::qryToJson(qry)),
              R"({"ZERO":"0","SETE":7,"NULO":"","VALOR":2.5,"REAL":0.25,"ATIVO":true,"NOME":"x"})");
    // Returns both rows although the query was already read once above, and leaves it at its end.
    const plat::Json rows = UtilsJson::qryToJsonArray(qry);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(plat::WriteJson(rows[1]), R"({"ZERO":1,"SETE":2,"NULO":3,"VALOR":4,"REAL":5,"ATIVO":false,"NOME":"y"})");
    EXPECT_TRUE(qry.Eof());
    qry.Open("SELECT 1 WHERE false");
    EXPECT_EQ(plat::WriteJson(UtilsJson::qryToJsonArray(qry)), "[]");
}
