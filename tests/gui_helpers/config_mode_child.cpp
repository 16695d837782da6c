// The configuration mode as the executable runs it (same start-up as main()
// for "CONFIG", then ExecutarModoConfiguracao), with a driver that plays the
// technician on the offscreen window. Arguments after "CONFIG" are the steps,
// run in order on the window's thread:
//   click:<button>  waits until the button is enabled, then clicks it
//   wait:<button>   waits until the button is enabled
//   close           closes the window (the mode then ends by itself)
//   queue-click:<button>:<file>
//                   once <file> exists, queues a click on the button from
//                   another thread, as the window system queues one while a
//                   handler holds the window's thread
// Each step is logged ("config_mode_child: <step>") before it runs.
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/ucLog.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/ServiceHost.h"
#include "service/ucInicioPrograma.h"
#include "service/ucModoConfiguracao.h"
#include "service/ucSistemaGerenciamento.h"

namespace {

std::vector<std::string> g_passos;
size_t g_proximo = 0;

QWidget* Janela() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "form_configuracao_sem_parar" && w->isVisible()) return w;
    return nullptr;
}

// Posting is safe from any thread; the button lives as long as the process.
void EnfileirarCliqueQuandoExistir(QPushButton* botao, std::string arquivo) {
    std::thread([botao, arquivo = std::move(arquivo)] {
        while (::access(arquivo.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const QPointF meio = QRectF(botao->rect()).center();
        for (const QEvent::Type tipo : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                botao,
                new QMouseEvent(tipo, meio, meio, Qt::LeftButton,
                                tipo == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
    }).detach();
}

// One look at the window: runs the next step when it can.
void Conduzir() {
    QWidget* janela = Janela();
    if (!janela || g_proximo >= g_passos.size()) return;
    const std::string passo = g_passos[g_proximo];
    if (passo.rfind("queue-click:", 0) == 0) {
        const size_t fimBotao = passo.find(':', 12);
        auto* botao = janela->findChild<QPushButton*>(QString::fromStdString(passo.substr(12, fimBotao - 12)));
        if (!botao || fimBotao == std::string::npos) return;
        ++g_proximo;
        GravarLog("config_mode_child: " + passo, true);
        EnfileirarCliqueQuandoExistir(botao, passo.substr(fimBotao + 1));
        return;
    }
    const size_t dois = passo.find(':');
    if (dois != std::string::npos) {
        auto* botao = janela->findChild<QPushButton*>(QString::fromStdString(passo.substr(dois + 1)));
        if (!botao || !botao->isEnabled()) return;
        ++g_proximo;
        GravarLog("config_mode_child: " + passo, true);
        if (passo.rfind("click:", 0) == 0) botao->click();
        return;
    }
    ++g_proximo;
    GravarLog("config_mode_child: " + passo, true);
    if (passo == "close") janela->close();
}

// Runs inside QApplication's constructor, before the mode shows its window.
void InstalarCondutor() {
    auto* relogio = new QTimer(QCoreApplication::instance());
    QObject::connect(relogio, &QTimer::timeout, Conduzir);
    relogio->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    plat::ServiceHost::BlockStopSignals();
    plat::GetMainThread();
    plat::ExecutablePath();
    PrepararPrograma(argc, argv);
    TSistemaGerenciamento::InicializarSistema();
    if (argc < 2 || std::string(argv[1]) != "CONFIG") return 2;
    for (int i = 2; i < argc; ++i) g_passos.emplace_back(argv[i]);
    qAddPreRoutine(InstalarCondutor);
    ExecutarModoConfiguracao(argc, argv);
}
