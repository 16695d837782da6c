// A second program for the self-restart tests. "sleep": waits to be killed.
// "restart": logs, arms a finaliser that must never run, and restarts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucReiniciarProcesso.h"
#include "service/ucSistemaGerenciamento.h"

namespace {
std::string gMarker;
struct Finaliser {
    ~Finaliser() {
        if (!gMarker.empty()) std::fclose(std::fopen(gMarker.c_str(), "w"));
    }
} gFinaliser;
}  // namespace

int main(int argc, char** argv) {
    SetParametros(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep") {
        std::puts("ready");
        std::fflush(stdout);
        sleep(120);
        return 3;
    }
    if (mode == "restart") {
        gMarker = argc > 2 ? argv[2] : "";
        std::atexit([] {
            if (!gMarker.empty()) std::fclose(std::fopen((gMarker + ".atexit").c_str(), "w"));
        });
        TSistemaGerenciamento::InicializarSistema();
        for (int i = 0; i < 50; ++i) GravarLog("antes " + std::to_string(i), true);
        ReiniciarProcesso("");
    }
    return 2;
}
