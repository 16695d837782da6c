#include "service/ucModoConfiguracao.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "domain/ucRegistroEntidades.h"
#include "framework/ucConfiguracao.h"
#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsDB.h"
#include "gui/QtDialogs.h"
#include "gui/QtMainThread.h"
#include "gui/ucEncerramento.h"
#include "gui/uform_config_conexao.h"
#include "gui/uform_configuracao_sem_parar.h"
#include "gui/uform_exibe_erros.h"
#include "platform/Dialogs.h"
#include "platform/ServiceManager.h"

namespace {

[[noreturn]] void Terminar(int codigo) {
    FreeFastLogger();  // the log flushed; no other shut-down runs
    std::fflush(nullptr);
    _exit(codigo);
}

bool Definida(const char* nome) {
    const char* v = std::getenv(nome);
    return v && *v;
}

// Qt's fatal messages (a display it cannot open) end the mode with status 2,
// without the abort and core dump Qt would cause.
void MensagensQt(QtMsgType tipo, const QMessageLogContext&, const QString& mensagem) {
    const std::string texto = mensagem.toStdString();
    std::fprintf(stderr, "%s\n", texto.c_str());
    if (tipo == QtFatalMsg) {
        GravarLog("CONFIG: " + texto, true);
        Terminar(2);
    }
}

// A box's text in the log: one time-stamped line per line of text.
void GravarLinhas(const std::string& texto) {
    size_t inicio = 0;
    for (;;) {
        const size_t fim = texto.find('\n', inicio);
        std::string linha = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        GravarLog(linha, true);
        if (fim == std::string::npos) return;
        inicio = fim + 1;
    }
}

// Images for the windows; they do not depend on them.
class TdmImagens : public QObject {};

}  // namespace

void ExecutarModoConfiguracao(int argc, char** argv) {
    if (!Definida("QT_QPA_PLATFORM") && !Definida("DISPLAY") && !Definida("WAYLAND_DISPLAY")) {
        const char* texto = "Pumptagio: CONFIG needs a graphical display (DISPLAY or WAYLAND_DISPLAY)";
        std::fprintf(stderr, "%s\n", texto);
        GravarLog(texto, true);
        Terminar(2);
    }
    // main() blocks them for the service's own handling; a window wants the default.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &sinais, nullptr);

    qInstallMessageHandler(MensagensQt);
    QApplication app(argc, argv);
    // The request may come before the loop runs (the show's checks) or inside
    // a box's loop: the handler that asked goes on, and the process ends at
    // the loop's next turn with the first code asked for. A worker waiting
    // for the GUI thread is never woken.
    gui::SetPedidoEncerrar([](int codigo) {
        static std::atomic<bool> pedido{false};
        if (pedido.exchange(true)) return;
        QMetaObject::invokeMethod(
            qApp, [codigo] { Terminar(codigo); }, Qt::QueuedConnection);
    });
    plat::SetMainThread(std::make_shared<gui::QtMainThread>());
    if (gui::PlataformaSemTela())
        // Nobody can answer a box there: its text goes to the log.
        plat::SetDialogs(std::make_shared<plat::LoggingDialogs>(GravarLinhas));
    else
        plat::SetDialogs(std::make_shared<gui::QtDialogs>());
    UtilsDB::SetAbrirConfigurador([](const std::string& arquivo) {
        gui::RunOnGuiThread([&] {
            Tform_configura_conexao janela(arquivo, false);
            janela.exec();
        });
    });
    // Reported from the log writer's thread: a box that does not hold the window.
    SetRotationFailureReporter([](const std::string& texto) {
        QMetaObject::invokeMethod(
            qApp,
            [texto] {
                if (gui::PlataformaSemTela()) {
                    GravarLinhas(texto);
                    return;
                }
                auto* caixa = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pumptagio"),
                                              QString::fromStdString(texto).replace("\r\n", "\n"));
                caixa->setAttribute(Qt::WA_DeleteOnClose);  // freed by its own close
                caixa->setModal(false);
                caixa->show();
            },
            Qt::QueuedConnection);
    });
    RegistrarEntidades();

    TdmImagens dmImagens;
    auto gerenciador = std::make_shared<plat::SystemdServiceManager>(PastaUnidadesSystemd(), ComandoSystemctl());
    Tform_configuracao_sem_parar janela(gerenciador);
    Tform_exibe_erro formExibeErro(&janela);  // kept hidden for the life of the process
    janela.setWindowModality(Qt::ApplicationModal);
    janela.show();
    Terminar(app.exec());
}
