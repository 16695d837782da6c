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
#include <cstdio>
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

// The fixture builds the window on a fake manager but does not call show, so the work done on show
// is left out and the window keeps its construction state until a test calls VerificaServico.
// Handlers and timer ticks are called directly, which keeps the tests free of real waiting.
class ConfiguracaoSemPararTest : public ::testing::Test, public guitest::GuiFixture {
protected:
    ConfiguracaoSemPararTest() {
        janela = std::make_unique<Tform_configuracao_sem_parar>(manager);
        // The status bar signals only when its text changes, so the list holds the sequence of
        // distinct messages, and showing the same text twice in a row adds one entry. The
        // connection belongs to this window: a test that builds another one gets nothing in the
        // list.
        QObject::connect(janela->stsMessage, &QStatusBar::messageChanged,
                         [this](const QString& t) { status.push_back(t.toStdString()); });
    }
    // Changes only the fake. The window still holds its previous view of the service until
    // VerificaServico or a tick reads it.
    void Instalado(ServiceState estado) {
        manager->units["ServicoSemParar"] = {};
        manager->states["ServicoSemParar"] = estado;
    }
    // The service executable at its fixed place.
    std::string ColocarExecutavel() {
        const std::string caminho = root.path() + "/Services/Pumptagio/Pumptagio";
        std::filesystem::create_directories(root.path() + "/Services/Pumptagio");
        // The content does not matter, but the execute permission set next does: without it the
        // window refuses the file just as if it were absent.
        testsupport::WriteFile(caminho, "#!/bin/sh\n");
        ::chmod(caminho.c_str(), 0755);
        return caminho;
    }
    // Joins the object names of the enabled buttons with commas, in the fixed order of the list
    // below, so an expected string must follow that order: a running service gives
    // "btnStop,btnProcessoLeitura".
    std::string Enabled() const {
        std::string s;
        for (QPushButton* b : {janela->btnInstalar, janela->btnDesinstalar, janela->btnStart, janela->btnStop,
                               janela->btnProcessoLeitura, janela->btnConexao})
            if (b->isEnabled()) s += (s.empty() ? "" : ",") + b->objectName().toStdString();
        return s;
    }

    testsupport::TempRoot root;
    // Shared with the window, so what a test sets here after construction is seen at the window's
    // next read. It is declared before the window because the constructor body passes it on.
    std::shared_ptr<FakeServiceManager> manager = std::make_shared<FakeServiceManager>();
    std::unique_ptr<Tform_configuracao_sem_parar> janela;
    std::vector<std::string> status;
};

