/*
 * Lays out a run of list positions in two passes: placeholders first, then the carried statements
 * over them, so the table may have gaps.
 */
#include "schema/ScriptListTexts.h"

#include <stdexcept>

#include "schema/ScriptListManifest.h"

namespace script_lists {

void AcrescentaScripts(std::vector<std::string>& lista, char codigo, int primeira, int quantidade,
                       std::span<const TextoScript> textos) {
    const std::size_t base = lista.size();
    lista.reserve(base + static_cast<std::size_t>(quantidade));
    for (int i = 0; i < quantidade; ++i) lista.push_back(ScriptListPlaceholder(codigo, primeira + i));
    for (const TextoScript& t : textos) {
        // Thrown after the placeholders were appended, so the caller's list has already grown by
        // then.
        if (t.posicao < primeira || t.posicao >= primeira + quantidade)
            throw std::logic_error("script fora do trecho da lista");
        lista[base + static_cast<std::size_t>(t.posicao - primeira)] = std::string(t.texto);
    }
}

}  // namespace script_lists
