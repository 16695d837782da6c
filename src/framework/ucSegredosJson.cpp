// Masking of the framework's lenient JSON text for the log. The text is read
// as the model's reader reads it, with its lexer (ucJsonLexico.h) and the
// grammar of TJSONObject and TJSONArray, without building any value: so a
// cut or malformed packet is masked as far as the reader reads it, and the
// text keeps its layout. What the reader does not read as a member's name
// (a value that is a secret word, an array element, a comment, the text past
// where the reader stops) says nothing about where a secret ends: a secret
// word there masks the whole text.
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ucJsonLexico.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"

namespace {

struct Trecho {
    size_t inicio;
    size_t fim;
};

// Parts of the secret values that must not show again elsewhere in the text.
// Shorter ones are not looked for: a few characters show in any text. A
// longer one is looked for by its beginning. A text with more of them is
// masked whole.
constexpr size_t kMenorProcurado = 4;
constexpr size_t kMaiorProcurado = 64;
constexpr size_t kMaxProcurados = 32;

// Feeds what backslash escapes stand for, as the reader decodes them in a
// string, to a word reader: \uXXXX its character (beyond ASCII, no letter),
// \b \f \n \r \t a control character, a backslash before anything else that
// character. Read from anywhere in a text, not only inside strings.
class Escapes {
public:
    explicit Escapes(PalavrasSecretas& palavras) : palavras_(palavras) {}

    void Ler(unsigned char c) {
        if (estado_ == kSimples) {
            if (c == '\\')
                estado_ = kBarra;
            else
                palavras_.Ler(c);
            return;
        }
        if (estado_ == kBarra) {
            estado_ = kSimples;
            if (c == 'u') {
                estado_ = kHex;
                codigo_ = 0;
            } else {
                const bool controle = c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
                palavras_.Ler(controle ? ' ' : c);
            }
            return;
        }
        const int d = jsonlexico::ValorHex(c);
        if (d >= 0) {
            digitos_[estado_ - kHex] = static_cast<char>(c);
            codigo_ = codigo_ * 16 + static_cast<unsigned>(d);
            if (++estado_ == kHex + 4) {
                estado_ = kSimples;
                palavras_.Ler(codigo_ < 0x80 ? static_cast<unsigned char>(codigo_) : ' ');
            }
            return;
        }
        Fim();  // not an escape: what was read stands as it is
        Ler(c);
    }

    void Fim() {
        if (estado_ >= kHex) {
            palavras_.Ler('u');
            for (int k = 0; k < estado_ - kHex; ++k) palavras_.Ler(static_cast<unsigned char>(digitos_[k]));
        }
        estado_ = kSimples;
    }

private:
    static constexpr int kSimples = 0, kBarra = 1, kHex = 2;  // kHex + n: n digits of \u read
    PalavrasSecretas& palavras_;
    int estado_ = kSimples;
    char digitos_[4] = {};
    unsigned codigo_ = 0;
};

// Whether the text holds a secret word as it stands, with its escapes
// decoded, or with its NUL bytes left out (a text in UTF-16 or UTF-32 read
// as bytes), or both.
bool TemPalavraSecreta(std::string_view t) {
    const bool barras = t.find('\\') != std::string_view::npos;
    const bool nuls = t.find('\0') != std::string_view::npos;
    PalavrasSecretas bruto, decodificado, brutoSemNul, decodificadoSemNul;
    Escapes escapes(decodificado), escapesSemNul(decodificadoSemNul);
    for (const char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        bruto.Ler(c);
        if (barras) escapes.Ler(c);
        if (nuls && c != 0) {
            brutoSemNul.Ler(c);
            if (barras) escapesSemNul.Ler(c);
        }
    }
    escapes.Fim();
    escapesSemNul.Fim();
    return bruto.Achou() || decodificado.Achou() || brutoSemNul.Achou() || decodificadoSemNul.Achou();
}

// The reading of a text as TJSONObject or TJSONArray read it, as far as they
// read: the values read under secret names and those names. A member the
// reader does not finish after a secret name is masked from there to the
// end of the text. A name that is itself an array or object ends the
// reading (the rest counts as not read).
class Leitura {
public:
    explicit Leitura(std::string_view s) : s_(s) {}

    void Ler() {
        size_t i = 0;
        if (!Brancos(i) || i >= s_.size()) return;
        if (s_[i] == '{')
            Objeto(i, 0, false);
        else if (s_[i] == '[')
            Lista(i, 0, false);
    }

    std::vector<Trecho> mascaras;         // values of secret members, in order
    std::vector<Trecho> nomes;            // the names of those members
    std::vector<std::string> procurados;  // parts of the secret values (names inside them left out)
    bool demais = false;                  // too many of them, or some not seen

private:
    bool Brancos(size_t& i) const {
        const jsonlexico::Brancos b = jsonlexico::PularBrancos(s_, i);
        i = b.fim;
        return !b.comentarioAberto;
    }

