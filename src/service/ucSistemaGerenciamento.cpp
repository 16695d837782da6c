#include "service/ucSistemaGerenciamento.h"

#include "framework/ucFastLogger.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"

void TSistemaGerenciamento::InicializarSistema() {
    bool rapido = !ExisteParametro("LOGANTIGO");
    // The direct writer only when both the switch and Pdv.ini ask for it.
    if (!rapido) rapido = LerIniPdv("CONFIGURAÇÃO", "LOGANTIGO", "") != "SIM";
    LogRapido = rapido;
    if (rapido) {
        InitFastLogger();
        GravarLog("SistemaGerenciamento - LOGRAPIDO = SIM", true);
    } else {
        GravarLog("SistemaGerenciamento - LOGRAPIDO = NAO", true);
    }
    if (!Aplicacao() || Aplicacao()->AppDef.FileVersion.empty()) InicializacaoVariaveis();
}
