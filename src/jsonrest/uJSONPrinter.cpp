// The printer: compact and indented forms, quoting and number text.
#include <cmath>

#include "jsonrest/uJSON.h"
#include "platform/FormatSettings.h"

namespace ujson {

namespace {

void AppendQuoted(std::string& out, const std::string& s) {
    static const char* const kHex = "0123456789ABCDEF";
    out += '"';
    char32_t previous = 0;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            // Re-encoded so that bytes that are not UTF-8 print as U+FFFD.
            const char32_t c = DecodeUtf8At(s, i);
            AppendUtf8(out, c);
            previous = c;
            continue;
        }
        const char c = static_cast<char>(b);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '/') {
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

void AppendIndent(std::string& out, int n) {
    if (n > 0) out.append(static_cast<size_t>(n), ' ');
}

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

void AppendValue(std::string& out, const TZAbstractObject* value) {
    if (value == nullptr) {
        out += "null";
    } else if (auto* s = dynamic_cast<const _String*>(value)) {
        AppendQuoted(out, s->value());
    } else if (auto* n = dynamic_cast<const _Number*>(value)) {
        out += TJSONObject::numberToString(n);
    } else if (auto* o = dynamic_cast<const TJSONObject*>(value)) {
        AppendObject(out, *o);
    } else if (auto* a = dynamic_cast<const TJSONArray*>(value)) {
        AppendArray(out, *a);
    } else if (dynamic_cast<const _Boolean*>(value) || dynamic_cast<const _Null*>(value)) {
        out += value->toString();
    } else {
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

std::string TJSONObject::numberToString(const _Number* n) {
    if (n == nullptr) return "";
    if (auto* i = dynamic_cast<const _Integer*>(n)) return std::to_string(i->intValue());
    const double d = n->doubleValue();
    // No JSON number is infinite or not a number.
    if (!std::isfinite(d)) return "null";
    return plat::FloatToStr(d, getFormatSettings().DecimalSeparator);
}

std::string TJSONObject::valueToString(const TZAbstractObject* value) {
    std::string out;
    AppendValue(out, value);
    return out;
}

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

std::string TJSONObject::toString(int indentFactor, int indent) const {
    if (myHashMap_.empty()) return "{}";
    std::string out = "{";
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
    AppendIndent(out, indent);
    out += ']';
    return out;
}

}  // namespace ujson