// The service has not been read yet, so the four service buttons and the connection button are
// disabled and only "Simular Leitura" can be used. The log box is unchecked and its timer stopped;
// both are turned on when the window is shown.
TEST_F(ConfiguracaoSemPararTest, LayoutAndInitialState) {
    EXPECT_EQ(janela->windowTitle().toStdString(), "Configurador Integração Sem Parar");
    EXPECT_EQ(janela->size(), QSize(719, 339));
    // QFont::family gives the family asked for, not the one the system substitutes, so this holds
    // on a machine without Tahoma.
    EXPECT_EQ(janela->font().family().toStdString(), "Tahoma");
    // pixelSize is -1 for a font sized in points, so this also checks that the size was set in
    // pixels.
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
        // Looks the button up by object name, the same name that Enabled joins into its result.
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

// An absent service and a stopped one leave the same status text, so only the buttons tell them
// apart: install for the first, uninstall and start for the second. The connection settings are
// closed while the service runs.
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
        // Both maps are emptied because an entry left by the previous case would make the service
        // look installed in the absent case.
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

// The click shows the text without a dot, the three scripted pending reads add one dot each, and
// the fourth tick ends the start. That is why three pending states need four ticks.
TEST_F(ConfiguracaoSemPararTest, StartShowsADotPerPendingReadThenRunning) {
    Instalado(ServiceState::Stopped);
    janela->VerificaServico();
    // Drops the message left by VerificaServico, so the list compared below begins with the click.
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
    // The handlers are called directly because click() does nothing on a disabled button. This
    // checks the handlers' own guard, not just the disabled buttons.
    janela->btnStopClick();
    janela->btnStartClick();
    janela->btnInstalarClick();
    janela->btnDesinstalarClick();
    janela->actConfigurarServicoExecute();
    EXPECT_EQ(manager->calls.size(), chamadas);
    EXPECT_TRUE(dialogs->boxes.empty());
    for (int i = 0; i < 4; ++i) janela->tmrServicoTimer();
    EXPECT_FALSE(janela->tmrServico->isActive());
    // The last two texts differ only in a capital letter: the first closes the start, the second
    // comes from the refreshed state. Being different strings, both are signalled by the status
    // bar.
    EXPECT_EQ(status,
              (std::vector<std::string>{"Iniciando serviço ", "Iniciando serviço .", "Iniciando serviço ..",
                                        "Iniciando serviço ...", "Serviço em execução", "Serviço em Execução"}));
    EXPECT_EQ(Enabled(), "btnStop,btnProcessoLeitura");
}

// Same path as the start: two pending reads give two dots, and the third tick ends the stop and
// refreshes the buttons.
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

// A start counts as failed when it is refused, when it ends stopped, or when it ends running but
// the restart count rose meanwhile. A refused stop and a stop that leaves the service running have
// different texts.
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
        // A new manager and window per case keep scripts, refusals and a pending action from
        // leaking into the next. Instalado writes through the manager member, so it has to come
        // after this assignment.
        manager = std::make_shared<FakeServiceManager>();
        janela = std::make_unique<Tform_configuracao_sem_parar>(manager);
        Instalado(c.iniciar ? ServiceState::Stopped : ServiceState::Running);
        janela->VerificaServico();
        if (c.recusado) manager->failing = {c.iniciar ? "Start" : "Stop"};
        manager->script["ServicoSemParar"] = {c.iniciar ? ServiceState::StartPending : ServiceState::StopPending,
                                              c.fim};
        // The count at the click is the baseline; it is raised after the click below. In the
        // restart case it goes from 0 to 1, which turns a final Running state into a failure.
        manager->restarts["ServicoSemParar"] = 0;
        if (c.iniciar)
            janela->btnStartClick();
        else
            janela->btnStopClick();
        manager->restarts["ServicoSemParar"] = c.reiniciosDepois;
        // The first tick reads the pending state and the second the final one. A refused action
        // has already ended at the click, so there the two ticks must leave the failure text as it
        // is.
        janela->tmrServicoTimer();
        janela->tmrServicoTimer();
        EXPECT_EQ(janela->stsMessage->currentMessage().toStdString(), c.texto) << c.nome;
        EXPECT_FALSE(janela->Pendente()) << c.nome;
    }
}

// The check of the file comes before any use of the manager: one box naming the expected path, and
// no call made, for install and uninstall alike.
TEST_F(ConfiguracaoSemPararTest, MissingExecutableStopsInstallAndUninstall) {
    const std::string caminho = root.path() + "/Services/Pumptagio/Pumptagio";
    for (bool instalar : {true, false}) {
        dialogs->boxes.clear();
        manager->calls.clear();
        instalar ? janela->btnInstalarClick() : janela->btnDesinstalarClick();
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, "Executavel não esta no caminho/nome padrão.\r\n" + caminho);
        EXPECT_EQ(dialogs->boxes[0].caption, "Pumptagio");
        // The mask 0xF0 keeps only the icon bits, so the buttons chosen for the box are not
        // compared.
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
    // Installing also queries the unit's restart settings, not only creates the unit.
    EXPECT_NE(std::find(manager->calls.begin(), manager->calls.end(), "QueryRestart ServicoSemParar"),
              manager->calls.end());
    ASSERT_FALSE(dialogs->boxes.empty());
    EXPECT_EQ(dialogs->boxes.back().text, "Serviço instalado com sucesso");
    EXPECT_EQ(Enabled(), "btnDesinstalar,btnStart,btnProcessoLeitura,btnConexao");

    manager->states["ServicoSemParar"] = ServiceState::Running;
    janela->VerificaServico();
    // Both flags are true before the uninstall, so finding them false afterwards shows that the
    // handler cleared them. The handler is called directly because the uninstall button is
    // disabled while the service runs.
    janela->FservicoStartado = true;
    janela->btnDesinstalarClick();
    EXPECT_FALSE(manager->units.count("ServicoSemParar"));
    EXPECT_FALSE(janela->FservicoInstalado);
    EXPECT_FALSE(janela->FservicoStartado);
    EXPECT_EQ(Enabled(), "btnInstalar,btnProcessoLeitura,btnConexao");
}

