#pragma once
// The session of the operator logged in at a point of sale, held in memory
// only: no table, no mapped property.
#include <string>

#include "framework/ucEntity.h"

class TToken : public TEntidade<TToken> {
public:
    std::string OperadorCodigo;
    std::string OperadorNome;
    std::string OperadorCpf;
    std::string PDV_Logado;
    std::string PDV;
    TDate Data;
    std::string Turno;
    int TOK_CD_CAIXA = 0;
    int TOK_CD_CAIXA_FUNCIONARIO = 0;
    int TOK_CD_FUNCIONARIO = 0;
    int TOK_CD_PDV = 0;
    int TOK_CD_PDV_Logado = 0;
    int TOK_CD_COMPONENTE_IPP = 0;
    int TOK_CD_EQUIPAMENTO_SAT = 0;
    std::string PDVNome;
    std::string OperadorAutorizador;
    bool isPdvEspelho = false;
    bool isCliCodNovo = false;

    // The cash register's IDQ. Reading it logs "GetTOK_CD_IDQ_CAIXA_173",
    // "Result:" + the value and "GetTOK_CD_IDQ_CAIXA_181"; 0 until set.
    void SetTOK_CD_IDQ_CAIXA(int Value) { FTOK_CD_IDQ_CAIXA = Value; }
    int TOK_CD_IDQ_CAIXA() const;

    static TMapaEntidade Mapeamento();

private:
    int FTOK_CD_IDQ_CAIXA = 0;
};
