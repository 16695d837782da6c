/*
 * Keeps the command line before either registration runs, so code they reach can read it.
 */
#include "service/ucInicioPrograma.h"

#include "domain/ucRegistroEntidades.h"
#include "framework/ucGlobal.h"
#include "service/ucSemParar.h"

void PrepararPrograma(int argc, const char* const* argv) {
    SetParametros(argc, argv);
    RegistrarEntidades();
    RegistrarServicoSemParar();
}
