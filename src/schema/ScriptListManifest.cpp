#include "schema/ScriptListManifest.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace {

// Positions not listed here are placeholders.
constexpr int kCitadasServicos[] = {0, 1, 48, 57, 129, 142, 202, 203, 211};
// Sem Parar columns, the pre-paid payment table and the automation totaliser.
constexpr int kEscritasServicos[] = {44, 60, 210, 212, 213, 214, 215, 216, 252};

constexpr int kCitadasPdv[] = {26,   47,   129,  513,  516,  520,  572,  573,  574,  629,  724,  725,
                               726,  784,  862,  863,  868,  912,  957,  984,  1050, 1051, 1052, 1053,
                               1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065,
                               1066, 1067, 1068, 1098, 1295, 1414, 1415, 1701, 1702, 1720};
// Nozzle identification columns, the mandatory-update flag, the Sem Parar
// columns again and the payment's integration code.
constexpr int kEscritasPdv[] = {313, 511, 581, 1403, 1404, 1406, 1718};

constexpr int kCitadasRecentes[] = {0, 94, 152};
// The run record's application flag.
constexpr int kEscritasRecentes[] = {1};

static_assert(std::ranges::is_sorted(kCitadasServicos) && std::ranges::is_sorted(kEscritasServicos));
static_assert(std::ranges::is_sorted(kCitadasPdv) && std::ranges::is_sorted(kEscritasPdv));
static_assert(std::ranges::is_sorted(kCitadasRecentes) && std::ranges::is_sorted(kEscritasRecentes));
static_assert(kCitadasServicos[std::size(kCitadasServicos) - 1] < kScriptsServicos);
static_assert(kEscritasServicos[std::size(kEscritasServicos) - 1] < kScriptsServicos);
static_assert(kCitadasPdv[std::size(kCitadasPdv) - 1] < kPrimeiroRecentePdv);
static_assert(kEscritasPdv[std::size(kEscritasPdv) - 1] < kPrimeiroRecentePdv);
static_assert(kCitadasRecentes[std::size(kCitadasRecentes) - 1] < kScriptsRecentes);

struct Manifesto {
    std::span<const int> citadas;
    std::span<const int> escritas;
};

// Maps a position to the list that really holds it: the PDV list's tail is the recent list.
void Normaliza(char& lista, int& posicao) {
    if (posicao < 0 || posicao >= ScriptListSize(lista)) throw std::out_of_range("posicao fora da lista de scripts");
    if (lista == 'P' && posicao >= kPrimeiroRecentePdv) {
        lista = 'C';
        posicao -= kPrimeiroRecentePdv;
    }
}

Manifesto ManifestoDe(char lista) {
    switch (lista) {
        case 'S':
            return {kCitadasServicos, kEscritasServicos};
        case 'P':
            return {kCitadasPdv, kEscritasPdv};
        case 'C':
            return {kCitadasRecentes, kEscritasRecentes};
        default:
            throw std::out_of_range("lista de scripts desconhecida");
    }
}

}  // namespace

int ScriptListSize(char lista) {
    switch (lista) {
        case 'S':
            return kScriptsServicos;
        case 'P':
            return kScriptsPdv;
        case 'C':
            return kScriptsRecentes;
        default:
            throw std::out_of_range("lista de scripts desconhecida");
    }
}

ScriptKind ScriptListKind(char lista, int posicao) {
    Normaliza(lista, posicao);
    const Manifesto m = ManifestoDe(lista);
    if (std::ranges::binary_search(m.citadas, posicao)) return ScriptKind::Quoted;
    if (std::ranges::binary_search(m.escritas, posicao)) return ScriptKind::Written;
    return ScriptKind::Placeholder;
}

std::string ScriptListPlaceholder(char lista, int posicao) {
    Normaliza(lista, posicao);
    // Not SQL at all: PostgreSQL rejects it before looking at any object.
    return "PENDENTE lista " + std::string(1, lista) + " posicao " + std::to_string(posicao);
}
