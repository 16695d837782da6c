/*
 * Drives the in-memory dataset through its public interface and compares state, cursor, text and
 * error messages with exact expectations. The usual path is to add field definitions, call
 * CreateDataSet, append a row, write its fields and post it. Helpers build a three-field product
 * table and read its codes back as one string, while the type tests declare a single field for
 * each table row. Datasets are local to their test, so no rows carry over. Expected texts use a
 * decimal comma and day/month/year, so they depend on the format settings in force when the tests
 * run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"

using namespace plat;

namespace {

// CODIGO integer (required), NOME text of 10, VALOR float.
void MakeProducts(MemDataset& ds) {
    // The order of these calls matters to the tests: FieldNo counts from 1, which makes VALOR
    // number 3, while the values of a row count from 0, which makes NOME column 1.
    ds.FieldDefs().Add("CODIGO", FieldType::ftInteger, 0, true);
    ds.FieldDefs().Add("NOME", FieldType::ftString, 10);
    ds.FieldDefs().Add("VALOR", FieldType::ftFloat);
    ds.CreateDataSet();
}

// VALOR is left unwritten and so stays null, which Post accepts because that field is not
// required. The dataset ends in browse state with the new row current.
void AddProduct(MemDataset& ds, int codigo, const std::string& nome) {
    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(codigo);
    ds.FieldByName("NOME").SetAsString(nome);
    ds.Post();
}

// Gives each code followed by a semicolon, such as "1;2;3;", and an empty string when there are no
// rows. It moves the cursor to the end and, through First, posts a pending edit, so callers set
// the position again before they go on.
std::string Codes(MemDataset& ds) {
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("CODIGO").AsString() + ";";
    return out;
}

}  // namespace

TEST(MemDatasetTest, FieldsAreFoundIgnoringCaseAndAMissingOneIsNamed) {
    MemDataset ds;
    MakeProducts(ds);
    // Compares addresses: both spellings must lead to the same field object, not to two equal
    // ones.
    EXPECT_EQ(&ds.FieldByName("nome"), &ds.FieldByName("NOME"));
    EXPECT_EQ(ds.FieldByName("Valor").FieldNo(), 3);
    EXPECT_EQ(ds.FieldByName("NOME").Size(), 10);
    EXPECT_TRUE(ds.FieldByName("codigo").Required());
    EXPECT_EQ(ds.FindField("PRECO"), nullptr);
    try {
        ds.FieldByName("PRECO");
        // FAIL leaves the test at once without throwing, so the handler below cannot swallow it.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'PRECO' not found");
    }
}

TEST(MemDatasetTest, RefusesFieldsItCannotHoldNamingThem) {
    // The duplicate differs from CODIGO in case alone, so names are compared ignoring case, and
    // the message quotes the name as it was offered.
    struct Case {
        FieldType type;
        const char* name;
        const char* message;
    } cases[] = {
        {FieldType::ftVariant, "V", "Field 'V' is of an unsupported type (ftVariant)"},
        {FieldType::ftArray, "A", "Field 'A' is of an unsupported type (ftArray)"},
        {FieldType::ftUnknown, "U", "Field 'U' is of an unsupported type (ftUnknown)"},
        {FieldType::ftString, "codigo", "Duplicate field name 'codigo'"},
        {FieldType::ftString, "", "Field name missing"},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        MakeProducts(ds);
        // With a row already stored, a refused CreateDataSet that had dropped the old contents
        // would show up in the XML comparison.
        AddProduct(ds, 7, "x");
        const std::string before = ds.XMLData();
        ds.FieldDefs().Add(c.name, c.type);
        try {
            ds.CreateDataSet();
            ADD_FAILURE() << c.name;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(ds.XMLData(), before) << c.name;
        // The same field is offered by the second route, SetData. Each row gets an extra null cell
        // so that its width still matches the field list, and the refusal cannot be put down to a
        // short row.
        MemDatasetData data = ds.Data();
        data.Fields.push_back(FieldDef{c.name, c.type});
        for (auto& row : data.Rows) row.emplace_back();
        EXPECT_THROW(ds.SetData(data), EDatabaseError);
        EXPECT_EQ(ds.XMLData(), before) << c.name;
    }
}

TEST(MemDatasetTest, EditCycleMovesTheCursorAndCounts) {
    MemDataset ds;
    EXPECT_EQ(ds.State(), DataSetState::dsInactive);
    MakeProducts(ds);
    EXPECT_EQ(ds.State(), DataSetState::dsBrowse);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);

    AddProduct(ds, 1, "a");
    AddProduct(ds, 3, "c");
    EXPECT_EQ(ds.RecNo(), 2);
    // First and Next put the cursor on code 3, the second row. Insert then opens a row in that
    // place, so code 2 becomes row 2 and code 3 moves on to row 3.
    ds.First();
    ds.Next();
    ds.Insert();  // before the current row
    EXPECT_EQ(ds.State(), DataSetState::dsInsert);
    ds.FieldByName("CODIGO").SetAsInteger(2);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Codes(ds), "1;2;3;");
    EXPECT_EQ(ds.RecordCount(), 3);

    // Codes left the cursor past the last row, so the position is set again before editing.
    ds.SetRecNo(3);
    ds.Edit();
    ds.FieldByName("CODIGO").SetAsInteger(30);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 3);
    ds.Edit();
    ds.FieldByName("CODIGO").SetAsInteger(30);
    ds.First();  // moving posts the edit
    EXPECT_EQ(Codes(ds), "1;2;30;");

    ds.SetRecNo(2);
    ds.Delete();
    // Deleting row 2 of 3 lets the following row slide into its place, so RecNo stays 2 and the
    // code read is 30. Deleting that one leaves nothing after it, and the cursor falls back to row
    // 1.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 30);
    ds.Delete();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(Codes(ds), "1;");

    ds.Append();
    ds.Cancel();  // a new row dropped leaves nothing
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    // Emptying drops the rows and keeps the fields. Closing drops the fields as well but keeps the
    // definitions, hence 0 fields beside 3 definitions below.
    EXPECT_EQ(ds.FieldCount(), 3);
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.FieldDefs().Count(), 3);
}

TEST(MemDatasetTest, PostChecksRequiredFieldsAndWritesNeedEditState) {
    MemDataset ds;
    MakeProducts(ds);
    EXPECT_THROW(ds.FieldByName("NOME").SetAsString("x"), EDatabaseError);
    ds.Append();
    ds.FieldByName("NOME").SetAsString("sem codigo");
    try {
        ds.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'CODIGO' must have a value");
    }
    // A refused Post keeps the row in insert state, so the missing value can be filled in and the
    // same row posted again.
    EXPECT_EQ(ds.State(), DataSetState::dsInsert);
    // Zero counts as a value: the required check looks for null, not for zero.
    ds.FieldByName("CODIGO").SetAsInteger(0);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_TRUE(ds.FieldByName("VALOR").IsNull());
}

TEST(MemDatasetTest, IntegerFieldsRefuseValuesOutOfTheirRange) {
    struct Case {
        FieldType type;
        const char* text;
        bool ok;
    } cases[] = {
        {FieldType::ftSmallint, "-32768", true},
        {FieldType::ftSmallint, "32767", true},
        {FieldType::ftSmallint, "32768", false},
        {FieldType::ftWord, "65535", true},
        {FieldType::ftWord, "-1", false},
        {FieldType::ftWord, "65536", false},
        {FieldType::ftInteger, "-2147483648", true},
        {FieldType::ftInteger, "2147483648", false},
        {FieldType::ftAutoInc, "2147483648", false},
        {FieldType::ftLargeint, "9223372036854775807", true},
        {FieldType::ftLargeint, "9223372036854775808", false},
        {FieldType::ftInteger, "12abc", false},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        ds.FieldDefs().Add("N", c.type);
        ds.CreateDataSet();
        ds.Append();
        // The 5 fits every type in the table and serves as a marker: after a refused write it must
        // still be there.
        ds.FieldByName("N").SetAsLargeInt(5);
        if (c.ok) {
            ds.FieldByName("N").SetAsString(c.text);
            EXPECT_EQ(ds.FieldByName("N").AsString(), c.text);
        } else {
            EXPECT_THROW(ds.FieldByName("N").SetAsString(c.text), EConvertError) << c.text;
            EXPECT_EQ(ds.FieldByName("N").AsLargeInt(), 5) << c.text;
        }
    }
    MemDataset ds;
    ds.FieldDefs().Add("N", FieldType::ftSmallint);
    ds.CreateDataSet();
    ds.Append();
    // 40000 is above the smallint limit of 32767, and 1e300 is beyond even 64 bits, where a plain
    // cast to an integer would be undefined, so the range has to be tested on the floating value.
    EXPECT_THROW(ds.FieldByName("N").SetAsFloat(40000.0), EConvertError);
    EXPECT_THROW(ds.FieldByName("N").SetAsFloat(1e300), EConvertError);
    EXPECT_THROW(ds.FieldByName("N").SetAsLargeInt(-40000), EConvertError);
    EXPECT_TRUE(ds.FieldByName("N").IsNull());
}

TEST(MemDatasetTest, TextIsRenderedAsQueryFieldsRenderIt) {
    const TDateTime may1 = EncodeDateTime({2024, 5, 1, 0, 0, 0, 0});
    const TDateTime may1At = EncodeDateTime({2024, 5, 1, 13, 45, 10, 0});
    // In binary floating point 0.29 * 100 falls just below 29, yet the text must be "29". A
    // date-time at midnight shows no time, and the date and time types each show their own half of
    // the same value.
    struct Case {
        FieldType type;
        FieldValue value;
        const char* text;
    } cases[] = {
        {FieldType::ftBCD, 4321.75, "4321,75"},
        {FieldType::ftFMTBcd, 50.0, "50"},
        {FieldType::ftFloat, 0.29 * 100, "29"},
        {FieldType::ftCurrency, -1.5, "-1,5"},
        {FieldType::ftLargeint, int64_t{9}, "9"},
        {FieldType::ftBoolean, true, "True"},
        {FieldType::ftBoolean, false, "False"},
        {FieldType::ftDateTime, may1, "01/05/2024"},
        {FieldType::ftTimeStamp, may1At, "01/05/2024 13:45:10"},
        {FieldType::ftDate, may1At, "01/05/2024"},
        {FieldType::ftTime, may1At, "13:45:10"},
        {FieldType::ftFixedChar, std::string("ab  "), "ab"},
        {FieldType::ftMemo, std::string("linha 1\r\nlinha 2"), "linha 1\r\nlinha 2"},
        {FieldType::ftBlob, std::string("\x00\xff", 2), ""},
        {FieldType::ftString, FieldValue{}, ""},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        // Size 2 is given to every type. The memo text is far longer and must still come back
        // whole.
        ds.FieldDefs().Add("F", c.type, 2);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName("F").SetValue(c.value);
        ds.Post();
        // The blob begins with a zero byte, which would end a C string at once, so its two bytes
        // are compared with a string of explicit length instead of the table's text.
        if (c.type == FieldType::ftBlob)
            EXPECT_EQ(ds.FieldByName("F").AsString(), std::string("\x00\xff", 2));
        else
            EXPECT_EQ(ds.FieldByName("F").AsString(), c.text) << FieldTypeName(c.type);
    }
}

TEST(MemDatasetTest, TextWrittenIsParsedByTheFieldType) {
    // The decimal point is refused where the comma is expected, spaces around an integer are
    // ignored, and 31 February is refused rather than rolled into March. The last text has 30
    // characters for a size of 5 and is kept uncut.
    struct Case {
        FieldType type;
        const char* text;
        const char* rendered;  // nullptr: EConvertError
    } cases[] = {
        {FieldType::ftFloat, "1,5", "1,5"},
        {FieldType::ftFloat, "1.5", nullptr},
        {FieldType::ftBCD, "abc", nullptr},
        {FieldType::ftInteger, " 42 ", "42"},
        {FieldType::ftInteger, "", ""},  // empty text: null
        {FieldType::ftBoolean, "true", "True"},
        {FieldType::ftBoolean, "talvez", nullptr},
        {FieldType::ftDate, "31/12/2024", "31/12/2024"},
        {FieldType::ftDateTime, "01/05/2024 13:45:10", "01/05/2024 13:45:10"},
        {FieldType::ftTime, "08:30:00", "08:30:00"},
        {FieldType::ftDate, "31/02/2024", nullptr},
        {FieldType::ftString, "texto mais longo que o tamanho", "texto mais longo que o tamanho"},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        ds.FieldDefs().Add("F", c.type, 5);
        ds.CreateDataSet();
        ds.Append();
        if (c.rendered) {
            ds.FieldByName("F").SetAsString(c.text);
            EXPECT_EQ(ds.FieldByName("F").AsString(), c.rendered) << c.text;
        } else {
            EXPECT_THROW(ds.FieldByName("F").SetAsString(c.text), EConvertError) << c.text;
            EXPECT_TRUE(ds.FieldByName("F").IsNull());
        }
    }
}

TEST(MemDatasetTest, DisplayFormatsShapeTheDisplayText) {
    MemDataset ds;
    ds.FieldDefs().Add("QUANDO", FieldType::ftDateTime);
    ds.FieldDefs().Add("VALOR", FieldType::ftFloat);
    ds.CreateDataSet();
    ds.FieldByName("QUANDO").SetDisplayFormat("yyyy-mm-dd hh:nn");
    // The pattern is written with a comma for groups and a point for decimals, but the output
    // takes the separators of the settings: 1234567.5 becomes "1.234.567,50". AsString ignores the
    // pattern.
    ds.FieldByName("VALOR").SetDisplayFormat("#,###,##0.00");
    ds.FieldByName("VALOR").SetEditFormat("0.0");
    ds.Append();
    ds.FieldByName("QUANDO").SetAsDateTime(EncodeDateTime({2024, 5, 1, 13, 45, 10, 0}));
    ds.FieldByName("VALOR").SetAsFloat(1234567.5);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("QUANDO").DisplayText(), "2024-05-01 13:45");
    EXPECT_EQ(ds.FieldByName("QUANDO").AsString(), "01/05/2024 13:45:10");
    EXPECT_EQ(ds.FieldByName("VALOR").DisplayText(), "1.234.567,50");
    EXPECT_EQ(ds.FieldByName("VALOR").AsString(), "1234567,5");
    EXPECT_EQ(ds.FieldByName("VALOR").EditFormat(), "0.0");
}

TEST(MemDatasetTest, DataIsADeepCopyAndSettingItReopens) {
    MemDataset ds;
    MakeProducts(ds);
    AddProduct(ds, 1, "a");
    AddProduct(ds, 2, "b");
    MemDatasetData copy = ds.Data();
    ds.First();
    ds.Edit();
    ds.FieldByName("NOME").SetAsString("mudou");
    ds.Post();
    // First row, second column, which is NOME: the copy still holds "a" after the dataset's own
    // row was changed.
    EXPECT_EQ(std::get<std::string>(copy.Rows[0][1]), "a");

    MemDataset other;
    // No definitions are added here. The fields, with their required flags, arrive with the data,
    // and the cursor starts on the first row.
    other.SetData(copy);
    EXPECT_EQ(other.RecNo(), 1);
    EXPECT_EQ(other.RecordCount(), 2);
    EXPECT_EQ(other.FieldByName("nome").AsString(), "a");
    EXPECT_TRUE(other.FieldByName("codigo").Required());
    // Values are taken by the fields' kinds, a bad one refused whole.
    copy.Rows[1][0] = std::string("x");
    // The bad value sits in the second row, so a load that stored rows while still checking them
    // would already have replaced the contents.
    EXPECT_THROW(other.SetData(copy), EConvertError);
    EXPECT_EQ(Codes(other), "1;2;");
}

TEST(MemDatasetTest, ControlsCounterNests) {
    MemDataset ds;
    ds.DisableControls();
    ds.DisableControls();
    ds.EnableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    ds.EnableControls();  // unbalanced: stays at zero
    EXPECT_FALSE(ds.ControlsDisabled());
}
