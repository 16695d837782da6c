/*
 * Runs filters, Locate, bookmarks and cursor moves on an in-memory dataset that the fixture fills
 * anew for each test. Most tests switch a filter on through Apply and read the visible rows back
 * with Codes, which joins their CODIGO digits, so "124" states both which rows pass and in what
 * order. A filter text meets two checks: its grammar when it is set, and its fields and values
 * once it is on and the dataset is open. A filter narrows what the cursor, the counts and the
 * searches see, while the stored rows stay whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"

using namespace plat;

namespace {

TDateTime EncodeDate(int year, int month, int day) { return EncodeDateTime(DateTimeParts{year, month, day}); }

}  // namespace

namespace {

// CODIGO integer, NOME text, VALOR float, ATIVO boolean, DATA date, with
// five rows; row 5 has NOME, VALOR, ATIVO and DATA null.
class Filtro : public ::testing::Test {
protected:
    void SetUp() override {
        ds.FieldDefs().Add("CODIGO", FieldType::ftInteger);
        ds.FieldDefs().Add("NOME", FieldType::ftString, 20);
        ds.FieldDefs().Add("VALOR", FieldType::ftFloat);
        ds.FieldDefs().Add("ATIVO", FieldType::ftBoolean);
        ds.FieldDefs().Add("DATA", FieldType::ftDate);
        ds.CreateDataSet();
        Add(1, "Ana", 10.5, true, EncodeDate(2024, 2, 29));
        Add(2, "bruno", 20, false, EncodeDate(2024, 3, 1));
        Add(3, "Carla O'Neil", 30, true, EncodeDate(2023, 12, 31));
        Add(4, "Ana Maria", 40.25, false, EncodeDate(2024, 1, 15));
        ds.Append();
        ds.FieldByName("CODIGO").SetAsInteger(5);
        ds.Post();
    }

    void Add(int codigo, const std::string& nome, double valor, bool ativo, TDateTime data) {
        ds.Append();
        ds.FieldByName("CODIGO").SetAsInteger(codigo);
        ds.FieldByName("NOME").SetAsString(nome);
        ds.FieldByName("VALOR").SetAsFloat(valor);
        ds.FieldByName("ATIVO").SetAsBoolean(ativo);
        ds.FieldByName("DATA").SetAsDateTime(data);
        ds.Post();
    }

    // Leaves the cursor at the end of the view, so a test that cares about the position must move
    // it again afterwards. The string is unambiguous because the codes used are single digits.
    std::string Codes() {
        std::string out;
        for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("CODIGO").AsString();
        return out;
    }

    // May be called again while a filter is on: the new text replaces the old one and the dataset
    // stays filtered.
    void Apply(const std::string& filter) {
        ds.SetFilter(filter);
        ds.SetFiltered(true);
    }

    MemDataset ds;
};

}  // namespace

TEST_F(Filtro, ComparisonsAndLogicSelectTheRows) {
    // AND binds tighter than OR: in the case without parentheses, row 3 has ATIVO true, so "CODIGO
    // = 3 AND ATIVO = FALSE" fails and only row 1 is left, while the parenthesised form groups the
    // OR first and gives 1 and 3. Text compares by character code, which is why "bruno" passes
    // NOME >= 'Ana'.
    const struct {
        const char* filter;
        const char* codes;
    } cases[] = {
        {"CODIGO = 2", "2"},
        {"codigo <> 2", "1345"},
        {"CODIGO < 3", "12"},
        {"CODIGO <= 3", "123"},
        {"CODIGO > 3", "45"},
        {"CODIGO >= 3", "345"},
        {"3 < CODIGO", "45"},  // literal first
        {"VALOR > 20.1", "34"},
        {"VALOR = -1", ""},
        {"NOME = 'Ana'", "1"},
        {"NOME = 'ana'", ""},  // letter case matters
        {"NOME >= 'Ana'", "1234"},
        {"NOME = 'Carla O''Neil'", "3"},
        {"NOME <> 'Ana'", "234"},  // a null passes no comparison
        {"ATIVO = TRUE", "13"},
        {"ATIVO = 'False'", "24"},
        {"DATA = '2024-02-29'", "1"},
        {"DATA >= '01/01/2024'", "124"},
        {"CODIGO = 1 OR CODIGO = 3 AND ATIVO = FALSE", "1"},
        {"(CODIGO = 1 OR CODIGO = 3) AND ATIVO = true", "13"},
        {"NOT CODIGO = 1", "2345"},
        {"NOT (CODIGO > 1 AND CODIGO < 5)", "15"},
        {"not not [CODIGO]=4", "4"},
        {"   ", "12345"},  // blank: no filter
    };
    for (const auto& c : cases) {
        Apply(c.filter);
        EXPECT_EQ(Codes(), c.codes) << c.filter;
        // One digit per row makes the length of the expected string the expected count: "1345"
        // means 4 rows.
        EXPECT_EQ(ds.RecordCount(), static_cast<int>(std::string(c.codes).size())) << c.filter;
    }
}

TEST_F(Filtro, TextOutsideTheGrammarIsRefusedNamingItAndTheFilterStays) {
    Apply("CODIGO > 3");
    // The list mixes broken grammar with well-formed texts that do not fit the dataset, such as
    // the unknown field PRECO or 'abc' for an integer. Those are refused here at SetFilter because
    // the filter is already on.
    const char* bad[] = {
        "NOME LIKE 'A%'", "NOME IS NULL",       "CODIGO IN (1, 2)", "NOME = CODIGO",  "'a' = 'a'",
        "CODIGO = 1 AND", "(CODIGO = 1",        "CODIGO = 1)",      "NOME = 'aberto", "PRECO = 1",
        "CODIGO = 'abc'", "CODIGO = 1; DELETE", "CODIGO * 2 = 4",   "CODIGO = 1.5.2", "CODIGO == 1",
        "NOME = \"Ana\"", "DATA = 'ontem'",     "CODIGO = NULL",
    };
    for (const char* text : bad) {
        try {
            ds.SetFilter(text);
            ADD_FAILURE() << text << " was taken";
        } catch (const EDatabaseError& e) {
            // The message must quote the whole refused text between single quotes, not just the
            // part that failed.
            EXPECT_NE(std::string(e.what()).find(std::string("'") + text + "'"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ds.Filter(), "CODIGO > 3");
        EXPECT_EQ(Codes(), "45") << text;
    }
    std::string deep;
    // The parentheses are not closed, so the text is bad grammar anyway; the depth checks that the
    // refusal comes as an exception and not as an exhausted stack.
    for (int i = 0; i < 5000; ++i) deep += "(";
    EXPECT_THROW(ds.SetFilter(deep + "CODIGO = 1"), EDatabaseError);
    EXPECT_EQ(Codes(), "45");
}

TEST_F(Filtro, AFilterSetBeforeItAppliesIsCheckedForGrammarAndBoundWhenSwitchedOn) {
    EXPECT_THROW(ds.SetFilter("CODIGO LIKE 1"), EDatabaseError);
    ds.SetFilter("PRECO = 1");  // grammar fine; the field is checked when applied
    // The failed switch must leave the filter off, so the walk below still sees all five rows.
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(Codes(), "12345");

    MemDataset outro;
    // This dataset has no structure yet, so there is nothing to bind the field name to and both
    // calls succeed.
    outro.SetFilter("CODIGO = 2");
    outro.SetFiltered(true);
    outro.SetData(ds.Data());  // applies on opening
    EXPECT_EQ(outro.RecordCount(), 1);
    EXPECT_EQ(outro.FieldByName("CODIGO").AsInteger(), 2);

    // A structure the switched-on filter does not fit is refused, the
    // dataset unchanged.
    outro.Close();
    outro.SetFilter("PRECO = 1");
    EXPECT_THROW(outro.SetData(ds.Data()), EDatabaseError);
    EXPECT_FALSE(outro.Active());
    MemDataset vazio;
    // Here the flag goes on before the text, and the structure comes from CreateDataSet instead of
    // SetData; the binding check must catch the unknown field on this path too.
    vazio.SetFiltered(true);
    vazio.SetFilter("PRECO = 1");
    vazio.FieldDefs().Add("CODIGO", FieldType::ftInteger);
    EXPECT_THROW(vazio.CreateDataSet(), EDatabaseError);
    EXPECT_FALSE(vazio.Active());
}

TEST_F(Filtro, NavigationCountsAndPositionsSeeOnlyThePassingRows) {
    Apply("ATIVO = FALSE");                              // rows 2 and 4
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 2);  // switching on goes to the first row
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 4);
    EXPECT_EQ(ds.RecNo(), 2);
    // Moving past the last passing row sets Eof but leaves the cursor on row 4. The Prior that
    // follows therefore reaches row 2 and does not stop at 4 again.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 4);
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 2);
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    ds.Last();
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 4);
    // Record numbers count within the view, so 1 is the row with CODIGO 2.
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 2);
    EXPECT_FALSE(ds.IsEmpty());

    // Nothing passes, so the dataset behaves as an empty one although five rows are stored: record
    // number 0, fields read as null, and Delete has no row to act on.
    Apply("CODIGO > 100");
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName("CODIGO").IsNull());
    EXPECT_THROW(ds.Delete(), EDatabaseError);

    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(Codes(), "12345");
}

TEST_F(Filtro, DataAndThePacketKeepEveryRowAndEmptyingRemovesThemAll) {
    Apply("CODIGO = 3");
    EXPECT_EQ(ds.Data().Rows.size(), 5u);
    MemDataset copia;
    // The packet carries the rows but not the filter, so the copy shows all five.
    copia.SetXMLData(ds.XMLData());
    EXPECT_EQ(copia.RecordCount(), 5);
    // Works on the stored rows, not on the view: switching the filter off afterwards finds none of
    // the four that were hidden.
    ds.EmptyDataSet();
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 0);
}

TEST_F(Filtro, RowsThatStopPassingLeaveTheViewAndNewOnesJoinIt) {
    Apply("ATIVO = TRUE");  // 1, 3
    ds.Edit();
    ds.FieldByName("ATIVO").SetAsBoolean(false);
    // Post tests the row against the filter again. Row 1 now fails, so it leaves the view while
    // staying stored.
    ds.Post();
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 3);  // moved on to the next row that passes
    EXPECT_EQ(ds.RecordCount(), 1);

    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(6);
    ds.FieldByName("ATIVO").SetAsBoolean(true);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 6);
    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(7);
    ds.Post();  // null ATIVO: not in the view
    EXPECT_EQ(Codes(), "36");

    ds.First();
    ds.Delete();  // 3 goes; the cursor rests on 6
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 6);
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    ds.SetFiltered(false);
    // Only 3 and 6 were deleted; 1 and 7, which were out of the view, are still here.
    EXPECT_EQ(Codes(), "12457");
}

TEST_F(Filtro, LocateFindsByValuesWithItsOptions) {
    const struct {
        const char* fields;
        std::vector<FieldValue> values;
        // The first flag ignores letter case and the second accepts a value that is only the
        // beginning of the text: "ANA" finds row 1 with {true, false}, and "Ana M" finds row 4
        // with {false, true}.
        LocateOptions options;
        int found;  // CODIGO of the row found, 0 when none
    } cases[] = {
        {"CODIGO", {int64_t{3}}, {}, 3},
        {"codigo", {std::string("4")}, {}, 4},  // converted to the field's type
        {"NOME", {std::string("Ana")}, {}, 1},
        {"NOME", {std::string("ANA")}, {}, 0},
        {"NOME", {std::string("ANA")}, {true, false}, 1},
        {"NOME", {std::string("Ana M")}, {false, true}, 4},
        {"NOME", {std::string("ana m")}, {true, true}, 4},
        {"NOME", {std::string("An")}, {}, 0},
        {"NOME;ATIVO", {std::string("Ana Maria"), false}, {}, 4},
        {"NOME ; ATIVO", {std::string("Ana Maria"), true}, {}, 0},
        {"VALOR", {40.25}, {}, 4},
        {"DATA", {EncodeDate(2024, 3, 1)}, {}, 2},
        {"NOME", {std::monostate{}}, {}, 5},      // null finds null
        {"CODIGO", {std::string("abc")}, {}, 0},  // cannot be a CODIGO
    };
    for (const auto& c : cases) {
        // Starting on row 2 shows two things: a search that fails leaves the cursor where it was,
        // and one for row 1 succeeds although that row lies behind the cursor.
        ds.SetRecNo(2);
        const bool found = ds.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != 0) << c.fields;
        EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), found ? c.found : 2) << c.fields;
    }
    // An unknown field or a number of values that differs from the number of fields is an error,
    // unlike a value that cannot be converted, which just finds nothing.
    EXPECT_THROW(ds.Locate("PRECO", {int64_t{1}}), EDatabaseError);
    EXPECT_THROW(ds.Locate("CODIGO;NOME", {int64_t{1}}), EDatabaseError);

    // Accented capitals fold too.
    ds.SetRecNo(1);
    ds.Edit();
    ds.FieldByName("NOME").SetAsString("JOSÉ ÁVILA");
    ds.Post();
    ds.Last();
    EXPECT_TRUE(ds.Locate("NOME", {std::string("josé á")}, {true, true}));
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 1);

    Apply("CODIGO > 1");
    EXPECT_FALSE(ds.Locate("CODIGO", {int64_t{1}}));  // filtered out
    EXPECT_TRUE(ds.Locate("CODIGO", {int64_t{4}}));
}

TEST_F(Filtro, BookmarksNameRowsUntilTheyGoOrAreFilteredOut) {
    ds.SetRecNo(3);
    // The bookmark follows the row, not its position: after the insertion at the top, the same row
    // is found at record number 4 instead of 3.
    const Bookmark b3 = ds.GetBookmark();
    EXPECT_FALSE(b3.Empty());
    EXPECT_TRUE(ds.BookmarkValid(b3));
    ds.First();
    ds.Insert();  // rows move under the bookmark
    ds.FieldByName("CODIGO").SetAsInteger(9);
    ds.Post();
    ds.Last();
    ds.GotoBookmark(b3);
    EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 4);

    // Being filtered out invalidates the bookmark only for as long as the filter hides the row;
    // deleting the row further down ends it for good.
    Apply("CODIGO <> 3");
    EXPECT_FALSE(ds.BookmarkValid(b3));
    EXPECT_THROW(ds.GotoBookmark(b3), EDatabaseError);
    ds.SetFiltered(false);
    ds.GotoBookmark(b3);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(b3));
    EXPECT_THROW(ds.GotoBookmark(b3), EDatabaseError);
    EXPECT_FALSE(ds.BookmarkValid(Bookmark{}));

    // With no current row there is nothing to mark, so the bookmark comes back empty instead of
    // the call failing.
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.GetBookmark().Empty());
    MemDataset fechado;
    EXPECT_TRUE(fechado.GetBookmark().Empty());
}

TEST_F(Filtro, FieldTagCalculatedFlagAndLogChanges) {
    EXPECT_EQ(ds.FieldByName("NOME").Tag(), 0);
    // Set through one lookup and read through another, so the tag has to be kept by the dataset's
    // field.
    ds.FieldByName("NOME").SetTag(1);
    EXPECT_EQ(ds.FieldByName("NOME").Tag(), 1);
    EXPECT_TRUE(ds.LogChanges());
    ds.SetLogChanges(false);
    EXPECT_FALSE(ds.LogChanges());

    MemDataset calc;
    calc.FieldDefs().Add("A", FieldType::ftInteger);
    calc.FieldDefs().Add("TOTAL", FieldType::ftFloat).Calculated = true;
    calc.CreateDataSet();
    EXPECT_FALSE(calc.FieldByName("A").Calculated());
    EXPECT_TRUE(calc.FieldByName("TOTAL").Calculated());
    MemDataset copia;
    // The calculated flag is part of the structure that Data hands over, not only of the dataset
    // that defined it.
    copia.SetData(calc.Data());
    EXPECT_TRUE(copia.FieldByName("TOTAL").Calculated());
}