// The quit request is recorded in quits instead of ending the test, so the rest of the routine can
// be checked. Code 1 tells this exit from a normal close, which asks for 0.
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
    // The window asks this function for the log's path, so the test can point it at its own file.
    janela->ArquivoLog = [log] { return log; };
    janela->cxCbxAtualizarLog->setChecked(true);
    EXPECT_TRUE(janela->tmrLog->isActive());
    auto texto = [&] { return janela->mmoLog->toPlainText().toStdString(); };

    janela->tmrLogTimer();  // no file yet: nothing
    EXPECT_EQ(texto(), "");
    // The last piece, "parc", has no line end yet, so it is held back until the rest of its line
    // arrives.
    testsupport::WriteFile(log, "linha 1\r\nlinha 2\r\nparc");
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "linha 1\nlinha 2");
    {
        std::ofstream f(log, std::ios::app | std::ios::binary);
        // The first bytes finish the held line: "parc" and "ial" show as one line, "parcial".
        f << "ial\r\nA\xe7\xe3o\r\n";  // Windows-1252 bytes
    }
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "linha 1\nlinha 2\nparcial\nAção");
    // characterCount includes the final paragraph separator, so the last cursor position is one
    // less. A cursor at the end keeps the newest line in view.
    EXPECT_EQ(janela->mmoLog->textCursor().position(), janela->mmoLog->document()->characterCount() - 1);

    // Replaced by a new file (log rotation).
    testsupport::WriteFile(log + ".new", "novo\n");
    // The rename puts a different file at the same path, so the old lines are dropped and reading
    // begins at its start.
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
    // The same file goes from 20 bytes already read to 2, so a size below the point read must
    // restart the view.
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
    // The stopped timer would not make this call; made by hand, it shows that the handler also
    // respects the unchecked box.
    janela->tmrLogTimer();
    EXPECT_EQ(texto(), "x");
    guitest::Screenshot(*janela, "configuracao_log");
}

// A log far past its rotation size: the first look and the look at a file
// put in its place show its last 10 MiB at most, from the start of a line
// (the cut inside a line and exactly on a line's start).
TEST_F(ConfiguracaoSemPararTest, LogTailShowsAtMostTheLastTenMiBFromALineStart) {
    const std::string log = root.path() + "/tail.log";
    janela->ArquivoLog = [log] { return log; };
    janela->cxCbxAtualizarLog->setChecked(true);
    const size_t dezMiB = 10u * 1024 * 1024;
    // 64-byte lines; a shorter last one moves the cut.
    auto conteudo = [](const char* marca, size_t linhas, const char* ultima) {
        std::string texto;
        char linha[80];
        for (size_t i = 0; i < linhas; ++i) {
            // One mark letter, " linha ", nine digits, a space, 44 columns of padding and CRLF
            // make 64 bytes. The mark must stay a single letter, or the lines no longer divide 10
            // MiB evenly.
            std::snprintf(linha, sizeof linha, "%s linha %09zu %-44s\r\n", marca, i, "");
            texto += linha;
        }
        return texto + ultima;
    };
    // What the view must show: from the first line that starts in the last
    // 10 MiB, without CRs.
    auto esperado = [&](const std::string& bytes) {
        size_t inicio = bytes.size() - dezMiB;
        if (bytes[inicio - 1] != '\n') inicio = bytes.find('\n', inicio) + 1;
        std::string texto = bytes.substr(inicio, bytes.size() - inicio - 2);
        std::erase(texto, '\r');
        return texto;
    };
    struct Caso {
        const char* nome;
        const char* marca;
        const char* ultima;
    } casos[] = {{"cut inside a line", "A", "A fim\r\n"}, {"cut on a line's start", "B", ""}};
    for (const auto& c : casos) {
        const std::string bytes = conteudo(c.marca, dezMiB / 64 + 4000, c.ultima);
        // Checks that the data really puts the cut where the case's name says, so a change of line
        // length cannot leave one of the two cases untested.
        ASSERT_EQ(std::string(c.marca) == "A", bytes[bytes.size() - dezMiB - 1] != '\n') << c.nome;
        // Each case is a new file at the path, as a rotation leaves it.
        testsupport::WriteFile(log + ".novo", bytes);
        std::filesystem::rename(log + ".novo", log);
        janela->tmrLogTimer();
        const std::string texto = janela->mmoLog->toPlainText().toStdString();
        EXPECT_LE(texto.size(), dezMiB) << c.nome;
        // The first 18 characters hold the mark and the line number, so a failure names the line
        // the view started at. The whole text is compared as a plain boolean, which keeps two
        // texts of about 10 MiB out of the failure message.
        EXPECT_EQ(texto.substr(0, 18), esperado(bytes).substr(0, 18)) << c.nome;
        EXPECT_TRUE(texto == esperado(bytes)) << c.nome;
    }
    // It goes on following the file.
    {
        std::ofstream f(log, std::ios::app | std::ios::binary);
        f << "mais uma\r\n";
    }
    janela->tmrLogTimer();
    const std::string texto = janela->mmoLog->toPlainText().toStdString();
    // Nine characters are the line break and "mais uma": the new line follows the old ones instead
    // of joining the last.
    EXPECT_EQ(texto.substr(texto.size() - 9), "\nmais uma");
}

