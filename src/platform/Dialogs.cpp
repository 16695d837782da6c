/*
 * Decodes numeric message-box flags and keeps the process-wide object that answers message and
 * input boxes. ShowMessage composes flags and hands them to the virtual MessageBox; LoggingDialogs
 * decodes them again, writes a line to its sink and answers as if the box had been dismissed.
 * CurrentDialogs and SetDialogs share one pointer under one mutex. A caller receives its own
 * shared_ptr, so an instance replaced meanwhile lives on until that caller lets go of it.
 */
#include "platform/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace plat {

namespace {

// Built on first use, so code that runs during the static initialisation of another unit still
// finds it ready.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}

// Hold Mutex() while using the reference: it leads to the shared pointer itself, not to a copy.
std::shared_ptr<Dialogs>& Current() {
    static std::shared_ptr<Dialogs> current = std::make_shared<LoggingDialogs>();
    return current;
}

const char* IconName(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::None:
            return "SEM ICONE";
        case DialogIcon::Information:
            return "INFO";
        case DialogIcon::Warning:
            return "AVISO";
        case DialogIcon::Error:
            return "ERRO";
        case DialogIcon::Question:
            return "PERGUNTA";
    }
    return "";
}

// The reverse of the icon switch in DecodeMessageBoxFlags; a new icon needs an entry in both.
uint32_t IconFlag(DialogIcon icon) {
    switch (icon) {
        case DialogIcon::None:
            return 0;
        case DialogIcon::Information:
            return MessageBoxFlags::IconInformation;
        case DialogIcon::Warning:
            return MessageBoxFlags::IconWarning;
        case DialogIcon::Error:
            return MessageBoxFlags::IconError;
        case DialogIcon::Question:
            return MessageBoxFlags::IconQuestion;
    }
    return 0;
}

}  // namespace

MessageBoxStyle DecodeMessageBoxFlags(uint32_t flags) {
    using B = DialogButton;
    MessageBoxStyle style;
    // The low four bits are one number, not separate switches: 3 is Yes, No, Cancel and not a mix
    // of sets 1 and 2. The icon bits below work the same way, 0x30 being Warning and not Error
    // with Question.
    switch (flags & 0xF) {
        case 0:
            style.buttons = {B::OK};
            break;
        case 1:
            style.buttons = {B::OK, B::Cancel};
            break;
        case 2:
            style.buttons = {B::Abort, B::Retry, B::Ignore};
            break;
        case 3:
            style.buttons = {B::Yes, B::No, B::Cancel};
            break;
        case 4:
            style.buttons = {B::Yes, B::No};
            break;
        case 5:
            style.buttons = {B::Retry, B::Cancel};
            break;
        case 6:
            style.buttons = {B::Cancel, B::TryAgain, B::Continue};
            break;
        default:
            // The button list stays empty while the icon and the other fields are still filled in,
            // so callers must look at refused first.
            style.refused = true;
            break;
    }
    switch (flags & 0xF0) {
        case 0x10:
            style.icon = DialogIcon::Error;
            break;
        case 0x20:
            style.icon = DialogIcon::Question;
            break;
        case 0x30:
            style.icon = DialogIcon::Warning;
            break;
        case 0x40:
            style.icon = DialogIcon::Information;
            break;
        default:
            style.icon = DialogIcon::None;
            break;
    }
    const size_t padrao = (flags & 0xF00) >> 8;
    // 0x100 gives index 1, the second button. With Yes and No only, 0x200 gives 2, which is not
    // below the size 2, so the first button is taken. For a refused box the index is 0 with no
    // button behind it.
    style.defaultButton = padrao < style.buttons.size() ? padrao : 0;
    style.topMost = (flags & MessageBoxFlags::TopMost) != 0;
    return style;
}

DialogResult ResultOf(DialogButton button) {
    switch (button) {
        case DialogButton::OK:
            return DialogResult::OK;
        case DialogButton::Cancel:
            return DialogResult::Cancel;
        case DialogButton::Abort:
            return DialogResult::Abort;
        case DialogButton::Retry:
            return DialogResult::Retry;
        case DialogButton::Ignore:
            return DialogResult::Ignore;
        case DialogButton::Yes:
            return DialogResult::Yes;
        case DialogButton::No:
            return DialogResult::No;
        case DialogButton::TryAgain:
        case DialogButton::Continue:
            return DialogResult::Other;
    }
    return DialogResult::Other;
}

void Dialogs::ShowMessage(const std::string& text, const std::string& caption, DialogIcon icon) {
    // Each part has its own bits, so they combine with |: a warning gives 0x40030. The result is
    // dropped because OK is the only button.
    MessageBox(text, caption, MessageBoxFlags::OK | MessageBoxFlags::TopMost | IconFlag(icon));
}

LoggingDialogs::LoggingDialogs(Sink sink) : sink_(std::move(sink)) {
    // Calling an empty std::function throws, and the methods below call sink_ without a check, so
    // an empty one is replaced here.
    if (!sink_)
        sink_ = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        };
}

DialogResult LoggingDialogs::MessageBox(const std::string& text, const std::string& caption, uint32_t flags) {
    const MessageBoxStyle style = DecodeMessageBoxFlags(flags);
    // Returns before the sink is reached, so a refused box leaves no line.
    if (style.refused) return DialogResult::Other;
    // Dismissed, as a closed window answers: the default button would be an
    // answer nobody gave.
    const bool temCancelar =
        std::find(style.buttons.begin(), style.buttons.end(), DialogButton::Cancel) != style.buttons.end();
    // Yes, No, Cancel answers Cancel; Yes, No or a lone OK answers Other and is logged as "sem
    // resposta".
    const DialogResult resposta = temCancelar ? DialogResult::Cancel : DialogResult::Other;
    sink_(std::string("Mensagem [") + IconName(style.icon) + "] " + caption + ": " + text + " -> " +
          (temCancelar ? "Cancelar" : "sem resposta"));
    return resposta;
}

std::optional<std::string> LoggingDialogs::InputBox(const std::string& caption, const std::string& prompt,
                                                    const std::string& initialText) {
    sink_("Entrada [" + caption + "] " + prompt + ": " + initialText + " -> Cancelar");
    // No value, as distinct from an empty text: initialText is logged but never passed off as an
    // answer.
    return std::nullopt;
}

std::shared_ptr<Dialogs> CurrentDialogs() {
    std::lock_guard lock(Mutex());
    // The copy is made while the lock is held; a returned reference could be read while SetDialogs
    // changes the pointer.
    return Current();
}

void SetDialogs(std::shared_ptr<Dialogs> dialogs) {
    std::lock_guard lock(Mutex());
    // Null brings back the default logger, so CurrentDialogs has an object to return. The previous
    // instance may be destroyed here under the lock, so its destructor must not call
    // CurrentDialogs or SetDialogs: the mutex is not recursive.
    Current() = dialogs ? std::move(dialogs) : std::make_shared<LoggingDialogs>();
}

}  // namespace plat