    bool Em(size_t i, char c) const { return i < s_.size() && s_[i] == c; }

    // A part of a secret value, as written and as it reads.
    void Guardar(std::string_view parte) {
        if (parte.size() < kMenorProcurado) return;
        if (procurados.size() >= kMaxProcurados) {
            demais = true;
            return;
        }
        procurados.emplace_back(parte.substr(0, kMaiorProcurado));
    }

    // What follows an item, at i: "," or ";" (and the next item, or the
    // closing `fecho` at once), or `fecho`. Inacabado when neither comes: the
    // item itself is not finished.
    enum class Depois { Segue, Fechou, Falhou, Inacabado };
    Depois Seguir(size_t& i, char fecho) {
        const bool separador = Em(i, ',') || Em(i, ';');
        if (!separador && !Em(i, fecho)) return Depois::Inacabado;
        ++i;
        if (!separador) return Depois::Fechou;
        if (!Brancos(i)) return Depois::Falhou;
        if (!Em(i, fecho)) return Depois::Segue;
        ++i;
        return Depois::Fechou;
    }

    // The value at i (past the blanks before it), as nextValue reads it;
    // false where the reader fails. i ends past it, `fimValor` at its last
    // byte (a word's trailing blanks left out). A name's text goes into
    // *nome (a name that is an array or object is not read here).
    bool Valor(size_t& i, size_t& fimValor, int nivel, bool secreto, std::string* nome) {
        if (i >= s_.size()) return false;
        const char c = s_[i];
        if (c == '"' || c == '\'') {
            std::string texto;
            const jsonlexico::Texto t =
                jsonlexico::LerTexto(s_, i + 1, static_cast<unsigned char>(c), nome || secreto ? &texto : nullptr);
            if (t.falha != jsonlexico::FalhaTexto::Nenhuma) return false;
            if (secreto && !nome) {
                const std::string_view escrito = s_.substr(i + 1, t.fim - i - 2);
                Guardar(escrito);
                if (texto != escrito) Guardar(texto);
            }
            if (nome) *nome = std::move(texto);
            i = fimValor = t.fim;
            return true;
        }
        if (c == '{' || c == '[') {
            // The reader goes on past a name that is an array or object, and
            // reads values here unseen: inside a secret value, any of them
            // might show elsewhere.
            if (nome) {
                demais = demais || secreto;
                return false;
            }
            const bool lido = c == '{' ? Objeto(i, nivel + 1, secreto) : Lista(i, nivel + 1, secreto);
            fimValor = i;
            return lido;
        }
        const size_t fim = jsonlexico::FimPalavra(s_, i);
        size_t ultimo = fim;
        while (ultimo > i && s_[ultimo - 1] == ' ') --ultimo;
        if (ultimo == i) return false;  // "Missing value."
        const std::string_view palavra = s_.substr(i, ultimo - i);
        if (secreto && !nome) Guardar(palavra);
        if (nome) nome->assign(palavra);
        i = fim;
        fimValor = ultimo;
        return true;
    }

    bool Objeto(size_t& i, int nivel, bool secreto) {
        if (nivel >= jsonlexico::kMaxAninhamento) return false;
        ++i;
        for (;;) {
            if (!Brancos(i) || i >= s_.size() || s_[i] == '\0') return false;
            if (s_[i] == '}') {
                ++i;
                return true;
            }
            const size_t inicioNome = i;
            std::string nome;
            size_t fimNome = i;
            if (!Valor(i, fimNome, nivel, secreto, &nome)) return false;
            const bool membroSecreto = !secreto && IsNomeSecreto(nome);
            if (membroSecreto) nomes.push_back({inicioNome, fimNome});
            // Past a secret name, a member the reader does not finish is
            // masked from `desde` to the end.
            auto falhar = [&](size_t desde) {
                if (membroSecreto) mascaras.push_back({desde, s_.size()});
                return false;
            };
            size_t k = i;
            if (!Brancos(k)) return falhar(i);
            if (Em(k, '=')) {
                ++k;
                if (Em(k, '>')) ++k;
            } else if (Em(k, ':')) {
                ++k;
            } else {
                return falhar(k);
            }
            i = k;
            if (!Brancos(i)) return falhar(k);
            const size_t inicioValor = i;
            size_t fimValor = i;
            if (!Valor(i, fimValor, nivel, secreto || membroSecreto, nullptr)) return falhar(inicioValor);
            const size_t aposValor = i;
            if (!Brancos(i)) return falhar(inicioValor);
            // A comment right after a secret value may hold the rest of it
            // (a word ends at "#" or "/"): it goes with the value.
            auto comentario = [](char c) { return c == '\0' || static_cast<unsigned char>(c) > ' '; };
            if (membroSecreto && std::any_of(s_.begin() + aposValor, s_.begin() + i, comentario)) fimValor = i;
            const Depois depois = Seguir(i, '}');
            if (depois == Depois::Inacabado) return falhar(inicioValor);
            if (membroSecreto) mascaras.push_back({inicioValor, fimValor});
            if (depois != Depois::Segue) return depois == Depois::Fechou;
        }
    }