// The same file truncated and written again between two looks, past the
// point already read or to the same size: the view shows the new text, not
// the old lines followed by the middle of a new one.
TEST_F(ConfiguracaoSemPararTest, LogTailReadsAFileRewrittenInPlaceAgain) {
    const std::string log = root.path() + "/tail.log";
    janela->ArquivoLog = [log] { return log; };
    janela->cxCbxAtualizarLog->setChecked(true);
    auto reescrever = [&](const std::string& bytes) {
        // Truncating keeps the inode, unlike the rename used for a rotation. The stream closes
        // when the lambda returns, so the bytes are in the file before the next tick.
        std::ofstream f(log, std::ios::binary | std::ios::trunc);  // same file, emptied
        f << bytes;
    };
    auto inode = [&] {
        struct stat st {};
        ::stat(log.c_str(), &st);
        return st.st_ino;
    };
    // Size alone cannot reveal these rewrites: the first goes from 12 bytes to 30 and the second
    // stays at 12, so neither file looks shrunk. In the third the old "parc" must not be joined to
    // the new text, and byte 12 lies inside "c3 inteira".
    struct Caso {
        const char* nome;
        std::string antes, depois, mostrado;
    } casos[] = {
        {"refilled past the point read", "a1\r\na2\r\na3\r\n", "b linha mais longa 1\r\nb2\r\nb3\r\n",
         "b linha mais longa 1\nb2\nb3"},
        {"refilled to the same size", "a1\r\na2\r\na3\r\n", "x1\r\nx2\r\nx3\r\n", "x1\nx2\nx3"},
        {"refilled past the point read, within a line", "a1\r\na2\r\nparc", "c1\r\nc2\r\nc3 inteira\r\n",
         "c1\nc2\nc3 inteira"},
        // The same bytes up to the point read: only the rest is new.
        {"rewritten with the same start", "a1\r\na2\r\n", "a1\r\na2\r\na3\r\n", "a1\na2\na3"},
    };
    for (const auto& c : casos) {
        std::filesystem::remove(log);
        reescrever(c.antes);
        janela->tmrLogTimer();
        const auto primeiro = inode();
        reescrever(c.depois);
        // With another inode this would be the replaced file tested elsewhere, not a rewrite in
        // place.
        ASSERT_EQ(inode(), primeiro) << c.nome;
        janela->tmrLogTimer();
        EXPECT_EQ(janela->mmoLog->toPlainText().toStdString(), c.mostrado) << c.nome;
    }
}

TEST_F(ConfiguracaoSemPararTest, SimularLeituraStartsOneWorker) {
    int criados = 0;
    // The worker factory is static and so shared by all windows. It is put back before the checks,
    // because the replacement refers to a local of this test and must not outlive it.
    auto anterior = Tform_configuracao_sem_parar::CriarTrabalhador;
    Tform_configuracao_sem_parar::CriarTrabalhador = [&](auto) { ++criados; };
    janela->btnProcessoLeituraClick();
    // The replacement creates no worker, so nothing reports an end, and the second call must be
    // ignored while the first reading counts as running.
    janela->btnProcessoLeituraClick();
    Tform_configuracao_sem_parar::CriarTrabalhador = anterior;
    EXPECT_EQ(criados, 1);
    EXPECT_FALSE(janela->btnProcessoLeitura->isEnabled());
}

TEST_F(ConfiguracaoSemPararTest, ClosingAsksToQuitWithZero) {
    // Qt sends the close event to a hidden window too, so the window need not be shown first.
    janela->close();
    EXPECT_EQ(quits, std::vector<int>{0});
}

}  // namespace
