/*
 * Checks decimal numbers kept as text when a double could not hold their digits. A text is first
 * recognised as decimal, then normalised, and only if a double would change it is an exact text
 * returned. The second test covers converting such texts to numbers, writing them with another
 * separator and comparing them without losing digits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/DecimalText.h"
#include "platform/Exceptions.h"

using namespace plat;

TEST(DecimalTextTest, KeepsAsTextOnlyWhatADoubleWouldChange) {
    // Digit count alone does not decide the loss. 9007199254740992 is 2^53 and fits a double, but
    // the next integer, of the same length, does not. Normal form drops needless zeros, adds a
    // zero before a bare point and takes the sign off zero.
    struct Case {
        std::string text;
        bool decimal;
        std::string normal;  // "" when not decimal
        bool loses;
    } cases[] = {
        {"4321.750", true, "4321.75", false},
        {"-0050.00", true, "-50", false},
        {"-0.000", true, "0", false},
        {".5", true, "0.5", false},
        {"123456789012345", true, "123456789012345", false},
        {"9007199254740992", true, "9007199254740992", false},  // 2^53
        {"9007199254740993", true, "9007199254740993", true},   // 2^53 + 1
        {"0.30000000000000004", true, "0.30000000000000004", false},
        {"0.3000000000000000444", true, "0.3000000000000000444", true},
        {"100000000000000000000000", true, "100000000000000000000000", true},  // 1e23 is no double
        {"100000000000000000000", true, "100000000000000000000", false},
        {"0.000000000000000000012345", true, "0.000000000000000000012345", false},
        {"12345678901234567890.123", true, "12345678901234567890.123", true},
        {"-12345678901234567890", true, "-12345678901234567890", true},
        {"1" + std::string(400, '0'), true, "1" + std::string(400, '0'), true},           // beyond the range
        {"0." + std::string(400, '0') + "1", true, "0." + std::string(400, '0') + "1", true},  // below it
        {"1e5", false, "", false},
        {"1,5", false, "", false},
        {" 1", false, "", false},
        {"+1", false, "", false},
        {"-", false, "", false},
        {".", false, "", false},
        {"", false, "", false},
        {"NaN", false, "", false},
    };
    for (const Case& c : cases) {
        // Two of the texts run past 400 characters, so the trace shows only their start.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(IsDecimalText(c.text), c.decimal);
        if (!c.decimal) continue;
        EXPECT_EQ(NormalDecimalText(c.text), c.normal);
        EXPECT_EQ(DoubleLosesDigits(c.text), c.loses);
        // No value means that a double is enough; otherwise the result is the normal text with a
        // point, whichever separator was passed.
        EXPECT_EQ(ExactDecimalText(c.text, ','), c.loses ? std::optional<std::string>(c.normal) : std::nullopt);
    }
    // Written with the process separator it is the same number.
    EXPECT_EQ(ExactDecimalText("12345678901234567890,123", ','), "12345678901234567890.123");
    EXPECT_EQ(ExactDecimalText(int64_t{9007199254740993}), "9007199254740993");
    EXPECT_EQ(ExactDecimalText(int64_t{-123456789012345}), std::nullopt);
}

TEST(DecimalTextTest, ReadsComparesAndWritesTheText) {
    EXPECT_DOUBLE_EQ(DecimalTextToDouble("12345678901234567890.123"), 12345678901234567890.123);
    // Beyond the double range the result is an infinity that keeps its sign; a number too small
    // for it becomes zero.
    EXPECT_TRUE(std::isinf(DecimalTextToDouble("-1" + std::string(400, '0'))));
    EXPECT_LT(DecimalTextToDouble("-1" + std::string(400, '0')), 0);
    EXPECT_EQ(DecimalTextToDouble("0." + std::string(400, '0') + "1"), 0);
    // The fraction is cut off, not rounded: -1234567890123456.9 gives ...456, not ...457. A whole
    // part beyond 64 bits throws.
    EXPECT_EQ(DecimalTextToInt64("-1234567890123456.9"), -1234567890123456);
    EXPECT_THROW(DecimalTextToInt64("12345678901234567890.1"), EConvertError);
    EXPECT_EQ(DecimalTextWithSeparator("-1234567890123456.25", ','), "-1234567890123456,25");
    struct Par {
        const char *a, *b;
        int c;
    } pares[] = {
        {"12345678901234567890.123", "12345678901234567890.1231", -1},
        {"12345678901234567890.123", "12345678901234567890.123", 0},
        {"-12345678901234567890.123", "-12345678901234567890.1231", 1},
        {"-1", "0.5", -1},
        {"99999999999999999", "100000000000000000", -1},
        {"0.25", "0.3", -1},
    };
    // The first pair differs only in its 24th digit, which doubles would miss. Others show that a
    // negative sign reverses the order, that more integer digits win over larger ones, and that
    // 0.25 is below 0.3 despite being longer.
    for (const Par& p : pares) {
        EXPECT_EQ(CompareDecimalText(p.a, p.b), p.c) << p.a << " " << p.b;
        // Swapping the operands must flip the sign, and equal texts must stay at 0.
        EXPECT_EQ(CompareDecimalText(p.b, p.a), -p.c) << p.a << " " << p.b;
    }
}
