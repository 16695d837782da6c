// The configuration window against a service manager in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/uform_configuracao_sem_parar.h"
#include "platform/Paths.h"
#include "support/FakeServiceManager.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

using plat::ServiceState;
using testsupport::FakeServiceManager;

class ConfiguracaoSemPararTest : public ::testing::Test, public guitest::GuiFixture {
protected:
    ConfiguracaoSemPararTest() {
        janela = std::make_unique<Tform_configuracao_sem_parar>(manager);
        QObject::connect(janela->stsMessage, &QStatusBar::messageChanged,
                         [this](const QString& t) { status.push_back(t.toStdString()); });
    }
    void Instalado(ServiceState estado) {
        manager->units["ServicoSemParar"] = {};
        manager->states["ServicoSemParar"] = estado;
    }
    // The service executable at its fixed place.
    std::string ColocarExecutavel() {
        const std::string caminho = root.path() + "/Services/Pumptagio/Pumptagio";
        std::filesystem::create_directories(root.path() + "/Services/Pumptagio");
        testsupport::WriteFile(caminho, "#!/bin/sh\n");
        ::chmod(caminho.c_str(), 0755);
        return caminho;
    }
    std::string Enabled() const {
        std::string s;
        for (QPushButton* b : {janela->btnInstalar, janela->btnDesinstalar, janela->btnStart, janela->btnStop,
                               janela->btnProcessoLeitura, janela->btnConexao})
            if (b->isEnabled()) s += (s.empty() ? "" : ",") + b->objectName().toStdString();
        return s;
    }

    testsupport::TempRoot root;
    std::shared_ptr<FakeServiceManager> manager = std::make_shared<FakeServiceManager>();
    std::unique_ptr<Tform_configuracao_sem_parar> janela;
    std::vector<std::string> status;
};

TEST_F(ConfiguracaoSemPararTest, LayoutAndInitialState) {
    EXPECT_EQ(janela->windowTitle().toStdString(), "Configurador Integração Sem Parar");
    EXPECT_EQ(janela->size(), QSize(719, 339));
    EXPECT_EQ(janela->font().family().toStdString(), "Tahoma");
    EXPECT_EQ(janela->font().pixelSize(), 11);
    EXPECT_EQ(janela->lbl8->text().toStdString(), "Configurações Serviço");
    EXPECT_EQ(janela->lbl8->font().family().toStdString(), "Arial");
    EXPECT_EQ(janela->lbl8->font().pixelSize(), 16);
    EXPECT_TRUE(janela->lbl8->font().bold());
    EXPECT_EQ(janela->lbl8->pos(), QPoint(18, 14));
    struct Caso {
        const char* nome;
        const char* texto;
        QRect lugar;
        bool habilitado;
    };
    const Caso casos[] = {{"btnInstalar", "Instalar Serviço", {18, 39, 107, 25}, false},
                          {"btnDesinstalar", "Desinstalar Serviço", {18, 70, 107, 25}, false},
                          {"btnStart", "Iniciar Serviço", {18, 101, 107, 25}, false},
                          {"btnStop", "Parar Serviço", {18, 132, 107, 25}, false},
                          {"btnProcessoLeitura", "Simular Leitura", {18, 250, 107, 25}, true},
                          {"btnConexao", "Configura Conexão", {18, 281, 107, 25}, false}};
    for (const auto& c : casos) {
        auto* b = janela->findChild<QPushButton*>(c.nome);
        ASSERT_NE(b, nullptr) << c.nome;
        EXPECT_EQ(b->text().toStdString(), c.texto);
        EXPECT_EQ(b->geometry(), c.lugar) << c.nome;
        EXPECT_EQ(b->isEnabled(), c.habilitado) << c.nome;
    }
    EXPECT_EQ(janela->cxCbxAtualizarLog->text().toStdString(), "Atualizar Log");
    EXPECT_EQ(janela->cxCbxAtualizarLog->pos(), QPoint(18, 163));
    EXPECT_FALSE(janela->cxCbxAtualizarLog->isChecked());
    EXPECT_FALSE(janela->tmrLog->isActive());
    EXPECT_EQ(janela->tmrLog->interval(), 1000);
    EXPECT_EQ(janela->mmoLog->geometry(), QRect(131, 39, 577, 267));
    EXPECT_EQ(janela->stsMessage->currentMessage().toStdString(), "");
    EXPECT_EQ(janela->actConfigurarServico->text().toStdString(), "F3 - Configurar Serviço");
    EXPECT_EQ(janela->actConfigurarServico->shortcut(), QKeySequence(Qt::Key_F3));
    guitest::Screenshot(*janela, "configuracao_inicial");
}

