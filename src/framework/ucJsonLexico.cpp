/*
 * Scans lenient JSON text by byte offset, holding no state: the caller passes a text and a
 * position and receives the position where the part ends. LerCaractere is the basic step and moves
 * at least one byte even on malformed UTF-8, so the loops built on it come to an end. LerTexto
 * uses it for whatever stops a run of plain bytes, such as a quote or a backslash, and counts
 * characters alongside the byte offset.
 */
#include "framework/ucJsonLexico.h"

#include "platform/JsonBareWord.h"
#include "platform/TextCodec.h"

namespace jsonlexico {

// The caller must ensure i < s.size(); the first byte is read without a check.
char32_t LerCaractere(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t n;
    // Limits for the second byte only. Narrowing them after E0 and F0 refuses overlong forms,
    // after ED the surrogates, and after F4 anything above U+10FFFF. C0 and C1 are left out as
    // leads because they could only start overlong forms.
    unsigned lo = 0x80, hi = 0xBF;
    char32_t c;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < n; ++k) {
        if (i + k >= s.size()) {
            i += k;
            return 0xFFFD;
        }
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
            // Stops at the offending byte without taking it, so it is read next on its own: C3
            // followed by a quote gives U+FFFD and then the quote, which can still close a string.
            i += k;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    i += n;
    return c;
}

int ValorHex(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
    return -1;
}

namespace {

bool FimDeLinha(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// Characters from i to fim.
size_t Caracteres(std::string_view s, size_t i, size_t fim, bool soAscii) {
    if (soAscii) return fim - i;
    size_t n = 0;
    while (i < fim) {
        LerCaractere(s, i);
        ++n;
    }
    return n;
}

// The four characters of a "\u" escape at i, with at least one more after
// them; false when the text ends sooner. `fim` is past the four.
bool QuatroCaracteres(std::string_view s, size_t i, char32_t (&lidos)[4], size_t& fim) {
    for (char32_t& c : lidos) {
        if (i >= s.size()) return false;
        c = LerCaractere(s, i);
    }
    fim = i;
    return i < s.size();
}

}  // namespace

Brancos PularBrancos(std::string_view s, size_t i) {
    const size_t n = s.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        // NUL is not a blank: outside a comment it ends the scan like a significant character.
        if (b >= 1 && b <= 32) {
            ++i;
        } else if (b == '#' || (b == '/' && i + 1 < n && s[i + 1] == '/')) {
            i += b == '#' ? 1 : 2;
            while (i < n && !FimDeLinha(s[i])) ++i;
            if (i < n) ++i;
        } else if (b == '/' && i + 1 < n && s[i + 1] == '*') {
            for (i += 2;; ++i) {
                while (i < n && s[i] != '*' && s[i] != '\0') ++i;
                if (i >= n || s[i] == '\0') return {i, true};
                if (i + 1 < n && s[i + 1] == '/') break;
            }
            i += 2;
        } else {
            break;
        }
    }
    return {i, false};
}

size_t FimPalavra(std::string_view s, size_t i) {
    while (i < s.size() && !plat::EndsBareWord(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

Texto LerTexto(std::string_view s, size_t i, char32_t aspas, std::string* saida) {
    const size_t n = s.size();
    // A quote beyond ASCII is compared character by character: every byte
    // beyond ASCII stops the plain runs.
    const bool aspasAscii = aspas < 0x80;
    size_t caracteres = 0;
    for (;;) {
        // A run of plain characters at once. A string that fails leaves its
        // run uncopied: a long answer cut short costs no copy.
        const size_t inicio = i;
        unsigned char alto = 0;
        while (i < n) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b == 0 || b == '\n' || b == '\r' || b == '\\' || (aspasAscii ? b == aspas : b >= 0x80)) break;
            // The bits of the whole run gather here, so one test afterwards tells whether any byte
            // was beyond ASCII.
            alto |= b;
            ++i;
        }
        const bool soAscii = alto < 0x80;
        if (i >= n || FimDeLinha(s[i]))
            return {i, FalhaTexto::Interrompido, caracteres + Caracteres(s, inicio, i, soAscii)};
        if (saida) {
            saida->reserve(saida->size() + (i - inicio));
            if (soAscii) {
                saida->append(s.data() + inicio, i - inicio);
            } else {
                // Decoded and written again rather than copied, so that invalid bytes reach the
                // output as U+FFFD.
                for (size_t k = inicio; k < i;) plat::AppendUtf8(*saida, LerCaractere(s, k));
            }
        }
        caracteres += Caracteres(s, inicio, i, soAscii);

        const char32_t c = LerCaractere(s, i);
        ++caracteres;
        if (c == aspas) return {i, FalhaTexto::Nenhuma, caracteres};
        // Happens when the quote is beyond ASCII: the run then stops at every such byte, and most
        // of those characters may be plain text.
        if (c != '\\') {
            if (saida) plat::AppendUtf8(*saida, c);
            continue;
        }
        // A line break right after the backslash does not interrupt the string; it reaches the
        // default case and stands for itself.
        if (i >= n || s[i] == '\0') return {i, FalhaTexto::Interrompido, caracteres};
        char32_t e = LerCaractere(s, i);
        ++caracteres;
        switch (e) {
            case 'b':
                e = '\b';
                break;
            case 'f':
                e = '\f';
                break;
            case 'n':
                e = '\n';
                break;
            case 'r':
                e = '\r';
                break;
            case 't':
                e = '\t';
                break;
            case 'u': {
                char32_t digitos[4];
                size_t depois = i;
                // On this failure and the next, i and the count still stand just past the "u", so
                // the reported position is where the digits should begin.
                if (!QuatroCaracteres(s, i, digitos, depois)) return {i, FalhaTexto::FaltamCaracteres, caracteres};
                char32_t codigo = 0;
                for (char32_t h : digitos) {
                    const int d = ValorHex(h);
                    if (d < 0) return {i, FalhaTexto::HexInvalido, caracteres};
                    // Digits 0, 0, 4, 1 build 0, 0, 4 and then 4 * 16 + 1 = 0x41.
                    codigo = codigo * 16 + static_cast<char32_t>(d);
                }
                i = depois;
                caracteres += 4;
                if (codigo >= 0xD800 && codigo <= 0xDBFF) {
                    // Paired with an escaped low surrogate that has a
                    // character after it; else it stands alone.
                    bool par = false;
                    if (i + 1 < n && s[i] == '\\' && s[i + 1] == 'u') {
                        size_t k = i + 2;
                        int lidos = 0;
                        char32_t baixo = 0;
                        for (; lidos < 4 && k < n; ++lidos) {
                            const int d = ValorHex(LerCaractere(s, k));
                            if (d < 0) break;
                            baixo = baixo * 16 + static_cast<char32_t>(d);
                        }
                        if (lidos == 4 && k < n && baixo >= 0xDC00 && baixo <= 0xDFFF) {
                            i = k;
                            // The backslash, the "u" and the four digits of the second escape.
                            caracteres += 6;
                            // D834 with DD1E gives 0x10000 + (0x34 << 10) + 0x11E = U+1D11E.
                            codigo = 0x10000 + ((codigo - 0xD800) << 10) + (baixo - 0xDC00);
                            par = true;
                        }
                    }
                    if (!par) codigo = 0xFFFD;
                } else if (codigo >= 0xDC00 && codigo <= 0xDFFF) {
                    codigo = 0xFFFD;
                }
                e = codigo;
                break;
            }
            default:
                // Quotes, slashes, backslashes and unknown letters stay as read.
                break;
        }
        if (saida) plat::AppendUtf8(*saida, e);
    }
}

}  // namespace jsonlexico
