/*
 * Checks a wrapper that lets a dataset field hold JSON text only, using one in-memory row. Values
 * are written as text or as JSON values and read back as text or through callbacks that receive
 * the parsed value.
 */
#include <gtest/gtest.h>

#include "jsonrest/JsonValueField.h"
#include "platform/Exceptions.h"

namespace {

class JsonValueFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.FieldDefs().Add("DADOS", plat::FieldType::ftWideMemo, 0, true);
        ds.CreateDataSet();
        // The field needs a current row before it can take a value.
        ds.Append();
    }
    plat::MemDataset ds;
};

}  // namespace

TEST_F(JsonValueFieldTest, TakesOnlyJsonTextAndClearsOnEmpty) {
    TJSONValueField f(ds.FieldByName("DADOS"));
    f.SetAsString(R"({"a": [1, 2]})");
    EXPECT_EQ(f.AsString(), R"({"a": [1, 2]})");  // stored as given
    // An unquoted name, a bare word, an unclosed array and text after a complete value.
    for (const char* bad : {"{a:1}", "abc", "[1,", "{\"a\":1} x"}) {
        try {
            f.SetAsString(bad);
            ADD_FAILURE() << bad;
        } catch (const plat::Exception& e) {
            EXPECT_STREQ(e.what(), "Valor informado não é um JSON válido.");
        }
        // A refused text leaves the earlier value in place.
        EXPECT_EQ(f.AsString(), R"({"a": [1, 2]})");
    }
    f.SetAsString("");
    EXPECT_TRUE(ds.FieldByName("DADOS").IsNull());
    f.AsJSONValue(plat::Json::array({1, "x"}));
    EXPECT_EQ(f.AsString(), R"([1,"x"])");
    // Ownership of the value passes to the field wrapper.
    f.AsJSONValueAndFree(std::make_unique<plat::Json>(plat::Json{{"b", true}}));
    EXPECT_EQ(f.AsString(), R"({"b":true})");
}

TEST_F(JsonValueFieldTest, UseFormsHandTheParsedValueOfTheirKind) {
    TJSONValueField f(ds.FieldByName("DADOS"));
    int calls = 0;
    auto count = [&](const plat::Json&) { ++calls; };
    EXPECT_FALSE(f.UseAsJSONValue(count));  // null field
    f.SetAsString(R"({"a":1})");
    EXPECT_TRUE(f.UseAsJSONValue([&](const plat::Json& v) { calls += v["a"].get<int>(); }));
    EXPECT_TRUE(f.UseAsJSONObject(count));
    // A value of the wrong kind throws, while a null field merely returns false.
    EXPECT_THROW(f.UseAsJSONArray(count), plat::EInvalidCast);
    f.SetAsString("[3]");
    EXPECT_TRUE(f.UseAsJSONArray(count));
    EXPECT_THROW(f.UseAsJSONObject(count), plat::EInvalidCast);
    // One from the value of "a", one object and one array; the null and mismatched uses never
    // reached the callback.
    EXPECT_EQ(calls, 3);
}

TEST_F(JsonValueFieldTest, CloneIsADefinitionOfTheSameField) {
    // The wrapper is a temporary, so the definition must stand on its own.
    const plat::FieldDef def = TJSONValueField(ds.FieldByName("DADOS")).Clone();
    EXPECT_EQ(def.Name, "DADOS");
    EXPECT_EQ(def.DataType, plat::FieldType::ftWideMemo);
    EXPECT_TRUE(def.Required);
}