    bool Lista(size_t& i, int nivel, bool secreto) {
        if (nivel >= jsonlexico::kMaxAninhamento) return false;
        ++i;
        if (!Brancos(i)) return false;
        if (Em(i, ']')) {
            ++i;
            return true;
        }
        for (;;) {
            if (!Brancos(i)) return false;
            size_t fimValor = i;
            if (!Em(i, ',') && !Valor(i, fimValor, nivel, secreto, nullptr)) return false;
            if (!Brancos(i)) return false;
            const Depois depois = Seguir(i, ']');
            if (depois != Depois::Segue) return depois == Depois::Fechou;
        }
    }

    std::string_view s_;
};

struct Analise {
    std::vector<Trecho> mascaras;
    bool inteiro = false;  // the whole text becomes "***"
    bool segredo = false;  // a secret name or word anywhere
};

// The text with its masks written in.
template <typename Destino>
void EscreverMascarado(std::string_view s, const std::vector<Trecho>& mascaras, Destino&& escrever) {
    static const std::string kMascara = std::string("\"") + kValorMascarado + "\"";
    size_t copiado = 0;
    for (const Trecho& m : mascaras) {
        if (m.fim <= m.inicio) continue;
        escrever(s.substr(copiado, m.inicio - copiado));
        escrever(kMascara);
        copiado = m.fim;
    }
    escrever(s.substr(copiado));
}

// A part of a secret value that might run into a written "***" is looked
// for in the text written out with its masks, up to this size; a longer
// text with such a part is masked whole.
constexpr size_t kMaiorEscritoParaProcurar = 1u << 20;

// Whether the text outside the masks (and, for the words, outside the names
// of the masked members) shows a secret word or a part of a secret value.
bool RestoMostraSegredo(std::string_view s, const Leitura& leitura) {
    std::vector<Trecho> fora = leitura.mascaras;
    fora.insert(fora.end(), leitura.nomes.begin(), leitura.nomes.end());
    std::sort(fora.begin(), fora.end(), [](const Trecho& a, const Trecho& b) { return a.inicio < b.inicio; });
    size_t pos = 0;
    for (const Trecho& t : fora) {
        if (t.inicio > pos && TemPalavraSecreta(s.substr(pos, t.inicio - pos))) return true;
        pos = std::max(pos, t.fim);
    }
    if (pos < s.size() && TemPalavraSecreta(s.substr(pos))) return true;

    // A part without quotes or stars shows, if at all, between two masks
    // (names included); one with them may run into a "***".
    const bool juntas = std::any_of(leitura.procurados.begin(), leitura.procurados.end(),
                                    [](const std::string& p) { return p.find_first_of("\"*") != std::string::npos; });
    auto mostra = [&leitura](std::string_view t) {
        for (const std::string& p : leitura.procurados)
            if (memmem(t.data(), t.size(), p.data(), p.size()) != nullptr) return true;
        return false;
    };
    if (juntas) {
        if (s.size() > kMaiorEscritoParaProcurar) return true;
        std::string escrito;
        EscreverMascarado(s, leitura.mascaras, [&escrito](std::string_view parte) { escrito += parte; });
        return mostra(escrito);
    }
    bool achou = false;
    EscreverMascarado(s, leitura.mascaras, [&](std::string_view parte) { achou = achou || mostra(parte); });
    return achou;
}

Analise Analisar(std::string_view json) {
    Analise analise;
    // Every name the reader reads is in the text with its words: without a
    // secret word anywhere, nothing is masked.
    if (!TemPalavraSecreta(json)) return analise;
    Leitura leitura(json);
    leitura.Ler();
    analise.inteiro = leitura.demais || RestoMostraSegredo(json, leitura);
    analise.segredo = analise.inteiro || !leitura.nomes.empty();
    analise.mascaras = std::move(leitura.mascaras);
    return analise;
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
    const Analise analise = Analisar(json);
    if (analise.inteiro)
        saida.Append(kValorMascarado);
    else
        EscreverMascarado(json, analise.mascaras, [&saida](std::string_view parte) { saida.Append(parte); });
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

bool ContemNomeSecreto(std::string_view json) { return Analisar(json).segredo; }
