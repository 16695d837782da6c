/*
 * Shows messages and prompts through the current dialog service. The notice, error and system
 * boxes skip blank text and go through one helper that adds the caption. The confirmation calls
 * the service itself because it needs the button pressed, and the input box takes its title from
 * the caller.
 */
#include "framework/ucGlobal.h"
#include "platform/Dialogs.h"
#include "platform/TextCodec.h"

namespace {

namespace F = plat::MessageBoxFlags;

std::string Titulo() {
    const TAplicacao* app = Aplicacao();
    return app ? app->AppDef.ProductName : std::string();
}

void Mostrar(const std::string& psMensagem, uint32_t flags) {
    plat::CurrentDialogs()->MessageBox(psMensagem, Titulo(), flags);
}

}  // namespace

void TMensagens::MensagemAviso(const std::string& psMensagem) {
    if (plat::Trim(psMensagem).empty()) return;
    Mostrar(psMensagem, F::TopMost | F::IconInformation);
}

void TMensagens::MensagemErro(const std::string& psMensagem) {
    // The same box as a notice (information icon, not the error icon), as
    // errors have always been shown to the station's operators.
    if (plat::Trim(psMensagem).empty()) return;
    Mostrar(psMensagem, F::TopMost | F::IconInformation);
}

void TMensagens::MensagemSistema(const std::string& psMensagem) {
    if (plat::Trim(psMensagem).empty()) return;
    Mostrar(psMensagem, F::TopMost);
}

bool TMensagens::MensagemConfirmacao(const std::string& psMensagem, bool pbSimComoPadrao) {
    // DefaultButton2 preselects No, the second button, so an Enter pressed by reflex does not
    // confirm.
    const uint32_t flags = F::TopMost | F::IconQuestion | F::YesNo | (pbSimComoPadrao ? 0 : F::DefaultButton2);
    return plat::CurrentDialogs()->MessageBox(psMensagem, Titulo(), flags) == plat::DialogResult::Yes;
}

std::string TMensagens::MensagemDigitar(const std::string& psTitulo, const std::string& psSubTitulo,
                                        const std::string& psConteudo) {
    // Only a cancelled box falls back to psConteudo: OK on an emptied field gives the empty text.
    return plat::CurrentDialogs()->InputBox(psTitulo, psSubTitulo, psConteudo).value_or(psConteudo);
}
