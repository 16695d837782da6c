#pragma once
// Shared by the list builders only: the statements they carry, by position,
// and the routine that lays a run of positions out in a list.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace script_lists {

struct TextoScript {
    int posicao;             // position in its own list ('S', 'P' or 'C' numbering)
    std::string_view texto;  // passed to the database exactly as stored
};

// Appends positions [primeira, primeira + quantidade) of list `codigo`: the
// carried statement where `textos` has one, the list's placeholder elsewhere.
void AcrescentaScripts(std::vector<std::string>& lista, char codigo, int primeira, int quantidade,
                       std::span<const TextoScript> textos);

}  // namespace script_lists
