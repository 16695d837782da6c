#include "platform/FormatSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace plat {

FormatSettingsData& FormatSettings() {
    static FormatSettingsData settings;
    return settings;
}

std::string FloatToStr(double value, char sep) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";

    // 15 significant digits, rounded once, then laid out by hand.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    size_t e = sci.find('e');
    int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    bool fixed = exponent < 15 && std::fabs(value) >= 0.00001;
    if (fixed) {
        if (exponent >= 0) {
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
    for (char c : t) {
        if (c == sep)
            norm += '.';
        else if (c == '.' || c == ',')
            return false;  // a separator other than the process's is not a number
        else
            norm += c;
    }
    if (!norm.empty() && norm[0] == '+') norm.erase(0, 1);
    double v = 0;
    auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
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
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<int>(v);
}

bool TryStrToInt32(const std::string& text, int32_t& value) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    bool negativo = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negativo = text[i++] == '-';
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        i += 1;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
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
        magnitude = std::min(magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digito), kLimite + 1);
    }
    if (magnitude > (negativo ? kLimite : kLimite - 1)) return false;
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
    if (!(inteiro >= -kLimite && inteiro < kLimite))
        throw EConvertError("'" + FloatToStr(value) + "' is not a valid integer value");
    return static_cast<int64_t>(inteiro);
}

}  // namespace plat
