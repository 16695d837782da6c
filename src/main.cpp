// Entry point: one executable, three modes chosen by the first argument.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Paths.h"
#include "service/ucModoVersao.h"
#include "service/ucSistemaGerenciamento.h"

int main(int argc, char** argv) {
    plat::ExecutablePath();  // read once, before a self-update can rename the file
    SetParametros(argc, argv);
    TSistemaGerenciamento::InicializarSistema();

    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo == "--version") {
        int codigo = ExecutarModoVersao();
        std::fflush(nullptr);
        _exit(codigo);  // at once: no shut-down routine runs
    }
    GravarLog("Nenhum controlador de servico encontrado", true);
    std::fprintf(stderr, "Pumptagio: service mode is not available in this build\n");
    return 1;
}
