#pragma once
// Recording a fueling the terminal approved: its pre-paid payment and its
// status 0, in one transaction on the worker's connection. What happens on a
// failure depends on its cause: an error of the fueling's own data would meet
// the same row after every restart, so it leaves the fueling pending and the
// pass goes on; a failure of the connection or the server asks for a restart.
#include <exception>
#include <string>

#include "platform/PgConnection.h"
#include "service/ucSemParar.h"

class TAbastecimentoPrePagoDao;

enum class TResultadoGravacao {
    Gravado,       // committed ("Commit OK")
    NaoPendente,   // paid meanwhile: nothing written
    NaoGravado,    // the insert wrote no row: rolled back, the fueling stays pending
    ErroDosDados,  // the fueling's data was refused: rolled back, it stays pending
    Reiniciar,     // connection or server failure: rolled back where possible; restart
};

// SQLSTATE class 22 (data exception) or 23 (integrity constraint violation)
// on a live connection, or a value of ours that does not convert.
bool ErroDosDadosDoAbastecimento(const std::exception& e);

// Logs "nsuSemParar=", the insert and the update as it goes; on an error logs
// "ERRO DB -> <class>: <message>" and then rolls back. The caller restarts the
// process on Reiniciar.
TResultadoGravacao GravarPagamento(plat::PgConnection& conexao, TAbastecimentoPrePagoDao& dao,
                                   const TDadosAbastecimentoSemParar& d, const std::string& nsu);
