/*
 * Reads the cash register's IDQ with log lines around it and lists the session's fields by name
 * for generic code. The map has no TableName, KeyField or FieldName, so it offers no column to
 * load or save.
 */
#include "domain/ucToken.h"

#include "framework/ucLog.h"

// Although const, each call writes three log lines, so code that needs the value repeatedly does
// better to keep it in a local.
int TToken::TOK_CD_IDQ_CAIXA() const {
    GravarLog("GetTOK_CD_IDQ_CAIXA_173");
    GravarLog("Result:" + std::to_string(FTOK_CD_IDQ_CAIXA));
    GravarLog("GetTOK_CD_IDQ_CAIXA_181");
    return FTOK_CD_IDQ_CAIXA;
}

TMapaEntidade TToken::Mapeamento() {
    using T = TToken;
    // FTOK_CD_IDQ_CAIXA is not in this list, so code that walks the map does not see it;
    // SetTOK_CD_IDQ_CAIXA is what fills it.
    return TMapa<T>("TToken")
        .Prop("OperadorCodigo", &T::OperadorCodigo)
        .Prop("OperadorNome", &T::OperadorNome)
        .Prop("OperadorCpf", &T::OperadorCpf)
        .Prop("PDV_Logado", &T::PDV_Logado)
        .Prop("PDV", &T::PDV)
        .Prop("Data", &T::Data)
        .Prop("Turno", &T::Turno)
        .Prop("TOK_CD_CAIXA", &T::TOK_CD_CAIXA)
        .Prop("TOK_CD_CAIXA_FUNCIONARIO", &T::TOK_CD_CAIXA_FUNCIONARIO)
        .Prop("TOK_CD_FUNCIONARIO", &T::TOK_CD_FUNCIONARIO)
        .Prop("TOK_CD_PDV", &T::TOK_CD_PDV)
        .Prop("TOK_CD_PDV_Logado", &T::TOK_CD_PDV_Logado)
        .Prop("TOK_CD_COMPONENTE_IPP", &T::TOK_CD_COMPONENTE_IPP)
        .Prop("TOK_CD_EQUIPAMENTO_SAT", &T::TOK_CD_EQUIPAMENTO_SAT)
        .Prop("PDVNome", &T::PDVNome)
        .Prop("OperadorAutorizador", &T::OperadorAutorizador)
        .Prop("isPdvEspelho", &T::isPdvEspelho)
        .Prop("isCliCodNovo", &T::isCliCodNovo);
}
