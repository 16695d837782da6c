/*
 * Carries out one of two jobs: a switch on the command line registers or removes the unit and
 * ends, otherwise the process hosts the worker until the service manager stops it.
 * ExecutarModoServico replaces the dialogs before anything else, so what RegistrarServico shows
 * from here lands in the log. RegistrarServico uses whatever manager and dialogs it finds, which
 * lets another caller run it with a window.
 */
#include "service/ucModoServico.h"

#include <cstdio>
#include <memory>

#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/ServiceHost.h"
#include "platform/ServiceManager.h"
#include "platform/ServiceSwitches.h"
#include "service/ucServicoSemParar.h"

namespace {

std::vector<std::string> Argumentos() {
    std::vector<std::string> args;
    // Element 0 is the executable's path, so the switches begin at 1 and the last index is
    // included.
    for (int i = 1; i <= ParamCount(); ++i) args.push_back(ParamStr(i));
    return args;
}

// Only install picks the action: with both switches given, the unit is installed.
int Registrar(const plat::ServiceSwitches& chaves) {
    plat::SystemdServiceManager gerenciador(PastaUnidadesSystemd(), ComandoSystemctl());
    return RegistrarServico(gerenciador, chaves.install, plat::ExecutablePath(), chaves.silent);
}

}  // namespace

int RegistrarServico(plat::ServiceManager& gerenciador, bool pbInstalar, const std::string& psExecutavel,
                     bool pbSilencioso) {
    const std::string titulo = "Pumptagio";
    try {
        if (pbInstalar) {
            plat::UnitSettings unidade;
            unidade.executable = psExecutavel;
            gerenciador.Install(unidade);
            GravarLog("Servico ServicoSemParar instalado", true);
            if (!pbSilencioso)
                plat::CurrentDialogs()->ShowMessage("Serviço instalado com sucesso", titulo,
                                                    plat::DialogIcon::Information);
        } else {
            gerenciador.Remove("ServicoSemParar");
            GravarLog("Servico ServicoSemParar removido", true);
            if (!pbSilencioso)
                plat::CurrentDialogs()->ShowMessage("Serviço removido com sucesso", titulo,
                                                    plat::DialogIcon::Information);
        }
        return 0;
    } catch (const std::exception& e) {
        // The log and stderr get the error even in a silent run; only the dialog depends on
        // pbSilencioso.
        GravarLogErro(plat::ClassAndMessage(e));
        std::fprintf(stderr, "Pumptagio: %s\n", e.what());
        if (!pbSilencioso) plat::CurrentDialogs()->ShowMessage(e.what(), titulo, plat::DialogIcon::Error);
        return 1;
    }
}

int ExecutarModoServico() {
    // An unattended service answers no message box: the text goes to the log.
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([](const std::string& t) { GravarLog(t, true); }));
    const plat::ServiceSwitches chaves = plat::ParseServiceSwitches(Argumentos());
    if (chaves.install || chaves.uninstall) return Registrar(chaves);

    // Tested after the switches, because registering needs no service manager around the process
    // and serving does.
    if (!plat::ServiceHost::UnderServiceManager()) {
        GravarLog("Servico: nenhum controlador de servico encontrado (NOTIFY_SOCKET ausente)", true);
        std::fprintf(stderr, "Pumptagio: no service manager (run it under systemd, or use CONFIG or --version)\n");
        return plat::ServiceHost::kNoServiceManager;
    }
    // Declared before the host, whose callbacks refer to it, so it is destroyed last; its
    // destructor stops a worker still running.
    TServicoSemParar servico;
    plat::ServiceHost host;
    const int codigo =
        host.Run([&] { return servico.ServiceStart(); }, [&] { return servico.ServiceStop(); }, plat::GetMainThread());
    return codigo;
}
