// The printer: compact and indented forms, quoting and number text.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "jsonrest/uJSON.h"
#include "platform/TextCodec.h"

namespace ujson {

namespace {

// Turns a tree of JSON values into text, either compact or spread over indented lines. The compact
// form appends to one output string: AppendValue picks a writer by kind, and the object and array
// writers call it back for their children. The indented form is built by the two-argument toString
// methods, which call each other through valueToString and fall back to the compact writer for
// scalars. Both forms share the same quoting and number text, so a scalar reads alike in either.
void AppendQuoted(std::string& out, const std::string& s) {
    static const char* const kHex = "0123456789ABCDEF";
    out += '"';
    char32_t previous = 0;
    size_t i = 0;
    while (i < s.size()) {
        // A run of characters that print as they are, appended at once.
        size_t run = i;
        while (run < s.size()) {
            const auto r = static_cast<unsigned char>(s[run]);
            if (r < 32 || r >= 0x80 || r == '"' || r == '\\' || r == '/') break;
            ++run;
        }
        if (run > i) {
            out.append(s, i, run - i);
            // Remembered so that a '<' ending this run is still seen when the next character is
            // '/'.
            previous = static_cast<unsigned char>(s[run - 1]);
            i = run;
            if (i >= s.size()) break;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            // Re-encoded so that bytes that are not UTF-8 print as U+FFFD.
            const char32_t c = DecodeUtf8At(s, i);
            plat::AppendUtf8(out, c);
            previous = c;
            continue;
        }
        const char c = static_cast<char>(b);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '/') {
            // A slash is escaped only right after '<', so "</b>" prints as "<\/b>" while "a/b"
            // stays as it is.
            if (previous == '<') out += '\\';
            out += c;
        } else if (b < 32) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
        previous = b;
        ++i;
    }
    out += '"';
}

// The platform's general form with "." (plat::FloatToStr(v, '.')), written
// straight into the output: the printer's hot path on number-heavy packets.
void AppendGeneralFloat(std::string& out, double value) {
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (value == 0) {
        out += '0';
        return;
    }
    // Few decimals (prices, quantities): value = n / 10^k exactly as read, n
    // of at most 15 digits, so n's digits are the 15-digit rounding.
    if (std::fabs(value) < 1e14) {
        double scale = 1;
        // Tries 0 to 4 decimals and stops at the first scale that makes the value whole. For 12.5,
        // k = 1 gives n = 125, and the digits split into "12" and "5".
        for (int k = 0; k <= 4; ++k, scale *= 10) {
            const double scaled = value * scale;
            if (std::fabs(scaled) >= 1e15) break;
            if (scaled != std::trunc(scaled)) continue;
            const auto n = static_cast<int64_t>(scaled);
            // The multiplication can round to a whole number by accident; dividing back shows
            // whether n / 10^k really is this value. If not, the general path below takes over.
            if (static_cast<double>(n) / scale != value) break;
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, n < 0 ? -n : n);
            int len = static_cast<int>(r.ptr - digits);
            if (n < 0) out += '-';
            // With no digits left for the whole part, zeros fill the gap: 0.05 gives n = 5 and k =
            // 2, so "0." and one zero go before the "5".
            if (len <= k) {
                out += "0.";
                out.append(static_cast<size_t>(k - len), '0');
            } else {
                out.append(digits, static_cast<size_t>(len - k));
                if (k > 0) out += '.';
            }
            // Limits the trimming of zeros to decimals; with k = 0 nothing is trimmed and 100
            // keeps its zeros.
            int fraction = std::min(k, len);
            while (fraction > 0 && digits[len - 1] == '0') --len, --fraction;
            out.append(digits + len - fraction, static_cast<size_t>(fraction));
            if (fraction == 0 && k > 0 && out.back() == '.') out.pop_back();
            return;
        }
    }
    char buf[40];
    // The shortest digits that read back as the value are its 15-digit
    // rounding whenever they are 15 or fewer (half a unit in the last place is
    // below half a unit of the 15th digit); only longer ones need rounding.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    int significant = 0;
    for (const char* q = buf; q < res.ptr && *q != 'e'; ++q) significant += *q >= '0' && *q <= '9';
    // Fourteen decimals after the leading digit make 15 significant ones: 0.30000000000000004
    // becomes 3.00000000000000e-01 and, once its zeros are trimmed, prints as 0.3.
    if (significant > 15) res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const char* p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    const char* e = std::find(p, static_cast<const char*>(res.ptr), 'e');
    char digits[20];
    int nd = 0;
    for (const char* q = p; q < e; ++q)
        if (*q != '.') digits[nd++] = *q;
    while (nd > 1 && digits[nd - 1] == '0') --nd;
    const char* x = e + 1;
    // std::from_chars accepts a minus sign but not a plus, so the plus must be skipped or the
    // exponent would stay 0.
    if (x < res.ptr && *x == '+') ++x;
    int exponent = 0;
    std::from_chars(x, res.ptr, exponent);

