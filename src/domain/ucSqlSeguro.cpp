/*
 * Vets lists of codes before they enter SQL text, in one left-to-right scan that stops at the
 * first character out of place, and escapes text for LIKE patterns.
 */
#include "domain/ucSqlSeguro.h"

#include "platform/Exceptions.h"

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsListaCodigos(const std::string& psLista) {
    size_t i = 0;
    const size_t n = psLista.size();
    auto pularBrancos = [&] {
        while (i < n && psLista[i] == ' ') ++i;
    };
    for (;;) {
        pularBrancos();
        if (i < n && psLista[i] == '-') ++i;
        const size_t inicio = i;
        while (i < n && Digito(psLista[i])) ++i;
        // Each item needs a digit after its optional minus: an empty list, "-", "1,", "1,,2" and
        // "- 5" are all refused here.
        if (i == inicio) return false;
        pularBrancos();
        if (i == n) return true;
        if (psLista[i] != ',') return false;
        ++i;
    }
}

const std::string& ExigirListaCodigos(const std::string& psLista) {
    if (!IsListaCodigos(psLista)) throw plat::EConvertError("Lista de codigos invalida: '" + psLista + "'");
    return psLista;
}

std::string EscaparLike(const std::string& psTexto) {
    std::string out;
    for (char c : psTexto) {
        // One pass over the input, so an added backslash is not escaped again: 50%_ becomes
        // 50\%\_.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
