#pragma once
// Which entries of the statement lists carry a real statement and which only
// keep their position. These lists run unattended on a database that other
// station programs share, so a statement we could not take over verbatim is
// written by us only when it adds a fully known object we rely on; every other
// position holds a text that the database rejects as a syntax error.
#include <string>

enum class ScriptKind {
    Quoted,      // the statement text as the station database's programs have it
    Written,     // a statement of ours adding an object whose whole definition we know
    Placeholder  // no statement: a text that fails without touching anything
};

// Lists: 'S' services, 'P' PDV (positions 1756 on are the recent list), 'C' recent.
constexpr int kScriptsServicos = 297;
constexpr int kScriptsPdvIniciais = 473;
constexpr int kScriptsPdvAdicionais = 1283;
constexpr int kScriptsRecentes = 242;
constexpr int kPrimeiroRecentePdv = kScriptsPdvIniciais + kScriptsPdvAdicionais;  // 1756
constexpr int kScriptsPdv = kPrimeiroRecentePdv + kScriptsRecentes;               // 1998

// Number of entries of a list; throws std::out_of_range for an unknown list.
int ScriptListSize(char lista);

// Kind of the entry at a position; throws std::out_of_range for an unknown
// list or a position outside it.
ScriptKind ScriptListKind(char lista, int posicao);

// The text kept at a placeholder position. It names the position so that the
// runners' failure log line says which statement is missing. PDV positions from
// 1756 on give the recent list's text, since both lists hold the same entries.
std::string ScriptListPlaceholder(char lista, int posicao);
