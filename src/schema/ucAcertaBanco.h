#pragma once
// The counter-tracked schema runner of the configuration mode: when the
// configuration window opens, it applies the services list and the PDV list
// to the station database, each from the number of its entries that a
// counter column of EMPRESA says are applied (IDSCRIPTSERVICOS,
// IDSCRIPTPDV), then the numbered-script runner with the recent list, then
// the sequence repairs and the expiry of old pre-sales.
//
// Both lists run only while no registry row of the numbered-script runner is
// flagged (sistema_script.scr_bl_origem_pdv), i.e. on a database the service
// has not prepared yet; the PDV list also under the point-of-sale program's
// title. Statements run one by one in auto-commit; a failing one is logged
// and the run goes on.
//
// The counters are shared with the other station programs, so:
// - an entry that only keeps its position (a placeholder) is never sent and
//   a counter never moves past one: counting it would tell every program that
//   the real statement ran;
// - a counter above the list's count was written by a newer program and is
//   left as it is, its list not run;
// - a stored negative counter counts by its absolute value and is only
//   rewritten when it moves.
#include <string>
#include <vector>

#include "platform/PgConnection.h"

// The whole migration on the window's connection, which is null when none
// could be made. Every exception is logged ("ERRO->UtilsDB.AcertaBanco -
// ERRO - " + its message) and ends the call; never throws.
void AcertaBanco(plat::PgConnection* pconexao);

// The services list from IDSCRIPTSERVICOS on, the database's time zone and
// the descontinuidade_encerrante sequence repair.
void AtualizaScriptServicos(plat::PgConnection& pconexao);
// Builds PDV-list entries 0-472 and hands them on to AdicionaScriptsPdv.
void AtualizaScriptPdv(plat::PgConnection& pconexao);
// Appends PDV-list entries 473-1755 and hands the list on to ExecutaScriptsPdv.
void AdicionaScriptsPdv(plat::PgConnection& pconexao, std::vector<std::string>& lista);
// Completes the PDV list with the recent list and applies it from IDSCRIPTPDV
// on; then the numbered-script runner and AjustaSequencias.
void ExecutaScriptsPdv(plat::PgConnection& pconexao, std::vector<std::string>& lista);
// Puts three sequences back in line with their tables' highest keys and
// cancels pre-sales left open longer than EMPRESA allows; errors reach the
// caller.
void AjustaSequencias(plat::PgConnection& pconexao);
