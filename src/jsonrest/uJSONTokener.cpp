// The lenient reader: comments, single quotes, unquoted names and strings,
// "=" and "=>", ";" separators, empty elements and hexadecimal numbers.
#include <charconv>
#include <cmath>

#include "framework/ucJsonLexico.h"
#include "framework/ucSegredos.h"
#include "jsonrest/uJSON.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

namespace ujson {

namespace {

// ASCII inline; the rest through the encoder.
inline void Append(std::string& out, char32_t c) {
    if (c < 0x80)
        out += static_cast<char>(c);
    else
        plat::AppendUtf8(out, c);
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

JSONTokener::JSONTokener(std::string s) : owned_(std::move(s)), mySource_(owned_) {}

namespace {

bool IsContinuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// First byte of the character that ends at `pos` (pos > 0), as DecodeUtf8At
// reads the text: a byte that is not a continuation byte always starts a
// character, and a character is at most four bytes long.
size_t StartOfCharBefore(std::string_view s, size_t pos) {
    size_t lead = pos - 1;
    while (lead > 0 && pos - lead < 4 && IsContinuation(s[lead])) --lead;
    if (IsContinuation(s[lead])) return pos - 1;
    size_t end = lead;
    DecodeUtf8At(s, end);
    return end == pos ? lead : pos - 1;
}

}  // namespace

void JSONTokener::back() {
    if (overrun_) {
        overrun_ = false;
        --myIndex_;
    } else if (pos_ > 0) {
        pos_ = StartOfCharBefore(mySource_, pos_);
        --myIndex_;
    }
}

char32_t JSONTokener::next(char32_t c) {
    const char32_t n = next();
    if (n != c) {
        std::string message = "Expected ";
        plat::AppendUtf8(message, c);
        message += " and instead saw ";
        plat::AppendUtf8(message, n);
        message += ".";
        throw syntaxError(message);
    }
    return n;
}

std::string JSONTokener::next(int n) {
    // As the platform's reader: at least one character must follow the n read.
    std::string out;
    size_t i = pos_;
    int k = 0;
    for (; k < n && i < mySource_.size(); ++k) plat::AppendUtf8(out, DecodeUtf8At(mySource_, i));
    if (n < 0 || k < n || i >= mySource_.size()) throw syntaxError("Substring bounds error");
    pos_ = i;
    myIndex_ += n;
    return out;
}

char32_t JSONTokener::nextClean() {
    const jsonlexico::Brancos brancos = jsonlexico::PularBrancos(mySource_, pos_);
    avancarAte(brancos.fim);
    const char32_t c = next();
    if (brancos.comentarioAberto) throw syntaxError("Unclosed comment.");
    return c;
}

std::string JSONTokener::nextString(char32_t quote) {
    std::string out;
    const jsonlexico::Texto texto = jsonlexico::LerTexto(mySource_, pos_, quote, &out);
    pos_ = texto.fim;
    myIndex_ += static_cast<int>(texto.caracteres);
    switch (texto.falha) {
        case jsonlexico::FalhaTexto::Nenhuma:
            break;
        case jsonlexico::FalhaTexto::Interrompido:
            next();
            throw syntaxError("Unterminated string");
        case jsonlexico::FalhaTexto::FaltamCaracteres:
            throw syntaxError("Substring bounds error");
        case jsonlexico::FalhaTexto::HexInvalido: {
            // The four characters may belong to a secret.
            const std::string digitos = next(4);
            throw plat::EConvertError("'" + (ContemNomeSecreto(mySource_) ? std::string(kValorMascarado) : digitos) +
                                      "' is not a valid integer value");
        }
    }
    return out;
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
    back();
    const size_t fim = jsonlexico::FimPalavra(mySource_, pos_);
    std::string token;
    while (pos_ < fim) Append(token, next());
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
    std::string read;
    for (;;) {
        const char32_t c = next();
        if (c == d || c == 0 || c == '\n' || c == '\r') {
            if (c != 0) back();
            break;
        }
        plat::AppendUtf8(read, c);
    }
    // Blanks and control characters are one byte each in UTF-8.
    size_t b = 0, e = read.size();
    while (b < e && static_cast<unsigned char>(read[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(read[e - 1]) <= 32) --e;
    return read.substr(b, e - b);
}

char32_t JSONTokener::nextTo(const std::string& delimiters) {
    const std::u32string delims = DecodeUtf8(delimiters);
    char32_t first = 0;
    for (;;) {
        const char32_t c = next();
        if (delims.find(c) != std::u32string::npos || c == 0 || c == '\n' || c == '\r') {
            if (c != 0) back();
            break;
        }
        if (first == 0 && c > 32) first = c;
    }
    return first;
}

char32_t JSONTokener::skipTo(char32_t to) {
    const Posicao start = posicao();
    for (;;) {
        const char32_t c = next();
        if (c == 0) {
            voltarA(start);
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
    if (overrun_) {
        back();
        return;
    }
    // Character by character: a match starts on a character, as in the
    // decoded text.
    for (;;) {
        const Posicao inicio = posicao();
        size_t k = 0;
        while (k < t.size() && pos_ < mySource_.size() && next() == t[k]) ++k;
        if (k == t.size()) return;
        voltarA(inicio);
        if (pos_ >= mySource_.size()) return;
        next();
    }
}

int JSONTokener::dehexchar(char32_t c) { return jsonlexico::ValorHex(c); }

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
        plat::AppendUtf8(out, c);
    }
    return out;
}

std::string JSONTokener::toString() const {
    return " at character " + std::to_string(myIndex_) + " of " + std::string(mySource_);
}

std::string JSONTokener::proximoA(const std::string& where) const {
    // Characters [from, from + 10) of where + text: those of where, then the
    // text's from the character `first`, found by stepping back from here.
    const size_t from = static_cast<size_t>(myIndex_ - 1);
    std::string near;
    size_t k = from;
    for (; k < where.size() && k < from + 10; ++k) near += where[k];
    if (k == from + 10) return near;
    const size_t first = k - where.size();
    const size_t here = static_cast<size_t>(myIndex_ - (overrun_ ? 2 : 1));
    size_t i = pos_;
    for (size_t steps = here - first; steps > 0 && i > 0; --steps) i = StartOfCharBefore(mySource_, i);
    for (; k < from + 10 && i < mySource_.size(); ++k) plat::AppendUtf8(near, DecodeUtf8At(mySource_, i));
    return near;
}

ParseException JSONTokener::syntaxError(const std::string& message) const {
    // The message goes to the log and to dialogs: the text shows masked and
    // cut, and when it holds a secret name no character near the fault
    // shows, since the fault may lie inside the secret itself.
    const std::string where = " at character " + std::to_string(myIndex_) + " of ";
    const std::string near = ContemNomeSecreto(mySource_) ? kValorMascarado : proximoA(where);
    return ParseException(message + where + LinhaLogMascarada("", mySource_, kMaxTextoMensagem) +
                              " próximo a : " + near + "\n\r erro no caracter : " + std::to_string(myIndex_),
                          myIndex_);
}

}  // namespace ujson
