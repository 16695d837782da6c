/*
 * Asks the service manager for the unit's restart settings, installs the drop-in only when they
 * are incomplete, then asks again, so true rests on what the manager reports and not on the write.
 * An exception and a still incomplete answer end in the same dialog and false.
 */
#include "framework/ucServicoRecuperacao.h"

#include <exception>

#include "framework/ucLog.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/ServiceManager.h"

bool ConfigurarRecuperacaoServico(plat::ServiceManager* pManager, const std::string& psServico,
                                  std::shared_ptr<plat::Dialogs> pDialogs) {
    if (!pManager) return false;
    try {
        if (pManager->QueryRestart(psServico).Complete()) return true;
        pManager->InstallRestartDropIn(psServico);
        if (pManager->QueryRestart(psServico).Complete()) return true;
        GravarLog("ConfigurarRecuperacaoServico: configuracao de reinicio nao aplicada pelo systemd", true);
    } catch (const std::exception& e) {
        GravarLog("ConfigurarRecuperacaoServico: " + plat::ClassAndMessage(e), true);
    }
    // Resolved only on this failure path; the dialogs are not touched when the settings are in
    // place.
    if (!pDialogs) pDialogs = plat::CurrentDialogs();
    // The application's title is its executable's name.
    pDialogs->ShowMessage(kMensagemFalhaRecuperacao, GetNomeExecutavel(), plat::DialogIcon::Error);
    return false;
}