TEST_F(ConfiguracaoSemPararTest, ButtonsFollowTheServiceState) {
    struct Caso {
        std::optional<ServiceState> estado;
        const char* habilitados;
        const char* texto;
    } casos[] = {
        {ServiceState::Running, "btnStop,btnProcessoLeitura", "Serviço em Execução"},
        {ServiceState::Stopped, "btnDesinstalar,btnStart,btnProcessoLeitura,btnConexao", "Serviço Parado"},
        {std::nullopt, "btnInstalar,btnProcessoLeitura,btnConexao", "Serviço Parado"},
    };
    for (const auto& c : casos) {
        manager->units.clear();
        manager->states.clear();
        if (c.estado) Instalado(*c.estado);
        janela->VerificaServico();
        EXPECT_EQ(Enabled(), c.habilitados);
        EXPECT_EQ(janela->stsMessage->currentMessage().toStdString(), c.texto);
        guitest::Screenshot(
            *janela, std::string("configuracao_") +
                         (c.estado ? (*c.estado == ServiceState::Running ? "executando" : "parado") : "ausente"));
    }
}

TEST_F(ConfiguracaoSemPararTest, StartShowsADotPerPendingReadThenRunning) {
    Instalado(ServiceState::Stopped);
    janela->VerificaServico();
    status.clear();
    manager->script["ServicoSemParar"] = {ServiceState::StartPending, ServiceState::StartPending,
                                          ServiceState::StartPending};
    janela->btnStartClick();
    EXPECT_TRUE(janela->tmrServico->isActive());
    EXPECT_EQ(Enabled(), "btnProcessoLeitura");  // nothing else while pending
    EXPECT_FALSE(janela->actConfigurarServico->isEnabled());
    guitest::Screenshot(*janela, "configuracao_iniciando");
    // While pending every other handler does nothing.
    const auto chamadas = manager->calls.size();
    janela->btnStopClick();
    janela->btnStartClick();
    janela->btnInstalarClick();
    janela->btnDesinstalarClick();
    janela->actConfigurarServicoExecute();
    EXPECT_EQ(manager->calls.size(), chamadas);
    EXPECT_TRUE(dialogs->boxes.empty());
    for (int i = 0; i < 4; ++i) janela->tmrServicoTimer();
    EXPECT_FALSE(janela->tmrServico->isActive());
    EXPECT_EQ(status,
              (std::vector<std::string>{"Iniciando serviço ", "Iniciando serviço .", "Iniciando serviço ..",
                                        "Iniciando serviço ...", "Serviço em execução", "Serviço em Execução"}));
    EXPECT_EQ(Enabled(), "btnStop,btnProcessoLeitura");
}

TEST_F(ConfiguracaoSemPararTest, StopShowsADotPerPendingReadThenStopped) {
    Instalado(ServiceState::Running);
    janela->VerificaServico();
    status.clear();
    manager->script["ServicoSemParar"] = {ServiceState::StopPending, ServiceState::StopPending};
    janela->btnStopClick();
    for (int i = 0; i < 3; ++i) janela->tmrServicoTimer();
    EXPECT_EQ(status, (std::vector<std::string>{"Parando serviço ", "Parando serviço .", "Parando serviço ..",
                                                "Serviço Parado Ok", "Serviço Parado"}));
    EXPECT_EQ(Enabled(), "btnDesinstalar,btnStart,btnProcessoLeitura,btnConexao");
}

TEST_F(ConfiguracaoSemPararTest, FailedStartsAndStops) {
    struct Caso {
        const char* nome;
        bool iniciar;
        bool recusado;
        ServiceState fim;
        long long reiniciosDepois;
        const char* texto;
    } casos[] = {
        {"start refused", true, true, ServiceState::Running, 0, "Falha ao iniciar serviço"},
        {"start ends stopped", true, false, ServiceState::Stopped, 0, "Falha ao iniciar serviço"},
        {"start with a restart", true, false, ServiceState::Running, 1, "Falha ao iniciar serviço"},
        {"stop refused", false, true, ServiceState::Stopped, 0, "Falha ao parar serviço"},
        {"stop ends running", false, false, ServiceState::Running, 0, "Erro ao parar serviço"},
    };
    for (const auto& c : casos) {
        manager = std::make_shared<FakeServiceManager>();
        janela = std::make_unique<Tform_configuracao_sem_parar>(manager);
        Instalado(c.iniciar ? ServiceState::Stopped : ServiceState::Running);
        janela->VerificaServico();
        if (c.recusado) manager->failing = {c.iniciar ? "Start" : "Stop"};
        manager->script["ServicoSemParar"] = {c.iniciar ? ServiceState::StartPending : ServiceState::StopPending,
                                              c.fim};
        manager->restarts["ServicoSemParar"] = 0;
        if (c.iniciar)
            janela->btnStartClick();
        else
            janela->btnStopClick();
        manager->restarts["ServicoSemParar"] = c.reiniciosDepois;
        janela->tmrServicoTimer();
        janela->tmrServicoTimer();
        EXPECT_EQ(janela->stsMessage->currentMessage().toStdString(), c.texto) << c.nome;
        EXPECT_FALSE(janela->Pendente()) << c.nome;
    }
}

