#include "platform/Dialogs.h"

#include <cstdio>
#include <mutex>

namespace plat {

namespace {

std::mutex& Mutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Dialogs>& Current() {
    static std::shared_ptr<Dialogs> current = std::make_shared<LoggingDialogs>();
    return current;
}

const char* IconName(DialogIcon icon) {
    switch (icon) {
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

}  // namespace

LoggingDialogs::LoggingDialogs(Sink sink) : sink_(std::move(sink)) {
    if (!sink_)
        sink_ = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        };
}

void LoggingDialogs::ShowMessage(const std::string& text, const std::string& caption, DialogIcon icon) {
    sink_(std::string("Mensagem [") + IconName(icon) + "] " + caption + ": " + text);
}

bool LoggingDialogs::Ask(const std::string& text, const std::string& caption, bool defaultAnswer) {
    sink_("Pergunta " + caption + ": " + text + " -> " + (defaultAnswer ? "Sim" : "Nao") + " (resposta padrao)");
    return defaultAnswer;
}

std::shared_ptr<Dialogs> CurrentDialogs() {
    std::lock_guard lock(Mutex());
    return Current();
}

void SetDialogs(std::shared_ptr<Dialogs> dialogs) {
    std::lock_guard lock(Mutex());
    Current() = dialogs ? std::move(dialogs) : std::make_shared<LoggingDialogs>();
}

}  // namespace plat