    // Uses the exponent left after rounding: 999999999999999.9 rounds up to exponent 15 and prints
    // as 1E15.
    if (exponent < 15 && std::fabs(value) >= 0.00001) {
        if (exponent >= 0) {
            // Count of digits before the point. 1.5e14 has digits "15" and whole = 15, so 13 zeros
            // follow; 123.456789 has whole = 3 and is split after "123".
            const int whole = exponent + 1;
            out.append(digits, static_cast<size_t>(std::min(nd, whole)));
            if (nd < whole) out.append(static_cast<size_t>(whole - nd), '0');
            if (nd > whole) {
                out += '.';
                out.append(digits + whole, static_cast<size_t>(nd - whole));
            }
        } else {
            out += "0.";
            // For 0.000015 the exponent is -5, which puts four zeros between the point and "15".
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out.append(digits, static_cast<size_t>(nd));
        }
        return;
    }
    out += digits[0];
    if (nd > 1) {
        out += '.';
        out.append(digits + 1, static_cast<size_t>(nd - 1));
    }
    out += 'E';
    char ebuf[8];
    const auto er = std::to_chars(ebuf, ebuf + sizeof ebuf, exponent);
    out.append(ebuf, er.ptr);
}

void AppendNumber(std::string& out, const _Number& n) {
    if (n.kind() == TJSONKind::Integer) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, n.intValue());
        out.append(buf, r.ptr);
        return;
    }
    const double d = n.doubleValue();
    // No JSON number is infinite or not a number.
    if (!std::isfinite(d))
        out += "null";
    else
        AppendGeneralFloat(out, d);
}

// Zero or negative widths write nothing; cast to size_t, a negative one would become a huge
// length.
void AppendIndent(std::string& out, int n) {
    if (n > 0) out.append(static_cast<size_t>(n), ' ');
}

// Declared ahead because objects and arrays recurse through it; the recursion goes as deep as the
// values are nested.
void AppendValue(std::string& out, const TZAbstractObject* value);

void AppendObject(std::string& out, const TJSONObject& o) {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : o.pairs()) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, name);
        out += ':';
        AppendValue(out, value.get());
    }
    out += '}';
}

void AppendArray(std::string& out, const TJSONArray& a) {
    out += '[';
    bool first = true;
    for (const auto& value : a.elements()) {
        if (!first) out += ',';
        first = false;
        AppendValue(out, value.get());
    }
    out += ']';
}

// A null pointer prints the same as a Null value. The static casts rely on kind() matching the
// object's real class.
void AppendValue(std::string& out, const TZAbstractObject* value) {
    if (value == nullptr) {
        out += "null";
        return;
    }
    switch (value->kind()) {
        case TJSONKind::String:
            AppendQuoted(out, static_cast<const _String*>(value)->value());
            break;
        case TJSONKind::Integer:
        case TJSONKind::Double:
            AppendNumber(out, *static_cast<const _Number*>(value));
            break;
        case TJSONKind::Object:
            AppendObject(out, *static_cast<const TJSONObject*>(value));
            break;
        case TJSONKind::Array:
            AppendArray(out, *static_cast<const TJSONArray*>(value));
            break;
        case TJSONKind::Boolean:
            out += static_cast<const _Boolean*>(value)->boolValue() ? "true" : "false";
            break;
        case TJSONKind::Null:
            out += "null";
            break;
        // Other kinds are told apart by their class: numbers print as numbers, the rest as the
        // quoted text of their toString().
        default:
            if (auto* n = dynamic_cast<const _Number*>(value))
                AppendNumber(out, *n);
            else
                AppendQuoted(out, value->toString());
    }
}

}  // namespace

