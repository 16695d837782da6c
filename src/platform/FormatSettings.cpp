/*
 * Converts numbers to text and back, with separators that come from one process-wide settings
 * object or from the caller. The Try parsers return false and leave the output untouched on bad
 * text; the throwing parsers are built on them. Formatting by pattern picks a section, rounds the
 * decimal text of the value, fits the digits to the placeholders and adds the separators last. It
 * falls back on FloatToStr when the value is not finite or the chosen section is empty.
 */
#include "platform/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace plat {

FormatSettingsData& FormatSettings() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static FormatSettingsData settings;
    return settings;
}

std::string FloatToStr(double value, char sep) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    // Also catches negative zero, which would otherwise come out with a minus sign.
    if (value == 0) return "0";

    // 15 significant digits, rounded once, then laid out by hand.
    char buf[64];
    // One digit before the point and 14 after make the 15. For 28.999999999999996 this gives
    // 2.90000000000000e+01, hence digits "29" and exponent 1.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    // Taken after rounding, so a carry is already counted: 999999999999999.9 becomes 1e+15 and is
    // written "1E15".
    int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    bool fixed = exponent < 15 && std::fabs(value) >= 0.00001;
    if (fixed) {
        if (exponent >= 0) {
            // Dropped trailing zeros are put back where the integer part needs them: 1500 has
            // digits "15" and exponent 3, so it is padded to "1500".
            std::string intPart = digits.substr(0, std::min<size_t>(digits.size(), exponent + 1));
            while (intPart.size() < static_cast<size_t>(exponent) + 1) intPart += '0';
            out += intPart;
            if (digits.size() > static_cast<size_t>(exponent) + 1) {
                out += sep;
                out += digits.substr(exponent + 1);
            }
        } else {
            out += '0';
            out += sep;
            // 0.05 has exponent -2, so one zero goes between the separator and the digit 5.
            out += std::string(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings().DecimalSeparator.load()); }

bool TryStrToFloat(const std::string& text, double& value, char sep) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    std::string norm;
    // from_chars knows only '.', so the given separator is translated to it. With ',' as separator
    // "1,5" becomes "1.5", while "1.234,5" is refused at the '.', so grouped numbers do not parse.
    for (char c : t) {
        if (c == sep)
            norm += '.';
        else if (c == '.' || c == ',')
            return false;  // a separator other than the process's is not a number
        else
            norm += c;
    }
    // from_chars does not accept a leading plus.
    if (!norm.empty() && norm[0] == '+') norm.erase(0, 1);
    double v = 0;
    auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    // The whole text must be used up, so "12abc" fails, as does a number out of range.
    if (res.ec != std::errc() || res.ptr != norm.data() + norm.size()) return false;
    value = v;
    return true;
}

