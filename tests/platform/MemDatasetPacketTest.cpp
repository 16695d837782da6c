/*
 * Checks the XML packet in which a dataset saves its structure and rows, in both directions.
 * Successful cases write with XMLData, read into a second dataset with SetXMLData and compare
 * values, types or the text written again. Refusals take the packet text of an open dataset first,
 * feed it a bad packet, and then require both a telling EXmlError and an unchanged text, since a
 * load must either succeed whole or change nothing. The helpers below build packets by hand for
 * inputs that the writer itself would not produce.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/MemDataset.h"
#include "platform/XmlDocument.h"
#include "support/TestSupport.h"

using namespace plat;

namespace {

// Must match the writer's own first line, because packets built on it are compared with written
// ones in spirit and its length is used to cut it off where a document type has to come before the
// root.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Pastes the pieces in as they are, without escaping, so a caller can put in malformed or
// misplaced markup on purpose.
std::string Packet(const std::string& fields, const std::string& rows, const std::string& params = "<PARAMS/>") {
    return kHead + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields + "</FIELDS>" + params +
           "</METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>\n";
}

// A dataset holding one row, "fica", that a refused packet must leave as it was.
void ComUmaLinhaQueFica(MemDataset& ds) {
    ds.FieldDefs().Add("NOME", FieldType::ftString, 10);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("NOME").SetAsString("fica");
    ds.Post();
}

// Holds each byte value once, from 0 to 255, including the zero byte that would cut a C string
// short. Binary fields must carry it unchanged.
std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

}  // namespace

TEST(MemDatasetPacketTest, WritesTheLayoutByteForByte) {
    MemDataset ds;
    ds.FieldDefs().Add("CODIGO", FieldType::ftInteger);
    ds.FieldDefs().Add("NOME", FieldType::ftString, 60);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(1);
    ds.FieldByName("NOME").SetAsString("a");
    ds.Post();
    ds.Append();
    // NOME stays null in this row, so its attribute is left out of the ROW element altogether.
    ds.FieldByName("CODIGO").SetAsInteger(2);
    ds.Post();
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"CODIGO\" fieldtype=\"i4\"/>"
        "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"60\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW CODIGO=\"1\" NOME=\"a\"/><ROW CODIGO=\"2\"/></ROWDATA></DATAPACKET>\n";
    EXPECT_EQ(ds.XMLData(), expected);

    MemDataset back;
    back.SetXMLData(expected);
    // Reading and writing again must give the same bytes, so the reader may not lose or reorder
    // anything the writer put in.
    EXPECT_EQ(back.XMLData(), expected);
    back.Last();
    // A missing attribute reads as null, which keeps it apart from the empty text that NOME=""
    // would give.
    EXPECT_TRUE(back.FieldByName("NOME").IsNull());
}

// Every field type, each with null, the empty or zero value and values
// that XML must escape or that lose precision in a careless writer.
TEST(MemDatasetPacketTest, EveryFieldTypeRoundTrips) {
    const TDateTime when = EncodeDateTime({2024, 5, 1, 13, 45, 10, 123});
    // Lies before 30 December 1899, the date the time-only case below is built on, so the
    // conversion is tested on both sides of that day, with hours and milliseconds.
    const TDateTime old = EncodeDateTime({1850, 1, 2, 6, 7, 8, 9});
    // Joins the characters that attributes must escape with a two-byte UTF-8 letter, so escaping
    // and encoding are tested in one value.
    const std::string hard = "CR LF\r\nTAB\taspas \" ' <&> \xC3\xA9";
    struct Case {
        FieldType type;
        // Several types share one packet form and come back as its common type: ftGuid as
        // ftString, ftFMTBcd as ftBCD, ftBytes as ftBlob. The values must survive even where the
        // type does not.
        FieldType readBack;  // the packet's class of the type
        // The values sit at the edges of their types, such as -32768 and 32767 for ftSmallint. The
        // sum 0.1 + 0.2 needs 17 significant digits to come back as the same double, so a writer
        // that used 15 would fail.
        std::vector<FieldValue> values;
    } cases[] = {
        {FieldType::ftString, FieldType::ftString, {std::string(""), hard, std::string("  blanks  ")}},
        {FieldType::ftWideString, FieldType::ftString, {std::string(""), hard}},
        {FieldType::ftFixedChar, FieldType::ftString, {std::string("ab  "), hard}},
        {FieldType::ftGuid, FieldType::ftString, {std::string("{0B5C8A1E-9F43-4C55-9C8E-1B2A3C4D5E6F}")}},
        {FieldType::ftMemo, FieldType::ftMemo, {std::string(""), hard + "\x01"}},
        {FieldType::ftWideMemo, FieldType::ftWideMemo, {hard}},
        {FieldType::ftSmallint, FieldType::ftSmallint, {int64_t{0}, int64_t{-32768}, int64_t{32767}}},
        {FieldType::ftWord, FieldType::ftWord, {int64_t{0}, int64_t{65535}}},
        {FieldType::ftInteger, FieldType::ftInteger, {int64_t{-5}, int64_t{std::numeric_limits<int32_t>::min()}}},
        {FieldType::ftAutoInc, FieldType::ftAutoInc, {int64_t{1}, int64_t{std::numeric_limits<int32_t>::max()}}},
        {FieldType::ftLargeint,
         FieldType::ftLargeint,
         {int64_t{-1}, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}},
        {FieldType::ftFloat, FieldType::ftFloat, {0.0, -0.5, 123456789.012345, 0.1 + 0.2, 1e300, -2.5e-300}},
        {FieldType::ftExtended, FieldType::ftFloat, {987654321012345.0}},
        {FieldType::ftSingle, FieldType::ftFloat, {1.25}},
        {FieldType::ftCurrency, FieldType::ftCurrency, {-1234.5678}},
        {FieldType::ftBCD, FieldType::ftBCD, {4321.75, -0.001}},
        {FieldType::ftFMTBcd, FieldType::ftBCD, {99999999999999.9}},
        {FieldType::ftBoolean, FieldType::ftBoolean, {true, false}},
        {FieldType::ftDate, FieldType::ftDate, {0.0, std::trunc(when), std::trunc(old)}},
        {FieldType::ftTime, FieldType::ftTime, {0.0, EncodeDateTime({1899, 12, 30, 13, 45, 10, 123})}},
        {FieldType::ftDateTime, FieldType::ftDateTime, {0.0, when, old}},
        {FieldType::ftTimeStamp, FieldType::ftTimeStamp, {0.0, when}},
        {FieldType::ftBlob, FieldType::ftBlob, {std::string(""), AllBytes()}},
        {FieldType::ftBytes, FieldType::ftBlob, {AllBytes()}},
        {FieldType::ftVarBytes, FieldType::ftBlob, {std::string("\x00", 1)}},
        {FieldType::ftGraphic, FieldType::ftBlob, {std::string("\x89PNG")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FieldTypeName(c.type));
        MemDataset ds;
        // Size 3 is shorter than many of the texts, which must still come back whole: the size
        // does not cut a value.
        ds.FieldDefs().Add("F", c.type, 3);
        ds.FieldDefs().Add("N", FieldType::ftInteger);
        ds.CreateDataSet();
        ds.Append();  // null
        // N is set only in this row, where F is null, and stays null in the others. Each row thus
        // has one null and one value, and a reader that mixed up the columns would be noticed.
        ds.FieldByName("N").SetAsInteger(0);
        ds.Post();
        for (const FieldValue& v : c.values) {
            ds.Append();
            ds.FieldByName("F").SetValue(v);
            ds.Post();
        }
        const std::string packet = ds.XMLData();
        MemDataset back;
        back.SetXMLData(packet);
        // An assertion, since comparing values held under the wrong type would only add noise.
        ASSERT_EQ(back.FieldByName("F").DataType(), c.readBack);
        MemDatasetData before = ds.Data(), after = back.Data();
        ASSERT_EQ(after.Rows.size(), before.Rows.size());
        for (size_t r = 0; r < before.Rows.size(); ++r) {
            // Compares the stored values themselves, so null and an empty text count as different.
            EXPECT_EQ(after.Rows[r][0], before.Rows[r][0]) << "row " << r;
            EXPECT_EQ(after.Rows[r][1], before.Rows[r][1]) << "row " << r;
        }
        // Holds even for types that came back as their common type, because that type is written
        // in the same form.
        EXPECT_EQ(back.XMLData(), packet);
    }
}

TEST(MemDatasetPacketTest, AttributesEscapeLineBreaksAndTabs) {
    MemDataset ds;
    ds.FieldDefs().Add("T", FieldType::ftString, 5);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("T").SetAsString("a\r\nb\tc\"<&>");
    ds.Post();
    const std::string packet = ds.XMLData();
    // Line breaks and tabs must be numeric references: an XML parser turns the raw characters into
    // blanks when they stand in an attribute. CR and LF are written as two references, so the pair
    // is not merged into one.
    EXPECT_NE(packet.find("T=\"a&#13;&#10;b&#9;c&quot;&lt;&amp;&gt;\""), std::string::npos) << packet;
}

TEST(MemDatasetPacketTest, TextWidthIsTheLargerOfSizeAndLongestValue) {
    struct Case {
        int size;
        // In the second case the longest text has six bytes but five characters, so the width is 5
        // although the declared size is 3. In the third, size 0 and an empty text still give a
        // width of 1.
        std::vector<std::string> values;
        const char* width;
    } cases[] = {
        {60, {"a"}, "WIDTH=\"60\""},
        {3, {"ab", "abcd\xC3\xA9", "x"}, "WIDTH=\"5\""},  // characters, not bytes
        {0, {""}, "WIDTH=\"1\""},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        ds.FieldDefs().Add("T", FieldType::ftString, c.size);
        ds.CreateDataSet();
        for (const std::string& v : c.values) {
            ds.Append();
            ds.FieldByName("T").SetAsString(v);
            ds.Post();
        }
        const std::string packet = ds.XMLData();
        EXPECT_NE(packet.find(c.width), std::string::npos) << packet;
        MemDataset back;
        back.SetXMLData(packet);
        back.Last();
        EXPECT_EQ(back.FieldByName("T").AsString(), c.values.back());
    }
}

TEST(MemDatasetPacketTest, RefusesWhatItCannotCarryBackWholeLeavingTheDatasetAsItWas) {
    const std::string codigo = "<FIELD attrname=\"CODIGO\" fieldtype=\"i4\"/>";
    // Some cases fail on the structure and others on a value: 40000 is over the 32767 of an i2
    // field, 20241301 has a month 13, and "1,5" uses a comma where the packet wants a point.
    // "codigo" is refused beside CODIGO because field names differ by more than letter case.
    struct Case {
        std::string packet;
        const char* named;  // a text the message holds
    } cases[] = {
        {Packet(codigo, "<ROW RowState=\"4\" CODIGO=\"1\"/>"), "RowState"},
        {Packet(codigo, "", "<PARAMS CHANGE_LOG=\"1 0 4\"/>"), "CHANGE_LOG"},
        {Packet("<FIELD attrname=\"X\" fieldtype=\"ui1\"/>", ""), "\"ui1\""},
        {Packet("<FIELD attrname=\"X\" fieldtype=\"bin.hex\" SUBTYPE=\"Graphics\"/>", ""), "Graphics"},
        {Packet("<FIELD attrname=\"X\" fieldtype=\"string\" SUBTYPE=\"Guid\" WIDTH=\"38\"/>", ""), "Guid"},
        {Packet("<FIELD attrname=\"A B\" fieldtype=\"i4\"/>", ""), "\"A B\""},
        {Packet("<FIELD attrname=\"ITENS\" fieldtype=\"nested\"><FIELDS>" + codigo + "</FIELDS><PARAMS/></FIELD>", ""),
         "\"ITENS\""},
        {Packet(codigo + "<FIELD attrname=\"codigo\" fieldtype=\"i2\"/>", ""), "\"codigo\""},
        {Packet(codigo, "<ROW CODIGO=\"abc\"/>"), "\"abc\""},
        {Packet("<FIELD attrname=\"P\" fieldtype=\"i2\"/>", "<ROW P=\"40000\"/>"), "'P'"},
        {Packet("<FIELD attrname=\"D\" fieldtype=\"date\"/>", "<ROW D=\"20241301\"/>"), "\"20241301\""},
        {Packet("<FIELD attrname=\"D\" fieldtype=\"dateTime\"/>", "<ROW D=\"20240101T25:00:00000\"/>"), "\"D\""},
        {Packet("<FIELD attrname=\"R\" fieldtype=\"r8\"/>", "<ROW R=\"1,5\"/>"), "\"R\""},
        {Packet("<FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "<ROW B=\"@@@\"/>"), "\"B\""},
        {Packet(codigo, "<ROW CODIGO=\"1\" OUTRO=\"2\"/>"), "OUTRO"},
        {Packet(codigo, "<ROW CODIGO=\"1\"><ROW CODIGO=\"2\"/></ROW>"), "ROW"},
        {Packet(codigo, "<LINHA CODIGO=\"1\"/>"), "LINHA"},
        {Packet(codigo + "<EXTRA/>", ""), "EXTRA"},
        {kHead + "<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>", "METADATA"},
        {kHead + "<PACOTE/>", "PACOTE"},
        {"nao e XML", ""},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        // The dataset is open with another structure, so a reader that replaced the fields before
        // checking the rows would show up in the comparison below.
        ComUmaLinhaQueFica(ds);
        const std::string before = ds.XMLData();
        try {
            ds.SetXMLData(c.packet);
            ADD_FAILURE() << c.packet;
        } catch (const EXmlError& e) {
            EXPECT_NE(e.message().find(c.named), std::string::npos) << e.message();
        }
        EXPECT_EQ(ds.XMLData(), before) << c.packet;
        // The field is read without moving the cursor, so the position must have survived the
        // refusal as well.
        EXPECT_EQ(ds.FieldByName("NOME").AsString(), "fica");
    }
}

// Texts made to exhaust the reader: a nesting deeper than any stack, and
// entities that expand a thousand million times. Both get the packet's
// clear error as soon as they are met, and the dataset stays as it was.
TEST(MemDatasetPacketTest, RefusesDeepNestingAndEntityDeclarationsAsTheyAreMet) {
    const int niveis = 1000000;
    std::string fundo = kHead + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    // Each level takes 7 characters, "<a>" and "</a>", so 8 per level is enough and the text of
    // about 7 MB grows without being copied.
    fundo.reserve(fundo.size() + 8 * static_cast<size_t>(niveis));
    for (int i = 0; i < niveis; ++i) fundo += "<a>";
    for (int i = 0; i < niveis; ++i) fundo += "</a>";
    fundo += "</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>";
    // Makes sure the size limit is not what refuses this packet; otherwise the nesting check would
    // go untested.
    ASSERT_LT(fundo.size(), MemDataset::kMaxPacketBytes);

    // Each entity stands for ten of the one before it: e0 has 10 characters, e1 has 100, and e9
    // would reach 10 to the tenth. The text itself stays short, so no limit on its size could
    // catch it.
    std::string entidades = kHead + "<!DOCTYPE DATAPACKET [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        entidades += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int r = 0; r < 10; ++r) entidades += "&e" + std::to_string(i - 1) + ";";
        entidades += "\">";
    }
    entidades += "]>";
    // The document type must stand between the XML declaration and the root element, so the
    // declaration that Packet adds is cut off here.
    entidades += Packet("<FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"10\"/>", "<ROW T=\"&e9;\"/>")
                     .substr(kHead.size());

    struct Case {
        std::string packet;
        std::string error;
    } cases[] = {
        {fundo, "Pacote XML invalido: XML com elementos aninhados em mais de 256 niveis"},
        {entidades, "Pacote XML invalido: Declaracao de tipo de documento (DTD) nao permitida"},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        ComUmaLinhaQueFica(ds);
        const std::string before = ds.XMLData();
        try {
            ds.SetXMLData(c.packet);
            ADD_FAILURE() << c.error;
        } catch (const EXmlError& e) {
            // Compares the whole message, because these packets could fail for other reasons later
            // on, and only the exact text shows which check stopped them.
            EXPECT_EQ(e.message(), c.error);
        }
        EXPECT_EQ(ds.XMLData(), before);
    }
}

// A number with more digits than a double holds is kept as its text: read
// and written whole, shown with the process separator, still a number.
TEST(MemDatasetPacketTest, NumbersBeyondADoublesDigitsKeepTheirText) {
    const std::string grande = "12345678901234567890.123";
    MemDataset ds;
    ds.FieldDefs().Add("N", FieldType::ftFMTBcd);
    ds.FieldDefs().Add("F", FieldType::ftFloat);
    ds.CreateDataSet();
    ds.Append();
    // Text goes in with a decimal comma, and the final zero is dropped: 1230 after the comma is
    // shown and written as 123.
    ds.FieldByName("N").SetAsString("12345678901234567890,1230");
    // A double cannot hold this value and would round it to 9007199254740992, so a wrong last
    // digit below would reveal a detour through floating point.
    ds.FieldByName("F").SetAsLargeInt(9007199254740993);  // 2^53 + 1
    ds.Post();
    ds.Append();
    ds.FieldByName("N").SetAsString("2,5");
    ds.Post();
    ds.First();
    EXPECT_EQ(ds.FieldByName("N").AsString(), "12345678901234567890,123");
    EXPECT_DOUBLE_EQ(ds.FieldByName("N").AsFloat(), 12345678901234567890.123);
    EXPECT_EQ(ds.FieldByName("F").AsString(), "9007199254740993");
    EXPECT_EQ(ds.FieldByName("F").AsLargeInt(), 9007199254740993);

    const std::string packet = ds.XMLData();
    // The packet has a decimal point even though the dataset takes and shows a comma, so the file
    // does not depend on the process separator.
    EXPECT_NE(packet.find("<ROW N=\"" + grande + "\" F=\"9007199254740993\"/>"), std::string::npos) << packet;
    EXPECT_NE(packet.find("<ROW N=\"2.5\"/>"), std::string::npos) << packet;
    MemDataset back;
    back.SetXMLData(packet);
    EXPECT_EQ(back.FieldByName("N").AsString(), "12345678901234567890,123");
    EXPECT_EQ(back.XMLData(), packet);

    // Filters compare the number, not the text.
    struct Filtro {
        const char* texto;
        int linhas;
    } filtros[] = {
        {"N > 1000", 1},
        {"N = 12345678901234567890.123", 1},
        {"N < 12345678901234567890.1231", 2},
        {"N = 2.5", 1},
    };
    for (const Filtro& f : filtros) {
        back.SetFilter(f.texto);
        back.SetFiltered(true);
        EXPECT_EQ(back.RecordCount(), f.linhas) << f.texto;
        back.SetFiltered(false);
    }
}

TEST(MemDatasetPacketTest, ReadsTheOtherTokensOfTheFormat) {
    // These forms are understood on reading although the writer may choose others: a wide text
    // field, for one, is written in the plain string form but read here from string.uni.
    // Attributes such as DECIMALS, readonly and LCID must be accepted and not refused as unknown.
    const std::string packet = Packet(
        "<FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"F\" fieldtype=\"fixedFMT\" DECIMALS=\"2\" WIDTH=\"15\"/>"
        "<FIELD attrname=\"M\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"A\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\" readonly=\"true\"/>"
        "<FIELD attrname=\"R\" fieldtype=\"string\" required=\"true\" WIDTH=\"4\"/>"
        "<FIELD attrname=\"T\" fieldtype=\"time\"/>",
        "<ROW W=\"\xC3\xA9\" F=\"12.50\" M=\"-3.25\" A=\"7\" R=\"x\" T=\"08:30:00\"/>", "<PARAMS LCID=\"1046\"/>");
    MemDataset ds;
    ds.SetXMLData(packet);
    EXPECT_EQ(ds.FieldByName("W").DataType(), FieldType::ftWideString);
    EXPECT_EQ(ds.FieldByName("W").AsString(), "\xC3\xA9");
    EXPECT_EQ(ds.FieldByName("F").DataType(), FieldType::ftFMTBcd);
    // The packet says 12.50; the value is shown with the comma and without the final zero.
    EXPECT_EQ(ds.FieldByName("F").AsString(), "12,5");
    EXPECT_EQ(ds.FieldByName("M").DataType(), FieldType::ftCurrency);
    EXPECT_EQ(ds.FieldByName("A").DataType(), FieldType::ftAutoInc);
    EXPECT_TRUE(ds.FieldByName("R").Required());
    EXPECT_EQ(ds.FieldByName("R").Size(), 4);
    EXPECT_EQ(ds.FieldByName("T").AsString(), "08:30:00");
}

TEST(MemDatasetPacketTest, WritingRefusesWhatXmlCannotCarry) {
    // The first three names cannot be attribute names of a field: one has a blank, one would be
    // read as a namespace prefix, and xmlns is reserved for declarations. The last two are text
    // faults: a control character that XML 1.0 forbids, and the first byte of a two-byte letter
    // without its second. A memo, by contrast, carries the control character in the round-trip
    // test.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"A B", "x"},
        {"a:b", "x"},
        {"xmlns", "x"},
        {"T", std::string("a\x01z")},
        {"T", std::string("\xC3")},  // not UTF-8
    };
    for (const Case& c : cases) {
        MemDataset ds;
        ds.FieldDefs().Add(c.name, FieldType::ftString, 5);
        // Neither the names nor the texts are refused while the dataset is built and filled; only
        // writing the packet raises the error.
        ds.CreateDataSet();
        ds.Append();
        ds.Fields(0).SetAsString(c.text);
        ds.Post();
        try {
            ds.XMLData();
            ADD_FAILURE() << c.name;
        } catch (const EXmlError& e) {
            // The message names the field in double quotes, also when the fault is in its text, so
            // the user can find the value.
            EXPECT_NE(e.message().find(std::string("\"") + c.name + "\""), std::string::npos) << e.message();
        }
    }
}

TEST(MemDatasetPacketTest, PacketsPassTheTerminalsSizeLimit) {
    // 2 MiB in one memo: over the 1 MiB of a terminal answer, within a packet's.
    MemDataset ds;
    ds.FieldDefs().Add("M", FieldType::ftMemo);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("M").SetAsString(std::string(2 * 1024 * 1024, 'x'));
    ds.Post();
    const std::string packet = ds.XMLData();
    // Parse applies the smaller limit unless told otherwise; the caller has to pass the packet's
    // limit, as the next line does.
    EXPECT_THROW(XmlDocument::Parse(packet), EXmlError);
    EXPECT_NO_THROW(XmlDocument::Parse(packet, MemDataset::kMaxPacketBytes));
    MemDataset back;
    // Succeeds only if the dataset's own reader applies the larger limit to the same text.
    back.SetXMLData(packet);
    EXPECT_EQ(back.FieldByName("M").AsString().size(), 2u * 1024 * 1024);
}

TEST(MemDatasetPacketTest, SavesToAFileAndLoadsItBack) {
    testsupport::TempDir dir;
    MemDataset ds;
    // The last argument marks the field as required, which must reach the packet and come back
    // from the file.
    ds.FieldDefs().Add("CODIGO", FieldType::ftInteger, 0, true);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("CODIGO").SetAsInteger(42);
    ds.Post();
    EXPECT_NE(ds.XMLData().find("<FIELD attrname=\"CODIGO\" fieldtype=\"i4\" required=\"true\"/>"), std::string::npos);
    const std::string path = dir.path() + "/dados.xml";
    ds.SaveToFile(path);
    // The file holds exactly the packet text, with nothing added before or after it.
    EXPECT_EQ(testsupport::ReadFile(path), ds.XMLData());
    MemDataset back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.FieldByName("CODIGO").AsInteger(), 42);
    EXPECT_TRUE(back.FieldByName("CODIGO").Required());
    // Saving does not create the missing folder. A failure of the file system has its own
    // exception type, apart from the EXmlError of a bad packet.
    EXPECT_THROW(ds.SaveToFile(dir.path() + "/falta/dados.xml"), EInOutError);
    EXPECT_THROW(back.LoadFromFile(dir.path() + "/falta.xml"), EInOutError);
}

// Rows are taken as the parser closes them, not from a whole tree: the
// refusals still come in the order of the text's checks (a fault of the
// text first, then the parts in order, a part's rows before its text) and
// rows between blanks and line breaks all arrive.
TEST(MemDatasetPacketTest, RowsTakenAsTheyAreReadKeepTheOrderOfRefusals) {
    const std::string codigo = "<FIELD attrname=\"CODIGO\" fieldtype=\"i4\"/>";
    const std::string metadata = "<METADATA><FIELDS>" + codigo + "</FIELDS><PARAMS/></METADATA>";
    // Packet fixes the order of the parts; this one takes them as given, so they can be repeated,
    // swapped or replaced.
    auto pacote = [](const std::string& partes) {
        return kHead + "<DATAPACKET Version=\"2.0\">" + partes + "</DATAPACKET>";
    };
    // Each packet holds two faults, and the pair of texts says which one must be reported. In the
    // first, the value "abc" is met before the unclosed ROW, but the fault of the XML text wins.
    // In the second, the text is sound, so the bad row is reported ahead of the stray "texto"
    // after it. The fourth puts the stray text first and the row is still the one named.
    struct Case {
        std::string packet;
        const char* named;  // a text the message holds
        const char* notNamed;
    } cases[] = {
        {Packet(codigo, "<ROW CODIGO=\"abc\"/><ROW CODIGO=\"1\">"), "Premature end of data", "abc"},
        {Packet(codigo, "<ROW CODIGO=\"abc\"/>texto"), "valor \"abc\" do campo \"CODIGO\"", "texto"},
        {Packet(codigo, "a<ROW CODIGO=\"1\"/>b<ROW CODIGO=\"2\"/>c"), "texto em <ROWDATA>", "CODIGO"},
        {Packet(codigo, "texto<ROW CODIGO=\"1\"/><ROW CODIGO=\"abc\"/><ROW CODIGO=\"xyz\"/>"), "\"abc\"", "texto"},
        {pacote(metadata + "<ROWDATA><ROW CODIGO=\"1\"/></ROWDATA><ROWDATA><ROW CODIGO=\"x\"/></ROWDATA>"),
         "ROWDATA repetido", "\"x\""},
        {pacote("<ROWDATA><ROW CODIGO=\"x\"/></ROWDATA>" + metadata), "ROWDATA sem METADATA antes", "\"x\""},
        {pacote("<X><ROW CODIGO=\"x\"/></X>" + metadata + "<ROWDATA/>"), "elemento <X> em DATAPACKET", "\"x\""},
        {pacote(metadata + metadata + "<ROWDATA><ROW CODIGO=\"x\"/></ROWDATA>"), "elemento <METADATA> em DATAPACKET",
         "\"x\""},
        {pacote("<METADATA><FIELDS>" + codigo + "</FIELDS><PARAMS/>t</METADATA><ROWDATA><ROW CODIGO=\"x\"/></ROWDATA>"),
         "texto em <METADATA>", "\"x\""},
        {Packet("<FIELD attrname=\"X\" fieldtype=\"ui1\"/>", "<ROW X=\"abc\"/>"), "\"ui1\"", "abc"},
        {Packet(codigo, "<ROW xmlns:n=\"a&lt;b\" CODIGO=\"1\"/>"), "Namespace com '<' nao permitido", "CODIGO"},
        {kHead + "<PACOTE>" + metadata + "<ROWDATA><ROW CODIGO=\"x\"/></ROWDATA></PACOTE>", "elemento raiz <PACOTE>",
         "\"x\""},
    };
    for (const Case& c : cases) {
        MemDataset ds;
        ds.FieldDefs().Add("NOME", FieldType::ftString, 10);
        ds.CreateDataSet();
        const std::string before = ds.XMLData();
        try {
            ds.SetXMLData(c.packet);
            ADD_FAILURE() << c.packet;
        } catch (const EXmlError& e) {
            // A search limited to position 0 tests for a beginning: the prefix must open the
            // message, also when the parser's own error follows it.
            EXPECT_EQ(e.message().rfind("Pacote XML invalido: ", 0), 0u) << e.message();
            EXPECT_NE(e.message().find(c.named), std::string::npos) << e.message();
            // Finding the other fault's text would mean that a row was judged too early, before
            // the checks that come ahead of it.
            EXPECT_EQ(e.message().find(c.notNamed), std::string::npos) << e.message();
        }
        EXPECT_EQ(ds.XMLData(), before) << c.packet;
    }

    MemDataset ds;
    // The namespace declaration in the second row is not taken for a field, whereas an unknown
    // attribute such as OUTRO is refused in the test above. The third row closes with a separate
    // end tag and must be read like the short form.
    ds.SetXMLData(Packet(codigo + "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"5\"/>",
                         "\n  <ROW CODIGO=\"1\" NOME=\"a\"/>\n  <ROW xmlns:n=\"urn:x\" CODIGO=\"2\"/>\n"
                         "<ROW CODIGO=\"3\" NOME=\" b \"></ROW>\n"));
    std::string lidas;
    for (ds.First(); !ds.Eof(); ds.Next())
        lidas += ds.FieldByName("CODIGO").AsString() + "=" + ds.FieldByName("NOME").AsString() + ";";
    // The second row has no NOME, so its null reads as an empty text, and the blanks around "b" in
    // the third are kept.
    EXPECT_EQ(lidas, "1=a;2=;3= b ;");
}
