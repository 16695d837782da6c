// Entry point: one executable, three modes chosen by the first argument.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/ucFastLogger.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/ServiceHost.h"
#include "service/ucInicioPrograma.h"
#include "service/ucModoConfiguracao.h"
#include "service/ucModoServico.h"
#include "service/ucModoVersao.h"
#include "service/ucSistemaGerenciamento.h"

int main(int argc, char** argv) {
    // Before any thread exists (the log writer's included): only the service
    // host's own thread may receive the stop signal.
    plat::ServiceHost::BlockStopSignals();
    plat::GetMainThread();
    plat::ExecutablePath();  // read once, before a self-update can rename the file
    PrepararPrograma(argc, argv);
    TSistemaGerenciamento::InicializarSistema();

    const std::string modo = argc > 1 ? argv[1] : "";
    if (modo == "--version") {
        int codigo = ExecutarModoVersao();
        std::fflush(nullptr);
        _exit(codigo);  // at once: no shut-down routine runs
    }
    if (modo == "CONFIG") {
#ifdef PUMPTAGIO_GUI
        ExecutarModoConfiguracao(argc, argv);
#else
        std::fprintf(stderr, "Pumptagio: the configuration window is not part of this build\n");
        FreeFastLogger();
        return 2;
#endif
    }
    const int codigo = ExecutarModoServico();
    FreeFastLogger();
    return codigo;
}
