/*
 * Checks decimals and date-times by hand, character by character, and keeps them as text. Both
 * Parse methods move one index `i` forward through the input, using small helpers that advance it
 * only past what they recognise, and both succeed only when the index ends exactly at the end of
 * the text. The decimal is rebuilt and normalised before it is stored, while the date-time is
 * stored exactly as it was given.
 */
#include "platform/XmlValues.h"

#include "platform/DecimalText.h"

namespace plat {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly two digits at `i` as a number within [min, max].
bool TwoDigits(std::string_view s, size_t& i, int min, int max, int& value) {
    // The length is tested first, so the two reads that follow stay inside the text. An
    // out-of-range number also fails, but only after `i` has moved past it.
    if (i + 2 > s.size() || !IsDigit(s[i]) || !IsDigit(s[i + 1])) return false;
    value = (s[i] - '0') * 10 + (s[i + 1] - '0');
    i += 2;
    return value >= min && value <= max;
}

// Consumes `c` if it is next and otherwise leaves `i` where it was, so the same helper serves
// required and optional characters.
bool Char(std::string_view s, size_t& i, char c) {
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// Gregorian leap year of a year given modulo 400; a year before the common
// era counts from 1 BCE, which is a leap year.
bool Leap(int yearMod400, bool beforeCommonEra) {
    // "-0005" gives (1 - 5) % 400 = -4, then 396 after the shift, which divides by 4 and is a leap
    // year. The added 400 is needed because % keeps the sign in C++.
    const int y = beforeCommonEra ? ((1 - yearMod400) % 400 + 400) % 400 : yearMod400;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int month, bool leap) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<XmlDecimal> XmlDecimal::Parse(std::string_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    const size_t whole = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    std::string decimal(negative ? "-" : "");
    // A missing whole part becomes "0", so "-.5" is rebuilt as "-0.5" before it is normalised.
    decimal += i > whole ? std::string(text.substr(whole, i - whole)) : "0";
    size_t digits = i - whole;
    if (i < text.size() && text[i] == '.') {
        const size_t fraction = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        digits += i - fraction;
        // The point is copied only with digits after it, so "5." becomes "5".
        if (i > fraction) decimal += "." + std::string(text.substr(fraction, i - fraction));
    }
    // Counting digits on both sides of the point refuses "", "+" and ".", which would otherwise
    // pass as the supplied "0".
    if (digits == 0 || i != text.size()) return std::nullopt;
    return XmlDecimal(NormalDecimalText(decimal));
}

std::optional<XmlDateTime> XmlDateTime::Parse(std::string_view text) {
    size_t i = 0;
    const bool beforeCommonEra = Char(text, i, '-');
    const size_t yearStart = i;
    int yearMod400 = 0;
    bool nonZero = false;
    while (i < text.size() && IsDigit(text[i])) {
        // Only the remainder is kept, so a year of any length cannot overflow: "2024" goes 2, 20,
        // 202, 24. The leap rule repeats every 400 years, so 24 answers as 2024 would.
        yearMod400 = (yearMod400 * 10 + (text[i] - '0')) % 400;
        // Tracked apart from the remainder, because 2000 also leaves 0 and is a valid year.
        nonZero = nonZero || text[i] != '0';
        ++i;
    }
    const size_t yearDigits = i - yearStart;
    if (yearDigits < 4 || (yearDigits > 4 && text[yearStart] == '0') || !nonZero) return std::nullopt;

    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The order matters: || stops at the first failure, so DaysInMonth is reached only once
    // `month` has been read and found to be 1 to 12.
    if (!Char(text, i, '-') || !TwoDigits(text, i, 1, 12, month) || !Char(text, i, '-') ||
        !TwoDigits(text, i, 1, DaysInMonth(month, Leap(yearMod400, beforeCommonEra)), day) || !Char(text, i, 'T') ||
        !TwoDigits(text, i, 0, 24, hour) || !Char(text, i, ':') || !TwoDigits(text, i, 0, 59, minute) ||
        !Char(text, i, ':') || !TwoDigits(text, i, 0, 59, second))
        return std::nullopt;
    bool fractionZero = true;
    if (Char(text, i, '.')) {
        const size_t fraction = i;
        for (; i < text.size() && IsDigit(text[i]); ++i) fractionZero = fractionZero && text[i] == '0';
        if (i == fraction) return std::nullopt;
    }
    // "24:00:00.000" passes, while "24:00:01" and "24:00:00.5" do not.
    if (hour == 24 && (minute != 0 || second != 0 || !fractionZero)) return std::nullopt;

    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
        int zoneHours = 0, zoneMinutes = 0;
        if (!TwoDigits(text, i, 0, 14, zoneHours) || !Char(text, i, ':') || !TwoDigits(text, i, 0, 59, zoneMinutes) ||
            (zoneHours == 14 && zoneMinutes != 0))
            return std::nullopt;
    } else {
        // The result is ignored because the zone is optional; anything else left over fails the
        // length check below.
        Char(text, i, 'Z');
    }
    if (i != text.size()) return std::nullopt;
    return XmlDateTime(std::string(text));
}

}  // namespace plat
