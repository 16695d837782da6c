#include "framework/ucSegredos.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/TextCodec.h"

namespace {

constexpr const char* kPalavrasSecretas[] = {"senha", "password", "passwd", "pwd", "token", "secret", "segredo", "pin"};

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Index just past a quoted literal starting at i (doubled quotes stay inside).
size_t FimLiteral(const std::string& s, size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] != '\'') continue;
        if (i + 1 < s.size() && s[i + 1] == '\'') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

size_t PularEspacos(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// End of one value: a literal, or text up to a top-level ',' or ')' or blank.
size_t FimValor(const std::string& s, size_t i, bool emLista) {
    if (i < s.size() && s[i] == '\'') return FimLiteral(s, i);
    int nivel = 0;
    size_t j = i;
    for (; j < s.size(); ++j) {
        char c = s[j];
        if (c == '\'') {
            j = FimLiteral(s, j) - 1;
            continue;
        }
        if (c == '(')
            ++nivel;
        else if (c == ')' && nivel == 0)
            break;
        else if (c == ')')
            --nivel;
        else if (c == ',' && nivel == 0)
            break;
        else if (!emLista && nivel == 0 && std::isspace(static_cast<unsigned char>(c)))
            break;
    }
    while (j > i && std::isspace(static_cast<unsigned char>(s[j - 1]))) --j;
    return j;
}

// Splits "a, b ,c" at top-level commas into [start, end) ranges of s.
std::vector<std::pair<size_t, size_t>> ItensLista(const std::string& s, size_t inicio, size_t fim) {
    std::vector<std::pair<size_t, size_t>> itens;
    size_t i = inicio;
    while (i < fim) {
        i = PularEspacos(s, i);
        size_t j = FimValor(s, i, true);
        if (j > fim) j = fim;
        itens.emplace_back(i, j);
        i = j;
        while (i < fim && s[i] != ',') ++i;
        ++i;
    }
    return itens;
}

// Index of the ')' closing the '(' at i.
size_t FechaParenteses(const std::string& s, size_t i) {
    int nivel = 0;
    for (; i < s.size(); ++i) {
        if (s[i] == '\'') {
            i = FimLiteral(s, i) - 1;
        } else if (s[i] == '(') {
            ++nivel;
        } else if (s[i] == ')' && --nivel == 0) {
            return i;
        }
    }
    return std::string::npos;
}

constexpr std::array<bool, 256> MontarPrimeiraLetra() {
    std::array<bool, 256> t{};
    for (const char* p : kPalavrasSecretas) t[static_cast<unsigned char>(p[0])] = true;
    return t;
}
// The first letters of the secret words.
constexpr std::array<bool, 256> kPrimeiraLetra = MontarPrimeiraLetra();

// One pass over the text, ignoring ASCII letter case: does any of the secret
// words occur anywhere in it?
bool ContemPalavraSecreta(const std::string& s) {
    auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = minuscula(s[i]);
        if (!kPrimeiraLetra[static_cast<unsigned char>(c)]) continue;
        for (const char* palavra : kPalavrasSecretas) {
            if (palavra[0] != c) continue;
            size_t k = 1;
            while (palavra[k] != 0 && i + k < s.size() && minuscula(s[i + k]) == palavra[k]) ++k;
            if (palavra[k] == 0) return true;
        }
    }
    return false;
}

}  // namespace

void PalavrasSecretas::FecharPalavra() {
    if (tamanho_ > 0 && tamanho_ <= kMaior) {
        for (const char* palavra : kPalavrasSecretas) {
            size_t k = 0;
            while (k < tamanho_ && palavra[k] == palavra_[k]) ++k;
            if (k == tamanho_ && palavra[k] == 0) achou_ = true;
        }
    }
    tamanho_ = 0;
}

void PalavrasSecretas::Ler(unsigned char c) {
    const bool minuscula = c >= 'a' && c <= 'z';
    const bool maiuscula = c >= 'A' && c <= 'Z';
    if (!minuscula && !maiuscula && !(c >= '0' && c <= '9')) {
        FecharPalavra();
        minuscula_ = false;
        return;
    }
    if (maiuscula && minuscula_) FecharPalavra();
    if (tamanho_ < kMaior) palavra_[tamanho_] = static_cast<char>(maiuscula ? c - 'A' + 'a' : c);
    if (tamanho_ <= kMaior) ++tamanho_;
    minuscula_ = minuscula;
}

bool PalavrasSecretas::Achou() {
    FecharPalavra();
    return achou_;
}

bool IsNomeSecreto(std::string_view nome) {
    // Only the last part of a qualified name counts; read in place, so a
    // long name costs no copy.
    const size_t ponto = nome.rfind('.');
    PalavrasSecretas palavras;
    for (size_t i = ponto == std::string_view::npos ? 0 : ponto + 1; i < nome.size(); ++i)
        palavras.Ler(static_cast<unsigned char>(nome[i]));
    return palavras.Achou();
}

std::string MascararSql(const std::string& sql) {
    // A secret name holds one of the words: without any, nothing is masked.
    if (!ContemPalavraSecreta(sql)) return sql;
    // Ranges of values to replace, found first, replaced from the end.
    std::vector<std::pair<size_t, size_t>> trocas;
    const std::string upper = plat::UpperCase(sql);

    // INSERT INTO t ( names ) VALUES ( values )
    size_t ins = upper.find("INSERT INTO");
    if (ins != std::string::npos) {
        size_t abre = sql.find('(', ins);
        size_t fecha = abre == std::string::npos ? abre : FechaParenteses(sql, abre);
        size_t values = fecha == std::string::npos ? fecha : upper.find("VALUES", fecha);
        size_t abre2 = values == std::string::npos ? values : sql.find('(', values);
        size_t fecha2 = abre2 == std::string::npos ? abre2 : FechaParenteses(sql, abre2);
        if (fecha2 != std::string::npos) {
            auto nomes = ItensLista(sql, abre + 1, fecha);
            auto valores = ItensLista(sql, abre2 + 1, fecha2);
            for (size_t k = 0; k < nomes.size() && k < valores.size(); ++k)
                if (IsNomeSecreto(sql.substr(nomes[k].first, nomes[k].second - nomes[k].first)))
                    trocas.push_back(valores[k]);
        }
    }

    // name = value, outside literals
    for (size_t i = 0; i < sql.size();) {
        if (sql[i] == '\'') {
            i = FimLiteral(sql, i);
            continue;
        }
        if (!IsIdentChar(sql[i]) || (i > 0 && IsIdentChar(sql[i - 1]))) {
            ++i;
            continue;
        }
        size_t fimNome = i;
        while (fimNome < sql.size() && IsIdentChar(sql[fimNome])) ++fimNome;
        size_t j = PularEspacos(sql, fimNome);
        if (j < sql.size() && sql[j] == '=' && IsNomeSecreto(sql.substr(i, fimNome - i))) {
            size_t v = PularEspacos(sql, j + 1);
            size_t fimV = FimValor(sql, v, false);
            if (fimV > v) trocas.emplace_back(v, fimV);
        }
        i = fimNome;
    }

    std::sort(trocas.begin(), trocas.end());
    std::string out;
    size_t pos = 0;
    for (const auto& [a, b] : trocas) {
        if (a < pos) continue;
        out += sql.substr(pos, a - pos) + kValorMascarado;
        pos = b;
    }
    return out + sql.substr(pos);
}
