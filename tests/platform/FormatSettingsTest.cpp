/*
 * Checks conversions between text and numbers or dates, which partly depend on process-wide format
 * settings. The float tests cover the general form and display patterns, the integer tests a
 * decimal reader and a wider one that also takes hexadecimal. The date tests rest on a day count
 * that starts at 30/12/1899 and carries the time as a fraction.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

using namespace plat;

TEST(FloatToStr, GeneralFormWithFifteenSignificantDigits) {
    // Fifteen digits hide binary noise: 0.29 * 100 is slightly under 29 as a double but prints as
    // 29. A whole number of 16 digits no longer fits and moves to exponent form, rounded to
    // 1,23456789012346E15.
    struct Case {
        double value;
        const char* comma;
    } cases[] = {
        {0.1 + 0.2, "0,3"},
        {0.29 * 100, "29"},
        {0.57 * 100, "57"},
        {4321.75, "4321,75"},
        {50.0, "50"},
        {50.5, "50,5"},
        {-1.25, "-1,25"},
        {0.0, "0"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1,23456789012346E15"},
        {1e20, "1E20"},
        {0.00001, "0,00001"},
        {1.5e-7, "1,5E-7"},
        {1.0 / 3.0, "0,333333333333333"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, ','), c.comma) << c.value;
    EXPECT_EQ(FloatToStr(50.5, '.'), "50.5");
}

TEST(FloatToStr, FollowsTheProcessSeparator) {
    FormatSettings().DecimalSeparator = '.';
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    // The setting is shared by the whole process, and tests such as those of FormatFloat expect
    // the comma, so it has to end as one.
    FormatSettings().DecimalSeparator = ',';
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
}

TEST(StrToFloat, AcceptsOnlyTheGivenSeparator) {
    // Surrounding spaces and an exponent are accepted; a point is refused when the separator is a
    // comma.
    EXPECT_DOUBLE_EQ(StrToFloat(" 12,5 ", ','), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat("-3", ','), -3.0);
    EXPECT_DOUBLE_EQ(StrToFloat("1,5E3", ','), 1500.0);
    for (const char* bad : {"12.5", "", "abc", "1,2,3", "12,5x"}) {
        EXPECT_THROW(StrToFloat(bad, ','), EConvertError) << bad;
    }
    try {
        StrToFloat("x1", ',');
    } catch (const Exception& e) {
        EXPECT_EQ(e.className(), "EConvertError");
    }
}

TEST(StrToInt, ParsesDecimalIntegersOnly) {
    EXPECT_EQ(StrToInt(" 42 "), 42);
    EXPECT_EQ(StrToInt("-7"), -7);
    EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
    // Hexadecimal is refused here, unlike in StrToInt32, and so is a number too large for the
    // result.
    for (const char* bad : {"", "4.5", "12a", "0x10", "99999999999"}) {
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    }
}

TEST(StrToInt32, ReadsDecimalAndHexadecimalWholeNumbersThatFit) {
    struct Case {
        // Holds its length, because the last case has a NUL after the 4; a plain C string would
        // end there and read as a valid 4.
        std::string text;
        std::optional<int32_t> value;  // none: not a number
    };
    // Leading spaces are allowed, but not a tab or trailing spaces, and the sign comes before the
    // hexadecimal prefix. The range applies to the signed result: $80000000 is 2147483648, one too
    // many, while -$80000000 is exactly the minimum. $FFFFFFFF is refused, not wrapped to -1.
    const Case cases[] = {
        {"42", 42},
        {"  42", 42},
        {"+7", 7},
        {"-5", -5},
        {"007", 7},
        {"$1F", 31},
        {"x1f", 31},
        {"X1f", 31},
        {"0x1F", 31},
        {"0X1F", 31},
        {"-$1F", -31},
        {"+0x10", 16},
        {"0", 0},
        {"0000000000000000042", 42},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", INT32_MIN},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"42 ", std::nullopt},
        {"\t42", std::nullopt},
        {"4A", std::nullopt},
        {"1.5", std::nullopt},
        {"50,5", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"- 5", std::nullopt},
        {"--5", std::nullopt},
        {"$-1", std::nullopt},
        {"$1G", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"$80000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {std::string("4\0", 2), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.text + "]");
        // A starting value that no case yields, so a failed call that writes to it is noticed.
        int32_t v = 12345;
        EXPECT_EQ(TryStrToInt32(c.text, v), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(v, *c.value);
            EXPECT_EQ(StrToInt32(c.text), *c.value);
        } else {
            EXPECT_EQ(v, 12345);  // left as it was
            try {
                StrToInt32(c.text);
                ADD_FAILURE();
            } catch (const EConvertError& e) {
                // An exception's text ends at a NUL character.
                if (c.text.find('\0') == std::string::npos) {
                    EXPECT_EQ(e.message(), "'" + c.text + "' is not a valid integer value");
                }
            }
        }
    }
}

TEST(DateTime, EncodesDaysSinceTheEpochOfTheStations) {
    EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    // 1 January 1900 is two days after day zero, and noon adds half a day.
    EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
    EXPECT_DOUBLE_EQ(EncodeDateTime({2024, 5, 1, 0, 0, 0, 0}), 45413.0);
    DateTimeParts p = DecodeDateTime(EncodeDateTime({2024, 5, 1, 13, 45, 10, 432}));
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 5);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 13);
    EXPECT_EQ(p.minute, 45);
    EXPECT_EQ(p.second, 10);
    EXPECT_EQ(p.millisecond, 432);
}

TEST(DateTime, FormatsWithThePlatformTokens) {
    TDateTime dt = EncodeDateTime({2024, 5, 1, 13, 45, 10, 7});
    // Letter case doesn't matter. The token mm means the month unless it follows hh, nn is always
    // minutes, and quoted text is copied as it is.
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-05-01 13:45:10.007"},
        {"DD/MM/YYYY hh:mm:ss", "01/05/2024 13:45:10"},  // mm after hh is minutes
        {"YYYYMMDD_hhnnsszzz", "20240501_134510007"},
        {"YYYY-MM-DD", "2024-05-01"},
        {"hh:nn:ss", "13:45:10"},
        {"d/m/yy", "1/5/24"},
        {"yyyy'T'hh", "2024T13"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, dt), c.text) << c.format;
}

TEST(DateTime, RoundTripsThroughTimePoints) {
    TDateTime dt = EncodeDateTime({2023, 11, 5, 8, 30, 0, 250});
    // The tolerance of 1e-9 days is about 0.09 milliseconds, so the 250 milliseconds must survive
    // both conversions.
    EXPECT_NEAR(FromTimePoint(ToTimePoint(dt)), dt, 1e-9);
}

TEST(FormatFloat, FollowsThePatternsOfTheDisplayFormats) {
    // A 0 forces a digit and a # shows one only if needed: 0.5 is ",5" with "#.##". Rounding can
    // carry into a new group, as 999.5 becomes "1.000". Sections after a semicolon serve negatives
    // and then zero, and a negative section writes its own sign, so -3 gives "(3,00)". A value
    // that rounds to zero loses its minus.
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"#,###,##0.00", 1234567.5, "1.234.567,50"},
        {"#,###,##0.00", 0, "0,00"},
        {"#,###,##0.00", -1234.565, "-1.234,57"},
        {"#,###,##0.0", 0.05, "0,1"},
        {"#,###,##0.000000", 1.5, "1,500000"},
        {"0.##", 2.5, "2,5"},
        {"0.##", 2, "2"},
        {"#.##", 0.5, ",5"},
        {"000", 7, "007"},
        {"R$ #,##0.00", 10, "R$ 10,00"},
        {"0.00;(0.00)", -3, "(3,00)"},
        {"0.00;-0.00;'zero'", 0, "zero"},
        {"#,##0", 999.5, "1.000"},
        {"0.00", -0.001, "0,00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
}
