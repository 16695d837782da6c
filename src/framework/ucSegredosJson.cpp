// Masking of JSON text for the log. A scan of the text rather than a parse:
// a cut or malformed packet is masked too, and the text keeps its layout.
// The scan reads names and values in every form the framework's lenient
// reader accepts: double- or single-quoted, or bare words; ":", "=" or "=>"
// after a name; blanks and comments (#, //, /* */) between the parts.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "platform/JsonBareWord.h"

namespace {

// What the reader skips between the parts (control characters and space).
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

class Varredura {
public:
    explicit Varredura(std::string_view s) : s_(s) {}

    // Past blanks and comments from i (an unclosed comment runs to the end).
    size_t PularBrancos(size_t i) const {
        while (i < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i]);
            if (IsBlank(c)) {
                ++i;
            } else if (c == '#' || (c == '/' && i + 1 < s_.size() && s_[i + 1] == '/')) {
                while (i < s_.size() && s_[i] != '\n' && s_[i] != '\r') ++i;
            } else if (c == '/' && i + 1 < s_.size() && s_[i + 1] == '*') {
                const size_t fim = s_.find("*/", i + 2);
                i = fim == std::string_view::npos ? s_.size() : fim + 2;
            } else {
                break;
            }
        }
        return i;
    }

    // Just past the string whose quote is at i. As the reader, a line break
    // or NUL ends it unterminated (left out); `atravessarLinhas` lets it run
    // to its closing quote or the end of the text instead.
    size_t FimTexto(size_t i, bool atravessarLinhas) const {
        const char aspas = s_[i];
        for (size_t j = i + 1; j < s_.size(); ++j) {
            const char c = s_[j];
            if (c == aspas) return j + 1;
            if (!atravessarLinhas && (c == '\n' || c == '\r' || c == '\0')) return j;
            if (c == '\\') ++j;
        }
        return s_.size();
    }

    // Just past the bare word at i.
    size_t FimPalavra(size_t i) const {
        while (i < s_.size() && !plat::EndsBareWord(static_cast<unsigned char>(s_[i]))) ++i;
        return i;
    }

    // Just past a secret value that starts at i: a string to its closing
    // quote, an object or array to its matching bracket (or the end of the
    // text), else the text up to the end of the member, trailing blanks left.
    size_t FimValorSecreto(size_t i) const {
        const char c = s_[i];
        if (c == '"' || c == '\'') return FimTexto(i, true);
        if (c == '{' || c == '[') {
            int nivel = 0;
            for (size_t j = i; j < s_.size(); ++j) {
                const char d = s_[j];
                if (d == '"' || d == '\'') {
                    j = FimTexto(j, true) - 1;
                } else if (d == '{' || d == '[') {
                    ++nivel;
                } else if ((d == '}' || d == ']') && --nivel == 0) {
                    return j + 1;
                }
            }
            return s_.size();
        }
        size_t j = i;
        while (j < s_.size() && s_[j] != ',' && s_[j] != ';' && s_[j] != '}' && s_[j] != ']' &&
               static_cast<unsigned char>(s_[j]) >= 32)
            ++j;
        while (j > i && s_[j - 1] == ' ') --j;
        return j;
    }

    // The name a token stands for: a string's content with its escapes
    // decoded (so "tok\u0065n" is token; into `decodificado`), a bare word as
    // it is.
    std::string_view Nome(size_t inicio, size_t fim, std::string& decodificado) const {
        const char c = s_[inicio];
        if (c != '"' && c != '\'') return s_.substr(inicio, fim - inicio);
        size_t ate = fim;
        if (ate > inicio + 1 && s_[ate - 1] == c) --ate;
        const std::string_view conteudo = s_.substr(inicio + 1, ate - inicio - 1);
        if (conteudo.find('\\') == std::string_view::npos) return conteudo;
        decodificado = NomeSemEscapes(conteudo);
        return decodificado;
    }

    std::string_view Texto() const { return s_; }

private:
    static std::string NomeSemEscapes(std::string_view raw) {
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

    std::string_view s_;
};

// Walks the tokens of the text and calls `segredo(inicio, fim)` for each
// secret name followed by a separator (":", "=", "=>"), or a quoted secret
// name followed straight by a string, object or array (a malformed member):
// [inicio, fim) is its value, empty when there is none. The callback stops
// the walk by returning false.
template <typename AoSegredo>
void Varrer(std::string_view s, AoSegredo&& segredo) {
    const Varredura v(s);
    std::string decodificado;
    size_t i = 0;
    while ((i = v.PularBrancos(i)) < s.size()) {
        const char c = s[i];
        const bool aspas = c == '"' || c == '\'';
        if (!aspas && plat::EndsBareWord(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        const size_t inicio = i;
        i = aspas ? v.FimTexto(i, false) : v.FimPalavra(i);
        size_t k = v.PularBrancos(i);
        if (k >= s.size()) return;
        const bool separador = s[k] == ':' || s[k] == '=';
        const bool valorColado = aspas && (s[k] == '"' || s[k] == '\'' || s[k] == '{' || s[k] == '[');
        if ((!separador && !valorColado) || !IsNomeSecreto(v.Nome(inicio, i, decodificado))) continue;
        if (separador) {
            ++k;
            if (s[k - 1] == '=' && k < s.size() && s[k] == '>') ++k;
            k = v.PularBrancos(k);
        }
        const size_t fim = k < s.size() ? v.FimValorSecreto(k) : k;
        if (!segredo(k, fim)) return;
        i = std::max(fim, k);
    }
}

// The masked text, or its first `limite` bytes and the full masked size.
struct Saida {
    std::string texto;
    size_t limite;
    size_t total = 0;

    void Append(std::string_view parte) {
        if (texto.size() < limite) texto.append(parte.substr(0, limite - texto.size()));
        total += parte.size();
    }
};

void Mascarar(std::string_view json, Saida& saida) {
    static const std::string kMascara = std::string("\"") + kValorMascarado + "\"";
    size_t copiado = 0;
    Varrer(json, [&](size_t inicio, size_t fim) {
        if (fim > inicio) {
            saida.Append(json.substr(copiado, inicio - copiado));
            saida.Append(kMascara);
            copiado = fim;
        }
        return true;
    });
    saida.Append(json.substr(copiado));
}

}  // namespace

std::string MascararJson(const std::string& json) {
    Saida saida{{}, std::string::npos};
    saida.texto.reserve(json.size());
    Mascarar(json, saida);
    return std::move(saida.texto);
}

std::string LinhaLogMascarada(const std::string& prefixo, std::string_view json, size_t limite) {
    Saida saida{{}, limite - std::min(prefixo.size(), limite)};
    Mascarar(json, saida);
    return LinhaLogLimitada(prefixo, saida.texto, saida.total, limite);
}

bool ContemMembroSecreto(std::string_view json) {
    bool contem = false;
    Varrer(json, [&contem](size_t, size_t) {
        contem = true;
        return false;
    });
    return contem;
}
