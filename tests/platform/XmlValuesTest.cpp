/*
 * Feeds text straight to the two parsers and looks at the optional value each gives back: a form
 * outside the schema must yield no value, never an exception or a partly read one. Decimals come
 * back in a normal form, while date-times come back exactly as they were written. The tests need
 * no database and share no state.
 */
#include <gtest/gtest.h>

#include "platform/XmlValues.h"

TEST(XmlValues, DecimalTakesTheSchemaFormAndKeepsTheExactValue) {
    // A null valor marks a text to be refused; the others give the normal form: no plus sign, no
    // zeros that carry no value, a digit before the point and no minus on zero. "+05.50" thus
    // becomes "5.5" and "-0" becomes "0". The 17- and 23-digit values would lose digits if they
    // went through a double.
    struct Case {
        const char* texto;
        const char* valor;  // nullptr: refused
    } cases[] = {
        {"4321.75", "4321.75"},
        {"+05.50", "5.5"},
        {"-.5", "-0.5"},
        {"5.", "5"},
        {"-0", "0"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"12345678901234567890.123", "12345678901234567890.123"},
        {"", nullptr},
        {".", nullptr},
        {"-", nullptr},
        {"1e3", nullptr},
        {"4321,75", nullptr},
        {" 1", nullptr},
        {"1 ", nullptr},
        {"NaN", nullptr},
        {"INF", nullptr},
        {"1.2.3", nullptr},
        {"+-1", nullptr},
    };
    for (const auto& c : cases) {
        const auto v = plat::XmlDecimal::Parse(c.texto);
        EXPECT_EQ(v.has_value(), c.valor != nullptr) << c.texto;
        if (v && c.valor) {
            EXPECT_EQ(v->Text(), c.valor) << c.texto;
        }
    }
}

TEST(XmlValues, DateTimeTakesTheSchemaFormAsWritten) {
    // Hour 24 is taken only with minutes, seconds and fraction at zero. -0001-02-29 counts as a
    // leap day because no year 0000 is accepted, so -0001 stands directly before 0001 in the
    // four-year cycle.
    for (const char* bom :
         {"2024-05-01T13:45:10", "2024-05-01T13:45:10.123Z", "2024-05-01T13:45:10-03:00", "2024-02-29T00:00:00",
          "2000-02-29T23:59:59", "1600-02-29T00:00:00+14:00", "2024-12-31T24:00:00", "2024-12-31T24:00:00.000",
          "12024-01-01T00:00:00", "-0001-02-29T00:00:00", "0001-01-01T00:00:00-14:00"}) {
        const auto v = plat::XmlDateTime::Parse(bom);
        ASSERT_TRUE(v.has_value()) << bom;
        EXPECT_EQ(v->Text(), bom);
    }
    // Each text breaks one rule close to an accepted form: 1900 is no leap year though 2000 is, an
    // offset ends at 14:00, and a year has at least four digits but no leading zero beyond four.
    for (const char* ruim : {"",
                             "2024-05-01",
                             "2024-05-01 13:45:10",
                             "2024-05-01T13:45",
                             "2023-02-29T00:00:00",
                             "1900-02-29T00:00:00",
                             "2024-04-31T00:00:00",
                             "2024-13-01T00:00:00",
                             "2024-00-01T00:00:00",
                             "2024-05-00T00:00:00",
                             "2024-05-01T25:00:00",
                             "2024-05-01T24:00:01",
                             "2024-05-01T24:00:00.5",
                             "2024-05-01T13:60:00",
                             "2024-05-01T13:45:60",
                             "2024-05-01T13:45:10.",
                             "2024-05-01T13:45:10+15:00",
                             "2024-05-01T13:45:10+14:30",
                             "2024-05-01T13:45:10+0300",
                             "2024-05-01T13:45:10z",
                             "2024-05-01T13:45:10Z ",
                             "0000-01-01T00:00:00",
                             "02024-01-01T00:00:00",
                             "924-01-01T00:00:00",
                             "2024-5-01T00:00:00",
                             "-2024-05-01T13:45:10ZZ",
                             "2024-05-01T13:45:10-03:00Z"}) {
        EXPECT_FALSE(plat::XmlDateTime::Parse(ruim).has_value()) << ruim;
    }
}
