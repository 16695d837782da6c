#include "service/ucInicioPrograma.h"

#include "domain/ucRegistroEntidades.h"
#include "framework/ucGlobal.h"

void PrepararPrograma(int argc, const char* const* argv) {
    SetParametros(argc, argv);
    RegistrarEntidades();
}