TEST_F(ConfiguracaoSemPararTest, MissingExecutableStopsInstallAndUninstall) {
    const std::string caminho = root.path() + "/Services/Pumptagio/Pumptagio";
    for (bool instalar : {true, false}) {
        dialogs->boxes.clear();
        manager->calls.clear();
        instalar ? janela->btnInstalarClick() : janela->btnDesinstalarClick();
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, "Executavel não esta no caminho/nome padrão.\r\n" + caminho);
        EXPECT_EQ(dialogs->boxes[0].caption, "Pumptagio");
        EXPECT_EQ(dialogs->boxes[0].flags & 0xF0, plat::MessageBoxFlags::IconInformation);
        EXPECT_TRUE(manager->calls.empty());
    }
    // Present but not executable: the same.
    std::filesystem::create_directories(root.path() + "/Services/Pumptagio");
    testsupport::WriteFile(caminho, "x");
    dialogs->boxes.clear();
    janela->btnInstalarClick();
    EXPECT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_TRUE(manager->calls.empty());
}

TEST_F(ConfiguracaoSemPararTest, InstallPutsTheFixedFileInExecStartAndUninstallClearsRunning) {
    const std::string caminho = ColocarExecutavel();
    janela->VerificaServico();
    janela->btnInstalarClick();
    ASSERT_TRUE(manager->units.count("ServicoSemParar"));
    EXPECT_EQ(manager->units["ServicoSemParar"].executable, caminho);
    EXPECT_NE(std::find(manager->calls.begin(), manager->calls.end(), "QueryRestart ServicoSemParar"),
              manager->calls.end());
    ASSERT_FALSE(dialogs->boxes.empty());
    EXPECT_EQ(dialogs->boxes.back().text, "Serviço instalado com sucesso");
    EXPECT_EQ(Enabled(), "btnDesinstalar,btnStart,btnProcessoLeitura,btnConexao");

    manager->states["ServicoSemParar"] = ServiceState::Running;
    janela->VerificaServico();
    janela->FservicoStartado = true;
    janela->btnDesinstalarClick();
    EXPECT_FALSE(manager->units.count("ServicoSemParar"));
    EXPECT_FALSE(janela->FservicoInstalado);
    EXPECT_FALSE(janela->FservicoStartado);
    EXPECT_EQ(Enabled(), "btnInstalar,btnProcessoLeitura,btnConexao");
}

TEST_F(ConfiguracaoSemPararTest, NoRightsShowsTheBoxAndAsksToQuitWithOne) {
    manager->available = false;
    janela->VerificaServico();
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].text, "Kal Orm Demo Service is not installed.\r\nFavor executar como Administrador");
    EXPECT_EQ(dialogs->boxes[0].flags, plat::MessageBoxFlags::OK | plat::MessageBoxFlags::IconError);
    EXPECT_EQ(quits, std::vector<int>{1});
    // The routine goes on: the state was still read.
    EXPECT_EQ(manager->calls.back(), "State ServicoSemParar");
}

TEST_F(ConfiguracaoSemPararTest, LogTailFollowsGrowingReplacedAndShrunkFiles) {
    const std::string log = root.path() + "/tail.log";
    janela->ArquivoLog = [log] { return log; };
    janela->cxCbxAtualizarLog->setChecked(true);
    EXPECT_TRUE(janela->tmrLog->isActive());
    auto texto = [&] { return janela->mmoLog->toPlainText().toStdString(); };

    janela->tmrLogTimer();  // no file yet: nothing
    EXPECT_EQ(texto(), "");
    testsupport::WriteFile(log, "linha 1\r\nlinha 2\r\nparc");
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "linha 1\nlinha 2");
    {
        std::ofstream f(log, std::ios::app | std::ios::binary);
        f << "ial\r\nA\xe7\xe3o\r\n";  // Windows-1252 bytes
    }
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "linha 1\nlinha 2\nparcial\nAção");
    EXPECT_EQ(janela->mmoLog->textCursor().position(), janela->mmoLog->document()->characterCount() - 1);

    // Replaced by a new file (log rotation).
    testsupport::WriteFile(log + ".new", "novo\n");
    std::filesystem::rename(log + ".new", log);
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "novo");
    // Shrunk in place.
    {
        std::ofstream f(log, std::ios::app | std::ios::binary);
        f << "mais uma linha\n";
    }
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "novo\nmais uma linha");
    std::filesystem::resize_file(log, 0);
    {
        std::ofstream f(log, std::ios::app | std::ios::binary);
        f << "x\n";
    }
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "x");

    // Unchecked: the memo no longer follows.
    janela->cxCbxAtualizarLog->setChecked(false);
    EXPECT_FALSE(janela->tmrLog->isActive());
    {
        std::ofstream f(log, std::ios::app | std::ios::binary);
        f << "ignorada\n";
    }
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "x");
    guitest::Screenshot(*janela, "configuracao_log");
}