std::string TJSONObject::quote(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 2);
    AppendQuoted(out, s);
    return out;
}

// A null pointer gives an empty string here, unlike valueToString, which gives "null".
std::string TJSONObject::numberToString(const _Number* n) {
    std::string out;
    if (n != nullptr) AppendNumber(out, *n);
    return out;
}

std::string TJSONObject::valueToString(const TZAbstractObject* value) {
    std::string out;
    AppendValue(out, value);
    return out;
}

// A null pointer fails both casts and reaches the compact form, which prints "null".
std::string TJSONObject::valueToString(const TZAbstractObject* value, int indentFactor, int indent) {
    if (auto* o = dynamic_cast<const TJSONObject*>(value)) return o->toString(indentFactor, indent);
    if (auto* a = dynamic_cast<const TJSONArray*>(value)) return a->toString(indentFactor, indent);
    return valueToString(value);
}

std::string TJSONObject::toString() const {
    std::string out;
    AppendObject(out, *this);
    return out;
}

// The caller has already placed the opening brace, so indent serves only the closing brace and as
// the base for the members.
std::string TJSONObject::toString(int indentFactor, int indent) const {
    if (myHashMap_.empty()) return "{}";
    std::string out = "{";
    // A lone member stays on the brace's line and its value keeps the same indent: with a factor
    // of 2, {"a":[1,2]} opens as {"a": [ and puts 1 and 2 on lines indented by two.
    if (myHashMap_.size() == 1) {
        AppendQuoted(out, myHashMap_[0].first);
        out += ": ";
        out += valueToString(myHashMap_[0].second.get(), indentFactor, indent);
        out += '}';
        return out;
    }
    const int inner = indent + indentFactor;
    bool first = true;
    for (const auto& [name, value] : myHashMap_) {
        if (!first) out += ',';
        first = false;
        out += '\n';
        AppendIndent(out, inner);
        AppendQuoted(out, name);
        out += ": ";
        out += valueToString(value.get(), indentFactor, inner);
    }
    out += '\n';
    AppendIndent(out, indent);
    out += '}';
    return out;
}

// Elements print in compact form, strings with their quotes, but the separator goes in unescaped
// and no brackets are added.
std::string TJSONArray::join(const std::string& separator) const {
    std::string out;
    bool first = true;
    for (const auto& value : myArrayList_) {
        if (!first) out += separator;
        first = false;
        AppendValue(out, value.get());
    }
    return out;
}

std::string TJSONArray::toString() const {
    std::string out;
    AppendArray(out, *this);
    return out;
}

// Follows the object's layout rules: an empty array is "[]", a single element stays between the
// brackets at the same indent, and more take a line each.
std::string TJSONArray::toString(int indentFactor, int indent) const {
    if (myArrayList_.empty()) return "[]";
    if (myArrayList_.size() == 1)
        return "[" + TJSONObject::valueToString(myArrayList_[0].get(), indentFactor, indent) + "]";
    const int inner = indent + indentFactor;
    std::string out = "[\n";
    bool first = true;
    for (const auto& value : myArrayList_) {
        if (!first) out += ",\n";
        first = false;
        AppendIndent(out, inner);
        out += TJSONObject::valueToString(value.get(), indentFactor, inner);
    }
    out += '\n';
    // Back to the outer indent, so the closing bracket lines up with the line that opened the
    // array.
    AppendIndent(out, indent);
    out += ']';
    return out;
}

}  // namespace ujson
