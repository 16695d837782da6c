/*
 * Walks a path from left to right, one step per loop turn, moving a pointer from the root down to
 * the value named. Bad syntax throws and a missing member or position gives null, whichever the
 * walk meets first. The result points into the caller's document; nothing is copied.
 */
#include "platform/JsonPath.h"

#include "platform/Exceptions.h"

namespace plat {

namespace {

[[noreturn]] void Invalido(const std::string& path) { throw EConvertError("Caminho JSON inválido: '" + path + "'"); }

}  // namespace

const Json* FindJsonPath(const Json& root, const std::string& path) {
    const Json* atual = &root;
    size_t i = 0;
    bool inicio = true;
    while (i < path.size()) {
        std::string nome;
        bool porNome = false;
        if (path[i] == '[') {
            ++i;
            if (i < path.size() && (path[i] == '\'' || path[i] == '"')) {
                const char aspas = path[i++];
                // The name runs to the next quote of the same kind, with no escapes, so a name
                // holding ' has to be written between double quotes.
                const size_t fim = path.find(aspas, i);
                if (fim == std::string::npos || fim + 1 >= path.size() || path[fim + 1] != ']') Invalido(path);
                nome = path.substr(i, fim - i);
                i = fim + 2;
                porNome = true;
            } else {
                size_t indice = 0;
                const size_t de = i;
                while (i < path.size() && path[i] >= '0' && path[i] <= '9') {
                    // Tested before multiplying, so the index stays at or below 1000000009 and
                    // cannot overflow even a 32-bit size_t.
                    if (indice > 100000000) Invalido(path);
                    indice = indice * 10 + static_cast<size_t>(path[i] - '0');
                    ++i;
                }
                if (i == de || i >= path.size() || path[i] != ']') Invalido(path);
                ++i;
                if (!atual->is_array() || indice >= atual->size()) return nullptr;
                atual = &(*atual)[indice];
            }
        } else {
            if (path[i] == '.') {
                // Only the first step goes without a dot: "[0].a" is read, ".a" and "[0]a" are
                // refused.
                if (inicio) Invalido(path);
                ++i;
            } else if (!inicio) {
                Invalido(path);
            }
            const size_t de = i;
            while (i < path.size() && path[i] != '.' && path[i] != '[') ++i;
            if (i == de) Invalido(path);
            nome = path.substr(de, i - de);
            porNome = true;
        }
        if (porNome) {
            if (!atual->is_object()) return nullptr;
            auto it = atual->find(nome);
            if (it == atual->end()) return nullptr;
            atual = &*it;
        }
        inicio = false;
    }
    return atual;
}

}  // namespace plat
