// The configuration window on the real service manager, with a systemctl
// that hangs until it is killed: each action (the start-up check, a click,
// F3, a tick of a pending start) makes one call, ends with its own failure
// when that call runs out of time, and the clicks given meanwhile do not run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/uform_configuracao_sem_parar.h"
#include "platform/Exceptions.h"
#include "platform/ServiceManager.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

// A click as the window system queues it: pressed and released on the middle.
void EnfileirarClique(QWidget* botao) {
    const QPointF meio = QRectF(botao->rect()).center();
    QCoreApplication::postEvent(botao, new QMouseEvent(QEvent::MouseButtonPress, meio, botao->mapToGlobal(meio),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(botao, new QMouseEvent(QEvent::MouseButtonRelease, meio, botao->mapToGlobal(meio),
                                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

TEST(ConfiguracaoSemPararSystemdTest, HungSystemctlEndsEachActionWithItsFailure) {
    guitest::GuiFixture gui;
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    testsupport::TempDir unidades;
    // Writes each call down; hangs while the file "travar" exists, else
    // answers as systemd does for an installed, stopped unit.
    const std::string chamadas = root.path() + "/chamadas";
    const std::string travar = root.path() + "/travar";
    const std::string systemctl = root.path() + "/systemctl";
    testsupport::WriteFile(systemctl, R"(#!/bin/sh
d=$(dirname "$0")
echo "$*" >> "$d/chamadas"
[ -e "$d/travar" ] && exec sleep 100000
case "$*" in
  *NRestarts*) echo NRestarts=0 ;;
  *LoadState*) printf 'LoadState=loaded\nActiveState=inactive\n' ;;
  *RestartUSec*) printf 'Restart=always\nRestartUSec=500ms\nStartLimitIntervalUSec=0\n' ;;
esac
)");
    ASSERT_EQ(::chmod(systemctl.c_str(), 0755), 0);
    testsupport::WriteFile(travar, "");
    std::filesystem::create_directories(root.path() + "/Services/Pumptagio");
    testsupport::WriteFile(root.path() + "/Services/Pumptagio/Pumptagio", "#!/bin/sh\n");
    ::chmod((root.path() + "/Services/Pumptagio/Pumptagio").c_str(), 0755);

    // The limit is short so the test is; the real one is run end to end.
    const std::chrono::seconds limite(2);
    // Clicked again while the call that runs out of time waits: the click
    // reaches the window's queue before the action ends.
    QPushButton* denovo = nullptr;
    auto executor = [&](const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
        try {
            return plat::RunCommandWithin(argv, limit);
        } catch (const plat::EServiceError&) {
            if (denovo) EnfileirarClique(denovo);
            denovo = nullptr;
            throw;
        }
    };
    auto gerenciador = std::make_shared<plat::SystemdServiceManager>(unidades.path(), systemctl, executor, limite);
    Tform_configuracao_sem_parar janela(gerenciador);
    auto estado = [&](bool instalado, bool executando) {
        janela.FservicoInstalado = instalado;
        janela.FservicoStartado = executando;
        janela.AtualizaBotoes();
    };
    const std::string semResposta = ": sem resposta em 2 s; processo encerrado";
    const std::string semDireitos = "Kal Orm Demo Service is not installed.\r\nFavor executar como Administrador";
    struct Caso {
        const char* acao;
        std::function<void()> executar;
        QPushButton* denovo;  // clicked again while it waits
        std::string chamada;  // the one call made
        const char* status;   // the status text left, or none
        std::string caixa;    // the one box shown, or none
        std::vector<int> encerrar;
    };
    const Caso casos[] = {
        {"abertura", [&] { janela.show(); }, nullptr, "show --property=Version", nullptr, semDireitos, {1}},
        {"Instalar",
         [&] { estado(false, false), janela.btnInstalar->click(); },
         janela.btnInstalar,
         "daemon-reload",
         nullptr,
         systemctl + " daemon-reload" + semResposta,
         {}},
        {"Desinstalar",
         [&] { estado(true, false), janela.btnDesinstalar->click(); },
         janela.btnDesinstalar,
         "disable ServicoSemParar.service",
         nullptr,
         systemctl + " disable ServicoSemParar.service" + semResposta,
         {}},
        {"Iniciar",
         [&] { estado(true, false), janela.btnStart->click(); },
         janela.btnStart,
         "show --property=NRestarts ServicoSemParar.service",
         "Falha ao iniciar serviço",
         "",
         {}},
        {"Parar",
         [&] { estado(true, true), janela.btnStop->click(); },
         janela.btnStop,
         "--no-block stop ServicoSemParar.service",
         "Falha ao parar serviço",
         "",
         {}},
        {"F3",
         [&] { janela.actConfigurarServico->trigger(); },
         nullptr,
         "show --property=Version",
         nullptr,
         semDireitos,
         {1}},
    };
    for (const auto& c : casos) {
        gui.dialogs->boxes.clear();
        gui.quits.clear();
        janela.stsMessage->clearMessage();
        std::filesystem::remove(chamadas);
        const int erros = log.Count("ERRO->EServiceError: " + systemctl + " " + c.chamada + semResposta);
        denovo = c.denovo;
        const auto inicio = std::chrono::steady_clock::now();
        c.executar();
        const auto espera = std::chrono::steady_clock::now() - inicio;
        // The queued click, had it been kept, would run now.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(denovo, nullptr) << c.acao << ": no call ran out of time";
        EXPECT_EQ(testsupport::ReadLines(chamadas), std::vector<std::string>{c.chamada}) << c.acao;
        EXPECT_EQ(log.Count("ERRO->EServiceError: " + systemctl + " " + c.chamada + semResposta), erros + 1) << c.acao;
        EXPECT_FALSE(janela.Pendente()) << c.acao;
        if (c.status) {
            EXPECT_EQ(janela.stsMessage->currentMessage().toStdString(), c.status) << c.acao;
        }
        std::vector<std::string> caixas;
        for (const auto& b : gui.dialogs->boxes) caixas.push_back(b.text);
        EXPECT_EQ(caixas, c.caixa.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.caixa}) << c.acao;
        EXPECT_EQ(gui.quits, c.encerrar) << c.acao;
        // The start-up also opens the database and brings its schema up to
        // date. Any other action waits for its one call: a second hung call
        // would take another limit.
        if (c.encerrar.empty()) {
            EXPECT_LT(espera, 2 * limite) << c.acao;
        }
    }

    // A tick of a start in progress is an action of its own.
    std::filesystem::remove(travar);
    estado(true, false);
    janela.btnStart->click();
    ASSERT_TRUE(janela.Pendente());
    testsupport::WriteFile(travar, "");
    std::filesystem::remove(chamadas);
    janela.tmrServicoTimer();
    EXPECT_EQ(testsupport::ReadLines(chamadas),
              std::vector<std::string>{"show --property=LoadState --property=ActiveState --property=SubState "
                                       "ServicoSemParar.service"});
    EXPECT_FALSE(janela.Pendente());
    EXPECT_EQ(janela.stsMessage->currentMessage().toStdString(), "Falha ao iniciar serviço");

    // systemd answers again: a click given after an action runs.
    std::filesystem::remove(travar);
    std::filesystem::remove(chamadas);
    gui.dialogs->boxes.clear();
    estado(false, false);
    EnfileirarClique(janela.btnInstalar);
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(gui.dialogs->boxes.empty());
    EXPECT_EQ(gui.dialogs->boxes[0].text, "Serviço instalado com sucesso");
    EXPECT_EQ(testsupport::ReadLines(chamadas).at(0), "daemon-reload");
    janela.hide();
}

// What reaches the window's thread while a handler waits runs once it ends,
// as input is dropped; a box opened then (a message from the trial worker,
// the connection settings) runs its own loop and still takes its clicks.
TEST(ConfiguracaoSemPararSystemdTest, ABoxOpenedWhileInputIsDroppedStillTakesItsClicks) {
    guitest::GuiFixture gui;
    testsupport::TempRoot root;
    testsupport::TempDir unidades;
    const std::string systemctl = root.path() + "/systemctl";
    testsupport::WriteFile(systemctl, "#!/bin/sh\nexec sleep 100000\n");
    ASSERT_EQ(::chmod(systemctl.c_str(), 0755), 0);
    int resultado = -1;
    auto abrirCaixa = [&] {
        QDialog caixa;
        auto* ok = new QPushButton(QStringLiteral("OK"), &caixa);
        QObject::connect(ok, &QPushButton::clicked, &caixa, &QDialog::accept);
        QTimer::singleShot(0, &caixa, [ok] { EnfileirarClique(ok); });
        // Only a click that was dropped leaves it to this.
        QTimer::singleShot(std::chrono::seconds(testsupport::kSafetyNetSeconds), &caixa, &QDialog::reject);
        resultado = caixa.exec();
    };
    auto executor = [&](const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), abrirCaixa, Qt::QueuedConnection);
        return plat::RunCommandWithin(argv, limit);
    };
    auto gerenciador =
        std::make_shared<plat::SystemdServiceManager>(unidades.path(), systemctl, executor, std::chrono::seconds(1));
    Tform_configuracao_sem_parar janela(gerenciador);
    janela.FservicoInstalado = true;
    janela.AtualizaBotoes();
    janela.btnStart->click();
    EXPECT_EQ(resultado, QDialog::Accepted);
    EXPECT_EQ(janela.stsMessage->currentMessage().toStdString(), "Falha ao iniciar serviço");
}

}  // namespace
