// Starting and stopping the installed service from a desktop program of the
// family; the service itself never calls these.
#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/ServiceManager.h"
#include "service/ucSistemaGerenciamento.h"

namespace {
plat::SystemdServiceManager Gerenciador() {
    return plat::SystemdServiceManager(PastaUnidadesSystemd(), ComandoSystemctl());
}
}  // namespace

void TSistemaGerenciamento::IniciarServico() {
    const std::string nome = Aplicacao() ? Aplicacao()->AppDef.ServiceName : "";
    auto gerenciador = Gerenciador();
    try {
        gerenciador.Start(nome);
        bool primeira = true;
        plat::ServiceState estado;
        // The state is read inside the condition, so after the loop estado holds the first reading
        // that was not StartPending. A service already running at the first reading logs no
        // waiting line.
        while ((estado = gerenciador.State(nome)) == plat::ServiceState::StartPending) {
            GravarLog(primeira ? "Iniciando serviço " + nome : "SERVICE_START_PENDING", true);
            primeira = false;
            plat::SystemSleeper().Sleep(std::chrono::milliseconds(1000));
        }
        // Leaving StartPending is not yet success: a service that fell back to Stopped ends the
        // loop too, so only Running sets the flag, and any other state clears it.
        servicoStartado = estado == plat::ServiceState::Running;
        GravarLog(servicoStartado ? "Serviço em execução" : "Falha ao iniciar serviço", true);
    } catch (const std::exception&) {
        GravarLog("Falha ao iniciar serviço", true);
    }
}

void TSistemaGerenciamento::PararServico() {
    const std::string nome = Aplicacao() ? Aplicacao()->AppDef.ServiceName : "";
    auto gerenciador = Gerenciador();
    try {
        gerenciador.Stop(nome);
    } catch (const std::exception&) {
        GravarLog("Falha ao parar serviço", true);
        // No wait after a failed request: servicoStartado keeps its value, since nothing shows
        // that the service stopped.
        return;
    }
    bool primeira = true;
    plat::ServiceState estado;
    while ((estado = gerenciador.State(nome)) == plat::ServiceState::StopPending) {
        GravarLog(primeira ? "Parando serviço " + nome : "SERVICE_STOP_PENDING", true);
        primeira = false;
        plat::SystemSleeper().Sleep(std::chrono::milliseconds(1000));
    }
    // The flag is cleared only on a confirmed stop; if the wait ends in another state, say
    // Running, it stays as it was.
    if (estado == plat::ServiceState::Stopped) {
        GravarLog("Serviço Parado Ok", true);
        servicoStartado = false;
    } else {
        GravarLog("Erro ao parar serviço", true);
    }
}
