#pragma once
// The three statement lists that bring the station database up to date.
// A statement's identity is its list and its position: the runners record
// progress by position only, so entries are only ever appended at the end and
// a statement that must not run keeps its place as a text that fails.
#include <string>
#include <vector>

// Clears the list and fills it with the 297 statements of the services list.
void AtualizaScriptServicos(std::vector<std::string>& lista);

// Clears the list and fills it with PDV-list entries 0-472.
void AtualizaScriptPdv(std::vector<std::string>& lista);

// Appends PDV-list entries 473-1755.
void AdicionaScriptsPdv(std::vector<std::string>& lista);

// Appends the 242 statements of the recent list, keeping what the list already
// holds; recent entry k is PDV-list entry 1756 + k. Touches no database.
void AdicionaScriptsRecentes(std::vector<std::string>& lista);
