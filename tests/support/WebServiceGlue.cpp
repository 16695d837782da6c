/*
 * Switches the service's web glue to a simulated server and back through one environment variable
 * and a reset of the glue's state, and sets up the application globals afresh.
 */
#include "support/WebServiceGlue.h"

#include <cstdlib>

#include "framework/ucGlobal.h"
#include "platform/Clock.h"
#include "service/ujsonUtils.h"

namespace testsupport {

void UseWebServiceSim(const wssim::WebServiceSim& sim) {
    setenv("PUMPTAGIO_URL_SERVICO_REMOTO", sim.BaseUrl().c_str(), 1);
    ResetJsonUtilsForTesting();
}

void StopUsingWebServiceSim() {
    plat::SetSleeper(nullptr);
    ResetJsonUtilsForTesting();
    // The variable is removed, so a value it had before UseWebServiceSim does not come back.
    unsetenv("PUMPTAGIO_URL_SERVICO_REMOTO");
}

void ResetApplication() {
    ResetAplicacaoForTesting();
    InicializacaoVariaveis();
    Aplicacao()->AppDef.InternalName = "Pumptagio";
}

}  // namespace testsupport
