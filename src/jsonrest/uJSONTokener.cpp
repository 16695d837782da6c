// The lenient reader: comments, single quotes, unquoted names and strings,
// "=" and "=>", ";" separators, empty elements and hexadecimal numbers.
#include <charconv>
#include <cmath>

#include "jsonrest/uJSON.h"
#include "platform/FormatSettings.h"

namespace ujson {

namespace {

// ASCII inline; the rest through the encoder.
inline void Append(std::string& out, char32_t c) {
    if (c < 0x80)
        out += static_cast<char>(c);
    else
        AppendUtf8(out, c);
}

bool IsTokenDelimiter(char32_t c) {
    switch (c) {
        case ',':
        case ':':
        case ']':
        case '}':
        case '/':
        case '\\':
        case '"':
        case '[':
        case '{':
        case ';':
        case '=':
        case '#':
            return true;
        default:
            return false;
    }
}

bool EqualsAsciiIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// Steps of number recognition; each failure passes to the next.
// A plain decimal integer or real ("-12", "3.25", "1e5"): read directly, as
// the platform's conversions would; anything else takes the general steps.
bool IsPlainNumber(const std::string& token, bool& real) {
    real = false;
    size_t i = token[0] == '-' ? 1 : 0;
    if (i >= token.size() || token[i] < '0' || token[i] > '9' ||
        (token[i] == '0' && i + 1 < token.size() && token[i + 1] != '.'))
        return false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
            real = true;
        else
            return false;
    }
    return true;
}

TZObject NumberOrString(const std::string& token) {
    bool isReal = false;
    if (IsPlainNumber(token, isReal)) {
        const char* end = token.data() + token.size();
        if (!isReal) {
            int32_t whole = 0;
            const auto r = std::from_chars(token.data(), end, whole);
            if (r.ec == std::errc() && r.ptr == end) return std::make_shared<_Integer>(whole);
        } else {
            double value = 0;
            const auto r = std::from_chars(token.data(), end, value);
            if (r.ec == std::errc() && r.ptr == end && std::isfinite(value)) return std::make_shared<_Double>(value);
        }
    }
    const bool startsWithZero = token[0] == '0';
    if (startsWithZero && token.size() >= 3 && (token[1] == 'x' || token[1] == 'X')) {
        try {
            return std::make_shared<_Integer>(hexToInt(token.substr(2)));
        } catch (const plat::EConvertError&) {
        }
    }
    int32_t whole = 0;
    if (startsWithZero && plat::TryStrToInt32(token, whole)) return std::make_shared<_Integer>(whole);
    if (token.find_first_of(".,") == std::string::npos && plat::TryStrToInt32(token, whole))
        return std::make_shared<_Integer>(whole);
    double real = 0;
    // inf, nan and out-of-range exponents stay text: no JSON number is infinite.
    if (plat::TryStrToFloat(token, real, '.') && std::isfinite(real)) return std::make_shared<_Double>(real);
    return std::make_shared<_String>(token);
}

}  // namespace

JSONTokener::JSONTokener(const std::string& s) : mySource_(s), chars_(DecodeUtf8(s)) {}

char32_t JSONTokener::next(char32_t c) {
    const char32_t n = next();
    if (n != c) {
        std::string message = "Expected ";
        AppendUtf8(message, c);
        message += " and instead saw ";
        AppendUtf8(message, n);
        message += ".";
        throw syntaxError(message);
    }
    return n;
}

std::string JSONTokener::next(int n) {
    if (n < 0 || static_cast<int64_t>(myIndex_) + n > length()) throw syntaxError("Substring bounds error");
    std::string out;
    for (int k = 0; k < n; ++k) AppendUtf8(out, chars_[static_cast<size_t>(myIndex_ - 1 + k)]);
    myIndex_ += n;
    return out;
}

char32_t JSONTokener::nextClean() {
    for (;;) {
        char32_t c = next();
        if (c >= 1 && c <= 32) continue;
        if (c == '#') {
            do c = next();
            while (c != '\n' && c != '\r' && c != 0);
            continue;
        }
        if (c == '/') {
            const char32_t c2 = next();
            if (c2 == '/') {
                do c = next();
                while (c != '\n' && c != '\r' && c != 0);
                continue;
            }
            if (c2 == '*') {
                for (;;) {
                    c = next();
                    if (c == 0) throw syntaxError("Unclosed comment.");
                    if (c == '*') {
                        if (next() == '/') break;
                        back();
                    }
                }
                continue;
            }
            back();
            return '/';
        }
        return c;
    }
}

