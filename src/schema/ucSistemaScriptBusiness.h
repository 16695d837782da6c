#pragma once
// The numbered-script runner: brings the station database up to date from an
// ordered list of statements, where a statement's position is its script
// number, and records what it ran in sistema_script (one row per number) and
// sistema_script_historico (one row per execution). A run starts above the
// highest registered number, so a number once registered, executed or
// failed, is not run again by a normal run.
//
// A run never sends nor registers an entry that only keeps its place (the
// placeholder text the lists give for that position), nor anything after the
// first one: the registry is shared with the point-of-sale program, and a
// number registered here would keep the real statement from ever running.
//
// Every statement runs alone, in auto-commit, never inside a transaction
// (some, like CREATE INDEX CONCURRENTLY, cannot), so a run that stops
// half-way keeps what it applied.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PgConnection.h"
#include "platform/PgQuery.h"

class TSistemaScriptBusiness {
public:
    // One whole run over the list, or over the recent list when none is
    // given. Never throws; a failure that ends the run before any script is
    // logged once.
    static void AtualizaEstruturaBanco(plat::PgConnection& pconexao, std::vector<std::string>* pvLista = nullptr);

    // Keeps both; the list stays the caller's (an empty one of its own when
    // none is given).
    TSistemaScriptBusiness(plat::PgConnection& pConexao, std::vector<std::string>* pvLista);
    TSistemaScriptBusiness(const TSistemaScriptBusiness&) = delete;
    TSistemaScriptBusiness& operator=(const TSistemaScriptBusiness&) = delete;

    // Runs one single statement and returns the rows affected; an empty or
    // comment-only text is an error. Errors reach the caller.
    int64_t ExecutarComando(const std::string& psSql);
    // Opens a query on qryConsulta, which stays open for the caller to read;
    // returns its record count. Errors reach the caller.
    int ExecutarConsulta(const std::string& psSql);

    // Creates the registry tables and the origin flag when missing; returns
    // the number the run starts with (0 on an empty registry, else one above
    // the highest registered number).
    int PrepararTabelasScript();
    // Executes and registers one script: a new row (insert form), or every
    // row of that number rewritten (pbAtualizar), plus a history row. True
    // when the statement ran without error.
    bool ExecutarScript(int piNumero, const std::string& psScript, bool pbAtualizar);
    void ExecutarAtualizacao();
    // Developer mode: replaces the list by the lines of TESTE_SCRIPT.txt
    // beside the executable.
    void CarregarScriptTeste();
    // Repair pass of the point-of-sale program: re-runs registered scripts
    // whose stored text differs from the list, up to the first placeholder.
    void VerificaInconsistencias();

    const std::vector<std::string>& Lista() const { return *vLista; }

    // Number of the first entry that is its position's placeholder, or the
    // list's count when there is none.
    int PosicaoParada() const;

private:
    // A text as an SQL literal, escaped by libpq for this connection.
    std::string Literal(const std::string& psTexto);

    std::vector<std::string> FListaPropria;
    std::vector<std::string>* vLista;
    plat::PgConnection& FConexao;
    plat::PgQuery qryConsulta;
};

// Whether a column exists in a table of any schema (names compared in lower
// case); false on any error.
bool ColunaExiste(plat::PgConnection& pConexao, const std::string& psTabela, const std::string& psColuna);

// Adds sistema_script.scr_bl_origem_pdv when missing and marks the rows
// already there as written by this runner, unless another program
// (VorantelPay) or no one is named as their application. Never throws.
void AtualizarColunaOrigemPdv(plat::PgConnection& pConexao);
