/*
 * Hands the mapping functions of four entities to TRegistroClasses inside the initialiser of a
 * local static, so repeated or concurrent calls do not register them a second time.
 */
#include "domain/ucRegistroEntidades.h"

#include "domain/ucFuncionario.h"
#include "domain/ucPdv.h"
#include "domain/ucProduto.h"
#include "domain/ucSistemaDispositivo.h"

void RegistrarEntidades() {
    static const bool registradas = [] {
        TRegistroClasses::Registrar(&MapaDe<TFuncionario>);
        TRegistroClasses::Registrar(&MapaDe<TSistemaDispositivo>);
        TRegistroClasses::Registrar(&MapaDe<TPdv>);
        TRegistroClasses::Registrar(&MapaDe<TProduto>);
        return true;
    }();
    (void)registradas;
}
