/*
 * Tells whether a decimal number written as text survives a trip through a double, and converts or
 * compares such texts. The work rests on one normal form: NormalDecimalText reduces a text to it,
 * DoubleLosesDigits compares it with the normal form of what the double prints, and both
 * ExactDecimalText overloads return a text only when the two differ. CompareDecimalText relies on
 * the same form to order numbers by their characters alone. The functions keep no state.
 */
#include "platform/DecimalText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

namespace plat {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Digits are counted on both sides of the point, so "5." and ".5" pass while "", "-" and "." fail.
// A foreign character ends the scan early and leaves i short of the size.
bool IsDecimalText(const std::string& text) {
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) ++digits;
    }
    return digits > 0 && i == text.size();
}

std::string NormalDecimalText(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t start = negative ? 1 : 0;
    const size_t point = text.find('.');
    std::string whole = text.substr(start, point == std::string::npos ? std::string::npos : point - start);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // A whole part that is empty or all zeros becomes "0": ".50" ends as "0.5", "-007.50" as
    // "-7.5".
    const size_t firstDigit = whole.find_first_not_of('0');
    whole = firstDigit == std::string::npos ? "0" : whole.substr(firstDigit);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // The sign goes too, so "-0.00" gives "0" and two zeros are equal as texts.
    if (whole == "0" && fraction.empty()) return "0";
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

bool DoubleLosesDigits(const std::string& decimalText) {
    const std::string n = NormalDecimalText(decimalText);
    double d = 0;
    const auto read = std::from_chars(n.data(), n.data() + n.size(), d);
    // A number out of range, or with characters left unread, counts as lost.
    if (read.ec != std::errc() || read.ptr != n.data() + n.size()) return true;
    // The double's shortest decimal form without exponent: the same number
    // when, and only when, the double gives the text back.
    char buf[1100];  // the longest such form of any double, with room to spare
    const auto written = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (written.ec != std::errc()) return true;
    // Both sides are normalised, so only the number matters, not its spelling: "9007199254740993"
    // reads as 9007199254740992, the texts differ and the result is true; "1.50" comes back as
    // "1.5" and is held.
    return NormalDecimalText(std::string(buf, written.ptr)) != n;
}

std::optional<std::string> ExactDecimalText(const std::string& text, char decimalSeparator) {
    std::string t = text;
    // A text that already has a point is left alone: with ',' as separator "1,5" becomes "1.5",
    // but "1.234,5" keeps its comma and fails IsDecimalText.
    if (decimalSeparator != '.' && t.find('.') == std::string::npos)
        for (char& c : t)
            if (c == decimalSeparator) c = '.';
    if (!IsDecimalText(t) || !DoubleLosesDigits(t)) return std::nullopt;
    return NormalDecimalText(t);
}

std::optional<std::string> ExactDecimalText(int64_t value) {
    const std::string t = std::to_string(value);
    if (!DoubleLosesDigits(t)) return std::nullopt;
    // to_string already gives the normal form, so nothing is left to reduce.
    return t;
}

double DecimalTextToDouble(const std::string& decimalText) {
    // from_chars reads '.' whatever the C locale; beyond a double's range
    // it gives an error instead of the limit, which is put here.
    double d = 0;
    const auto res = std::from_chars(decimalText.data(), decimalText.data() + decimalText.size(), d);
    // The error is the same for too large and too small, so the normal form tells them apart: one
    // starting with "0." lies below the range and gives zero, any other gives infinity, both with
    // the sign kept. Text not in the decimal form, such as "1e999", goes on to the exception.
    if (res.ec == std::errc::result_out_of_range && IsDecimalText(decimalText)) {
        const std::string n = NormalDecimalText(decimalText);
        const bool negative = n[0] == '-';
        const bool belowOne = n.compare(negative ? 1 : 0, 2, "0.") == 0;
        const double magnitude = belowOne ? 0.0 : HUGE_VAL;
        return negative ? -magnitude : magnitude;
    }
    if (res.ec != std::errc() || res.ptr != decimalText.data() + decimalText.size())
        throw EConvertError("'" + decimalText + "' is not a valid floating point value");
    return d;
}

int64_t DecimalTextToInt64(const std::string& decimalText) {
    const size_t point = decimalText.find('.');
    const std::string whole = decimalText.substr(0, point);
    int64_t v = 0;
    // ".5" and "-.5" have no digits before the point and truncate to 0.
    if (whole == "-" || whole.empty()) return 0;
    if (!TryStrToInt64(whole, v)) throw EConvertError("'" + decimalText + "' is not a valid integer value");
    return v;
}

namespace {

int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

// Two normalised texts without sign.
int CompareMagnitude(const std::string& x, const std::string& y) {
    const size_t px = x.find('.'), py = y.find('.');
    const std::string xi = x.substr(0, px), yi = y.substr(0, py);
    // Without leading zeros the longer whole part is the larger number: "100" is above "99"
    // although it sorts before it. Equal lengths can be compared as texts.
    if (xi.size() != yi.size()) return xi.size() < yi.size() ? -1 : 1;
    if (const int c = xi.compare(yi)) return Sign(c);
    // No trailing zeros: the fractions compare as texts.
    const std::string xf = px == std::string::npos ? "" : x.substr(px + 1);
    const std::string yf = py == std::string::npos ? "" : y.substr(py + 1);
    return Sign(xf.compare(yf));
}

}  // namespace

int CompareDecimalText(const std::string& a, const std::string& b) {
    const bool na = !a.empty() && a[0] == '-', nb = !b.empty() && b[0] == '-';
    // Different signs settle the order alone, which holds because a normalised zero has no sign.
    // For two negatives the magnitude order is turned round: -2 against -3 gives m = -1 and
    // returns 1.
    if (na != nb) return na ? -1 : 1;
    const int m = CompareMagnitude(a.substr(na ? 1 : 0), b.substr(nb ? 1 : 0));
    return na ? -m : m;
}

std::string DecimalTextWithSeparator(const std::string& decimalText, char decimalSeparator) {
    std::string t = decimalText;
    for (char& c : t)
        if (c == '.') c = decimalSeparator;
    return t;
}

}  // namespace plat
