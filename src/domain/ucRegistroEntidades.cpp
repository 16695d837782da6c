#include "domain/ucRegistroEntidades.h"

#include "domain/ucSistemaDispositivo.h"

void RegistrarEntidades() {
    static const bool registradas = [] {
        TRegistroClasses::Registrar(&MapaDe<TSistemaDispositivo>);
        return true;
    }();
    (void)registradas;
}
