#pragma once
// The service's recovery: the self-restart ends the process and the service
// manager must bring it back, 500 ms later, however often that happens.
// ConfigurarRecuperacaoServico makes sure the installed unit carries those
// restart settings (Restart=always, RestartSec=500ms,
// StartLimitIntervalSec=0); when it does not, it writes a drop-in that does
// and reloads. When that fails it tells the user to set them by hand.
#include <memory>
#include <string>

namespace plat {
class Dialogs;
class ServiceManager;
}  // namespace plat

inline constexpr const char* kMensagemFalhaRecuperacao =
    "Não foi possivel colocar as configurações de Recuperação.\r\nFavor fazer manualmente.";

// pManager null: nothing is done (no service manager at hand). pDialogs
// null: the process-wide dialogs. True when the settings are in place.
bool ConfigurarRecuperacaoServico(plat::ServiceManager* pManager, const std::string& psServico = "ServicoSemParar",
                                  std::shared_ptr<plat::Dialogs> pDialogs = nullptr);
