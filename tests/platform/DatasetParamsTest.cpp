/*
 * Exercises query parameters on their own, in a list and through a dataset. A typed setter fixes
 * both type and value, while SetValue converts to the type already declared. Lookups by name, by
 * position and by copy of the list then show which object is reached and what happens when there
 * is none.
 */
#include <gtest/gtest.h>

#include "platform/DatasetParams.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/MemDataset.h"

using namespace plat;

namespace {

// Only the date fields are given, so the result is midnight of that day and adding 0.5 means noon.
TDateTime EncodeDate(int year, int month, int day) { return EncodeDateTime(DateTimeParts{year, month, day}); }

}  // namespace

TEST(DatasetParams, TypedSettersSetTypeAndValue) {
    ParamList params;
    Param& p = params.Add("x", FieldType::ftUnknown);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.AsString(), "");
    EXPECT_EQ(p.AsInteger(), 0);

    // A date is the whole part of the number and a time its fraction. From noon on 29/02/2024,
    // SetAsDate keeps the day, SetAsTime keeps 0.5 and SetAsDateTime keeps both.
    const struct {
        void (*set)(Param&);
        FieldType type;
        FieldValue value;
        const char* text;
    } cases[] = {
        {[](Param& q) { q.SetAsInteger(-7); }, FieldType::ftInteger, int64_t{-7}, "-7"},
        {[](Param& q) { q.SetAsLargeInt(9000000000); }, FieldType::ftLargeint, int64_t{9000000000}, "9000000000"},
        {[](Param& q) { q.SetAsBoolean(true); }, FieldType::ftBoolean, true, "True"},
        {[](Param& q) { q.SetAsFloat(2.5); }, FieldType::ftFloat, 2.5, "2,5"},
        {[](Param& q) { q.SetAsCurrency(10.25); }, FieldType::ftCurrency, 10.25, "10,25"},
        {[](Param& q) { q.SetAsDate(EncodeDate(2024, 2, 29) + 0.5); }, FieldType::ftDate, EncodeDate(2024, 2, 29),
         "29/02/2024"},
        {[](Param& q) { q.SetAsTime(EncodeDate(2024, 2, 29) + 0.5); }, FieldType::ftTime, 0.5, "12:00:00"},
        {[](Param& q) { q.SetAsDateTime(EncodeDate(2024, 2, 29) + 0.5); }, FieldType::ftDateTime,
         EncodeDate(2024, 2, 29) + 0.5, "29/02/2024 12:00:00"},
        {[](Param& q) { q.SetAsMemo("{\"a\":1}"); }, FieldType::ftMemo, std::string("{\"a\":1}"), "{\"a\":1}"},
        {[](Param& q) { q.SetAsString("abc"); }, FieldType::ftString, std::string("abc"), "abc"},
    };
    // One parameter goes through every case, so each setter has to replace the type and value left
    // by the one before.
    for (const auto& c : cases) {
        c.set(p);
        EXPECT_EQ(p.DataType, c.type) << c.text;
        EXPECT_EQ(p.Value(), c.value) << c.text;
        EXPECT_EQ(p.AsString(), c.text);
        EXPECT_FALSE(p.IsNull());
    }
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.DataType, FieldType::ftString);
    EXPECT_EQ(p.Name, "x");
}

TEST(DatasetParams, SetValueConvertsToTheDeclaredType) {
    Param p("n", FieldType::ftInteger);
    p.SetValue(std::string("42"));
    EXPECT_EQ(p.Value(), FieldValue(int64_t{42}));
    // A failed conversion must throw before the stored value changes: the 42 is still there
    // afterwards.
    EXPECT_THROW(p.SetValue(std::string("x")), EConvertError);
    EXPECT_EQ(p.AsInteger(), 42);
    p.SetValue(std::monostate{});
    EXPECT_TRUE(p.IsNull());
}

TEST(DatasetParams, ListFindsIgnoringCaseAndRefusesWhatItLacks) {
    MemDataset ds;
    ParamList& params = ds.Params();
    EXPECT_EQ(params.Count(), 0);
    params.Add("CLIENTE_ID", FieldType::ftInteger).SetAsInteger(3);
    params.Add("nome", FieldType::ftString);
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName("cliente_id").AsInteger(), 3);
    // Comparing addresses proves that position and name reach the same stored parameter, not a
    // copy.
    EXPECT_EQ(&params[1], params.FindParam("NOME"));
    EXPECT_EQ(params.FindParam("outro"), nullptr);
    try {
        // FindParam answers a missing name with null; ParamByName throws instead.
        params.ParamByName("outro");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Parameter 'outro' not found");
    }
    EXPECT_THROW(params[2], EDatabaseError);
    // The copy holds parameters of its own, so clearing the original leaves its 3 in place.
    ParamList copia = params;
    params.Clear();
    EXPECT_EQ(params.Count(), 0);
    EXPECT_EQ(copia.ParamByName("CLIENTE_ID").AsInteger(), 3);
}
