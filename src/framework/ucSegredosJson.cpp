// Masking of JSON text for the log. A scan of the text rather than a parse:
// a cut or lenient packet is masked too, and the text keeps its layout.
#include <cctype>
#include <string>

#include "framework/ucSegredos.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Just past the string that opens at i (the end of the text when unterminated).
size_t EndOfString(const std::string& s, size_t i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
        if (s[j] == '\\')
            ++j;
        else if (s[j] == '"')
            return j + 1;
    }
    return s.size();
}

// Just past the value that starts at i: a string, an object or array (to its
// matching bracket or the end of the text), or a bare word.
size_t EndOfValue(const std::string& s, size_t i) {
    if (s[i] == '"') return EndOfString(s, i);
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        for (size_t j = i; j < s.size(); ++j) {
            const char c = s[j];
            if (c == '"') {
                j = EndOfString(s, j) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return j + 1;
            }
        }
        return s.size();
    }
    size_t j = i;
    while (j < s.size() && s[j] != ',' && s[j] != '}' && s[j] != ']' && !IsBlank(s[j])) ++j;
    return j;
}

// The name as a reader sees it: escapes decoded, so "tok\u0065n" is token.
std::string NomeSemEscapes(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const char e = raw[++i];
        if (e == 'u' && i + 4 < raw.size()) {
            unsigned code = 0;
            bool hex = true;
            for (size_t k = 1; k <= 4 && hex; ++k) {
                const char h = raw[i + k];
                hex = std::isxdigit(static_cast<unsigned char>(h)) != 0;
                code = code * 16 + static_cast<unsigned>(
                                       std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h | 32) - 'a' + 10);
            }
            if (hex) {
                out += code < 0x80 ? static_cast<char>(code) : '?';
                i += 4;
                continue;
            }
        }
        out += e;
    }
    return out;
}

}  // namespace

std::string MascararJson(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    size_t i = 0;
    while (i < json.size()) {
        if (json[i] != '"') {
            out += json[i++];
            continue;
        }
        const size_t start = i;
        const size_t endName = EndOfString(json, start);
        out.append(json, start, endName - start);
        i = endName;
        size_t k = i;
        while (k < json.size() && IsBlank(json[k])) ++k;
        if (k >= json.size() || json[k] != ':') continue;
        const size_t closing = endName > start + 1 && json[endName - 1] == '"' ? endName - 1 : endName;
        const std::string name = json.substr(start + 1, closing - start - 1);
        if (!IsNomeSecreto(NomeSemEscapes(name))) continue;
        ++k;
        while (k < json.size() && IsBlank(json[k])) ++k;
        out.append(json, i, k - i);
        i = k;
        if (k >= json.size()) break;
        i = EndOfValue(json, k);
        out += "\"";
        out += kValorMascarado;
        out += "\"";
    }
    return out;
}