double StrToFloat(const std::string& text, char sep) {
    double v;
    if (!TryStrToFloat(text, v, sep)) throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

double StrToFloat(const std::string& text) { return StrToFloat(text, FormatSettings().DecimalSeparator.load()); }

bool TryStrToInt64(const std::string& text, int64_t& value) {
    std::string t = Trim(text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    int64_t v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
    value = v;
    return true;
}

int64_t StrToInt64(const std::string& text) {
    int64_t v;
    if (!TryStrToInt64(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

int StrToInt(const std::string& text) {
    int64_t v = StrToInt64(text);
    // The text is read in 64 bits first, so a value just outside int is caught here instead of
    // being cut short.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int>(v);
}

bool TryStrToInt32(const std::string& text, int32_t& value) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negativo = false;
    // Steps over either sign and remembers whether it was a minus.
    if (i < n && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the sign or prefix: "", "-", "$" and "0x" are not numbers.
    if (i == n) return false;
    // The magnitude stops growing once past 2^31, so leading zeros of any
    // length are fine and nothing overflows.
    constexpr uint64_t kLimite = 0x80000000ULL;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        int digito;
        if (c >= '0' && c <= '9')
            digito = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digito = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digito = c - 'A' + 10;
        else
            return false;
        // Once capped, the value is above both limits and stays there, so further digits are still
        // checked for validity but cannot make it acceptable.
        magnitude = std::min(magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digito), kLimite + 1);
    }
    // The negative side reaches one further: "-2147483648" passes and "2147483648" does not.
    if (magnitude > (negativo ? kLimite : kLimite - 1)) return false;
    // Negated in 64 bits because 2^31 itself does not fit in an int32_t.
    value = negativo ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

int32_t StrToInt32(const std::string& text) {
    int32_t v;
    if (!TryStrToInt32(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

int64_t TruncToInt64(double value) {
    // -2^63 is exact in a double and fits; 2^63 is the first value that does not.
    constexpr double kLimite = 9223372036854775808.0;
    const double inteiro = std::trunc(value);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(inteiro >= -kLimite && inteiro < kLimite))
        throw EConvertError("'" + FloatToStr(value) + "' is not a valid integer value");
    return static_cast<int64_t>(inteiro);
}

}  // namespace plat

namespace plat {

namespace {

// Splits at each ';' outside quotes and keeps the quotes for the later steps. The result has at
// least one section, possibly empty, so sections[0] can be read without a check.
std::vector<std::string> FormatSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// Decimal digits of |value| rounded to `decimals` places, half away from
// zero on the shortest decimal form of the value (so 0.125 gives "0.13",
// as people expect on the text they see).
std::string FixedDigits(double value, int decimals) {
    char buf[400];
    // The shortest text that reads back as the same double is what gets rounded. 1.005 is stored
    // slightly below that value, yet its text is "1.005" and two decimals give "1.01".
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value));
    std::string shortest(buf, res.ptr);
    // Very large or small values may come out in exponent form, which the digit handling below
    // cannot split; the fixed form is asked for instead.
    if (shortest.find_first_of("eE") != std::string::npos) {
        res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
        shortest.assign(buf, res.ptr);
    }
    size_t dot = shortest.find('.');
    std::string whole = shortest.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : shortest.substr(dot + 1);
    if (static_cast<int>(frac.size()) <= decimals) {
        frac.append(static_cast<size_t>(decimals) - frac.size(), '0');
    } else {
        // The first dropped digit alone decides, which is half away from zero because the sign was
        // removed before.
        const bool up = frac[static_cast<size_t>(decimals)] >= '5';
        frac.resize(static_cast<size_t>(decimals));
        if (up) {
            // Joined so that a carry can cross the point: 9.995 to two decimals goes from "999" to
            // "000", gains a leading 1 and is split again into "10" and "00".
            std::string all = whole + frac;
            int i = static_cast<int>(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[static_cast<size_t>(i)] == '9') {
                    all[static_cast<size_t>(i)] = '0';
                } else {
                    ++all[static_cast<size_t>(i)];
                    break;
                }
            }
            if (i < 0) all.insert(all.begin(), '1');
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    return frac.empty() ? whole : whole + "." + frac;
}

}  // namespace

std::string FormatFloat(const std::string& format, double value) {
    if (!std::isfinite(value)) return FloatToStr(value);
    std::vector<std::string> sections = FormatSections(format);
    std::string section = sections[0];
    // A negative value gets a minus only when it uses the first section; a negative section of its
    // own must show the sign itself, as in "0;(0)".
    bool writeSign = value < 0;
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) {
        section = sections[1];
        writeSign = false;
    }
    if (section.empty()) return FloatToStr(value);

    // Layout of the section: literals before and after the digit
    // placeholders, digits required on each side of the point.
    int firstDigit = -1, lastDigit = -1, point = -1, minWhole = 0, minFrac = 0, maxFrac = 0;
    bool thousands = false;
    char quote = 0;
    for (int i = 0; i < static_cast<int>(section.size()); ++i) {
        const char c = section[static_cast<size_t>(i)];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (firstDigit < 0) firstDigit = i;
            lastDigit = i;
            if (point < 0) {
                if (c == '0') ++minWhole;
            } else {
                ++maxFrac;
                // The last '0' sets how many decimals are required, including any '#' before it:
                // "0.#0" requires two.
                if (c == '0') minFrac = maxFrac;
            }
        } else if (c == '.' && point < 0) {
            point = i;
            // A pattern may start with the point; it then begins the number part, so it is not
            // copied as a literal.
            if (firstDigit < 0) firstDigit = i;
            lastDigit = std::max(lastDigit, i);
        } else if (c == ',' && point < 0 && firstDigit >= 0) {
            thousands = true;
        }
    }
    auto literals = [](const std::string& text) {
        std::string out;
        char q = 0;
        for (char c : text) {
            if (q) {
                if (c == q)
                    q = 0;
                else
                    out += c;
            } else if (c == '"' || c == '\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // Without a placeholder the section is plain text, and neither the value nor its sign is
    // shown.
    if (firstDigit < 0) return literals(section);

    // With "#,###,##0.00" and the initial separators, 1234.5 becomes "1234.50" here and "1.234,50"
    // at the end.
    std::string digits = FixedDigits(value, maxFrac);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : digits.substr(dot + 1);
    while (static_cast<int>(frac.size()) > minFrac && frac.back() == '0') frac.pop_back();
    // With "#.##" the value 0.5 is written without its leading zero, as ",5".
    if (whole == "0" && minWhole == 0) whole.clear();
    while (static_cast<int>(whole.size()) < minWhole) whole.insert(whole.begin(), '0');
    if (thousands) {
        const char sep = FormatSettings().ThousandSeparator.load();
        // Works from the right, so positions still to come do not shift, and stops before 0 so
        // that "123456" gets no leading separator.
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), 1, sep);
    }
    // Judged on the rounded digits, not the value: -0.001 with "0.00" counts as zero and loses its
    // minus.
    const bool zero =
        (whole.find_first_not_of("0.,") == std::string::npos) && (frac.find_first_not_of('0') == std::string::npos);
    // The zero section is passed on alone, so the nested call sees a single section and goes no
    // deeper.
    if (zero && sections.size() > 2 && !sections[2].empty() && section != sections[2])
        return FormatFloat(sections[2], 0);
    std::string number = whole;
    if (!frac.empty()) number += FormatSettings().DecimalSeparator.load() + frac;
    // The minus goes next to the digits, after any leading literal: -5 with "US 0" gives "US -5".
    if (writeSign && !zero) number.insert(number.begin(), '-');
    return literals(section.substr(0, static_cast<size_t>(firstDigit))) + number +
           literals(section.substr(static_cast<size_t>(lastDigit) + 1));
}

}  // namespace plat