TEST_F(ConfiguracaoSemPararTest, SimularLeituraStartsOneWorker) {
    int criados = 0;
    auto anterior = Tform_configuracao_sem_parar::CriarTrabalhador;
    Tform_configuracao_sem_parar::CriarTrabalhador = [&](auto) { ++criados; };
    janela->btnProcessoLeituraClick();
    janela->btnProcessoLeituraClick();
    Tform_configuracao_sem_parar::CriarTrabalhador = anterior;
    EXPECT_EQ(criados, 1);
    EXPECT_FALSE(janela->btnProcessoLeitura->isEnabled());
}

TEST_F(ConfiguracaoSemPararTest, ClosingAsksToQuitWithZero) {
    janela->close();
    EXPECT_EQ(quits, std::vector<int>{0});
}

// systemd that never answers: each action's call is killed past its limit
// and the action ends with its own failure display; the window goes on.
TEST(ConfiguracaoSemPararSystemdTest, HungSystemctlEndsEachActionWithItsFailure) {
    guitest::GuiFixture gui;
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::TempDir unidades;
    const std::string systemctl = root.path() + "/systemctl";
    testsupport::WriteFile(systemctl, "#!/bin/sh\nexec sleep 100000\n");
    ::chmod(systemctl.c_str(), 0755);
    std::filesystem::create_directories(root.path() + "/Services/Pumptagio");
    testsupport::WriteFile(root.path() + "/Services/Pumptagio/Pumptagio", "#!/bin/sh\n");
    ::chmod((root.path() + "/Services/Pumptagio/Pumptagio").c_str(), 0755);
    // The fake hangs for ever: any limit is reached only by the hang.
    auto gerenciador = std::make_shared<plat::SystemdServiceManager>(
        unidades.path(), systemctl,
        [](const std::vector<std::string>& argv) { return plat::RunCommandWithin(argv, std::chrono::seconds(1)); });
    Tform_configuracao_sem_parar janela(gerenciador);
    const std::string semResposta = ": sem resposta em 1 s; processo encerrado";
    struct Caso {
        const char* acao;
        std::function<void()> executar;
        std::string comando;  // the first call, the one whose error is shown
        const char* status;   // the status text left, or
        std::string caixa;    // the first box shown
    };
    const Caso casos[] = {
        {"Iniciar", [&] { janela.btnStartClick(); }, "show --property=NRestarts ServicoSemParar.service",
         "Falha ao iniciar serviço", ""},
        {"Parar", [&] { janela.btnStopClick(); }, "--no-block stop ServicoSemParar.service", "Falha ao parar serviço",
         ""},
        {"F3", [&] { janela.actConfigurarServico->trigger(); }, "show --property=Version", nullptr,
         "Kal Orm Demo Service is not installed.\r\nFavor executar como Administrador"},
        {"Instalar", [&] { janela.btnInstalarClick(); }, "daemon-reload", nullptr,
         systemctl + " daemon-reload" + semResposta},
    };
    for (const auto& c : casos) {
        gui.dialogs->boxes.clear();
        janela.stsMessage->clearMessage();
        c.executar();
        EXPECT_FALSE(janela.Pendente()) << c.acao;
        if (c.status) {
            EXPECT_EQ(janela.stsMessage->currentMessage().toStdString(), c.status) << c.acao;
        }
        if (!c.caixa.empty()) {
            ASSERT_FALSE(gui.dialogs->boxes.empty()) << c.acao;
            EXPECT_EQ(gui.dialogs->boxes[0].text, c.caixa) << c.acao;
        }
        EXPECT_EQ(log.Count("ERRO->EServiceError: " + systemctl + " " + c.comando + semResposta), 1) << c.acao;
    }
}

}  // namespace