std::string JSONTokener::nextString(char32_t quote) {
    std::string out;
    for (;;) {
        char32_t c = next();
        if (c == 0 || c == '\n' || c == '\r') throw syntaxError("Unterminated string");
        if (c == quote) return out;
        if (c != '\\') {
            Append(out, c);
            continue;
        }
        c = next();
        switch (c) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                const std::string digits = next(4);
                char32_t code = 0;
                for (char32_t h : DecodeUtf8(digits)) {
                    const int d = dehexchar(h);
                    if (d < 0) throw plat::EConvertError("'" + digits + "' is not a valid integer value");
                    code = code * 16 + static_cast<char32_t>(d);
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // A high surrogate combines with a following low one.
                    const int save = myIndex_;
                    bool paired = false;
                    if (next() == '\\' && next() == 'u' && myIndex_ + 4 <= length()) {
                        std::u32string low(chars_.substr(static_cast<size_t>(myIndex_ - 1), 4));
                        bool hex = true;
                        for (char32_t h : low) hex = hex && dehexchar(h) >= 0;
                        if (hex) {
                            char32_t lowCode = 0;
                            for (char32_t h : low) lowCode = lowCode * 16 + static_cast<char32_t>(dehexchar(h));
                            if (lowCode >= 0xDC00 && lowCode <= 0xDFFF) {
                                myIndex_ += 4;
                                code = 0x10000 + ((code - 0xD800) << 10) + (lowCode - 0xDC00);
                                paired = true;
                            }
                        }
                    }
                    if (!paired) {
                        myIndex_ = save;
                        code = 0xFFFD;
                    }
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    code = 0xFFFD;
                }
                AppendUtf8(out, code);
                break;
            }
            case 0:
                throw syntaxError("Unterminated string");
            default:
                AppendUtf8(out, c);
        }
    }
}

void JSONTokener::enterNesting() {
    if (++depth_ > kMaxDepth) {
        --depth_;
        throw syntaxError("Nesting too deep.");
    }
}

TZObject JSONTokener::nextValue() {
    char32_t c = nextClean();
    if (c == '"' || c == '\'') return std::make_shared<_String>(nextString(c));
    if (c == '[') {
        back();
        return std::make_shared<TJSONArray>(*this);
    }
    if (c == '{') {
        back();
        return std::make_shared<TJSONObject>(*this);
    }
    std::string token;
    while (c >= 32 && !IsTokenDelimiter(c)) {
        Append(token, c);
        c = next();
    }
    back();
    const size_t first = token.find_first_not_of(' ');
    if (first == std::string::npos) throw syntaxError("Missing value.");
    token = token.substr(first, token.find_last_not_of(' ') - first + 1);

    if (EqualsAsciiIgnoringCase(token, "true")) return _Boolean::_TRUE();
    if (EqualsAsciiIgnoringCase(token, "false")) return _Boolean::_FALSE();
    if (EqualsAsciiIgnoringCase(token, "null")) return TJSONObject::Null();
    const char b = token[0];
    if ((b >= '0' && b <= '9') || b == '.' || b == '-' || b == '+') return NumberOrString(token);
    return std::make_shared<_String>(token);
}

std::string JSONTokener::nextTo(char32_t d) {
    std::u32string read;
    for (;;) {
        const char32_t c = next();
        if (c == d || c == 0 || c == '\n' || c == '\r') {
            if (c != 0) back();
            break;
        }
        read += c;
    }
    size_t b = 0, e = read.size();
    while (b < e && read[b] <= 32) ++b;
    while (e > b && read[e - 1] <= 32) --e;
    std::string out;
    for (size_t k = b; k < e; ++k) AppendUtf8(out, read[k]);
    return out;
}

char32_t JSONTokener::nextTo(const std::string& delimiters) {
    const std::u32string delims = DecodeUtf8(delimiters);
    std::u32string read;
    for (;;) {
        const char32_t c = next();
        if (delims.find(c) != std::u32string::npos || c == 0 || c == '\n' || c == '\r') {
            if (c != 0) back();
            break;
        }
        read += c;
    }
    for (char32_t c : read)
        if (c > 32) return c;
    return 0;
}

char32_t JSONTokener::skipTo(char32_t to) {
    const int start = myIndex_;
    for (;;) {
        const char32_t c = next();
        if (c == 0) {
            myIndex_ = start;
            return 0;
        }
        if (c == to) {
            back();
            return to;
        }
    }
}

void JSONTokener::skipPast(const std::string& to) {
    const std::u32string t = DecodeUtf8(to);
    const size_t from = static_cast<size_t>(myIndex_ - 1);
    const size_t at = from <= chars_.size() ? chars_.find(t, from) : std::u32string::npos;
    myIndex_ = at == std::u32string::npos ? length() + 1 : static_cast<int>(at + t.size()) + 1;
}

int JSONTokener::dehexchar(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
    return -1;
}

std::string JSONTokener::unescape(const std::string& s) {
    const std::u32string t = DecodeUtf8(s);
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < t.size() && dehexchar(t[i + 1]) >= 0 && dehexchar(t[i + 2]) >= 0) {
            c = static_cast<char32_t>(dehexchar(t[i + 1]) * 16 + dehexchar(t[i + 2]));
            i += 2;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string JSONTokener::toString() const { return " at character " + std::to_string(myIndex_) + " of " + mySource_; }

ParseException JSONTokener::syntaxError(const std::string& message) const {
    const std::string where = toString();
    const std::u32string whereChars = DecodeUtf8(where);
    std::string near;
    const size_t from = static_cast<size_t>(myIndex_ - 1);
    for (size_t k = from; k < whereChars.size() && k < from + 10; ++k) AppendUtf8(near, whereChars[k]);
    return ParseException(
        message + where + " próximo a : " + near + "\n\r erro no caracter : " + std::to_string(myIndex_), myIndex_);
}

}  // namespace ujson
