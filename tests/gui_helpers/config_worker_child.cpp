// The configuration window's trial worker in a process of its own name (its
// self-restart ends every process of that name): builds the window offscreen,
// clicks "Simular Leitura" and serves the GUI loop until the file named by
// the first argument appears, then ends through the quit request.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "domain/ucRegistroEntidades.h"
#include "framework/ucFastLogger.h"
#include "framework/ucLog.h"
#include "gui/QtMainThread.h"
#include "gui/ucEncerramento.h"
#include "gui/uform_configuracao_sem_parar.h"
#include "platform/Dialogs.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/ServiceManager.h"
#include "service/ucInicioPrograma.h"
#include "service/ucSistemaGerenciamento.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string arquivoFim = argv[1];
    plat::ExecutablePath();
    PrepararPrograma(argc, argv);
    TSistemaGerenciamento::InicializarSistema();
    QApplication app(argc, argv);
    plat::SetMainThread(std::make_shared<gui::QtMainThread>());
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([](const std::string& t) { GravarLog(t, true); }));
    gui::SetPedidoEncerrar([](int codigo) { QCoreApplication::exit(codigo); });
    RegistrarEntidades();

    Tform_configuracao_sem_parar janela(std::make_shared<plat::SystemdServiceManager>("/nonexistent", "/bin/false"));
    janela.btnProcessoLeituraClick();
    QTimer fim;
    QObject::connect(&fim, &QTimer::timeout, [&] {
        if (std::filesystem::exists(arquivoFim)) gui::PedidoEncerrar(0);
    });
    fim.start(100);
    const int codigo = app.exec();
    GravarLog("config_worker_child: fim " + std::to_string(codigo), true);
    FreeFastLogger();
    _exit(codigo);  // the worker still runs: nothing waits for it
}
