// The configuration window's show, F3 and connection button on the station database.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "GuiTestSupport.h"
#include "gui/uform_config_conexao.h"
#include "gui/uform_configuracao_sem_parar.h"
#include "support/FakeServiceManager.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"

namespace {

class ConfiguracaoSemPararShowTest : public ::testing::Test, public guitest::GuiFixture {
protected:
    testsupport::TempRoot root;
    testsupport::PgTestDatabase db;
    std::shared_ptr<testsupport::FakeServiceManager> manager = std::make_shared<testsupport::FakeServiceManager>();
};

TEST_F(ConfiguracaoSemPararShowTest, ShowConnectsChecksTheLogBoxAndReadsTheServiceOnce) {
    manager->units["ServicoSemParar"] = {};
    manager->states["ServicoSemParar"] = plat::ServiceState::Stopped;
    Tform_configuracao_sem_parar janela(manager);
    janela.show();
    ASSERT_NE(janela.FConexao, nullptr);
    // Centred on the screen, client area 719 x 339.
    ASSERT_NE(janela.screen(), nullptr);
    EXPECT_EQ(janela.geometry().size(), QSize(719, 339));
    EXPECT_EQ(janela.frameGeometry().center(), janela.screen()->availableGeometry().center());
    EXPECT_TRUE(janela.cxCbxAtualizarLog->isChecked());
    EXPECT_TRUE(janela.tmrLog->isActive());
    EXPECT_TRUE(janela.btnStart->isEnabled());
    EXPECT_EQ(janela.stsMessage->currentMessage().toStdString(), "Serviço Parado");
    // Hidden and shown again by the program: the show's work is not repeated.
    const auto leituras = manager->calls.size();
    janela.hide();
    janela.show();
    EXPECT_EQ(manager->calls.size(), leituras);

    // F3 reads the service again.
    manager->states["ServicoSemParar"] = plat::ServiceState::Running;
    janela.actConfigurarServico->trigger();
    EXPECT_EQ(janela.stsMessage->currentMessage().toStdString(), "Serviço em Execução");
    EXPECT_TRUE(dialogs->boxes.empty());
    janela.hide();
}

TEST_F(ConfiguracaoSemPararShowTest, ConnectionButtonOpensTheSettingsWindowModallyOnPdvService) {
    Tform_configuracao_sem_parar janela(manager);
    std::string arquivo;
    bool configurador = true;
    bool modal = false;
    QTimer atende;
    QObject::connect(&atende, &QTimer::timeout, [&] {
        if (auto* j = dynamic_cast<Tform_configura_conexao*>(QApplication::activeModalWidget())) {
            arquivo = j->ini->FileName();
            configurador = j->bConfigurador;
            modal = j->isModal();
            guitest::Screenshot(*j, "conexao_pela_configuracao");
            j->done(0);
        }
    });
    atende.start(10);
    janela.btnConexaoClick();
    EXPECT_EQ(arquivo, root.path() + "/Conf/PDVService.ini");
    EXPECT_FALSE(configurador);
    EXPECT_TRUE(modal);
}

// The real trial worker on a database without the station's tables: its
// creation fails on its own thread, the error reaches the window as any
// handler's (logged, error box), and "Simular Leitura" can be tried again.
TEST(ConfiguracaoSemPararTrabalhadorTest, WorkerThatCannotStartShowsItsErrorAndAllowsAnotherTry) {
    guitest::GuiFixture gui;
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db(false);
    Tform_configuracao_sem_parar janela(std::make_shared<testsupport::FakeServiceManager>());
    janela.show();
    const std::string erro = "relation \"empresa\" does not exist";
    // The show's schema update meets the missing table too.
    const size_t caixasDaAbertura = gui.dialogs->boxes.size();
    const int errosDaAbertura = log.Count("ERRO->EDatabaseError: " + erro);
    for (size_t tentativa = 1; tentativa <= 2; ++tentativa) {
        janela.btnProcessoLeitura->click();
        EXPECT_FALSE(janela.btnProcessoLeitura->isEnabled());
        // A bound only a hung worker reaches.
        ASSERT_TRUE(QTest::qWaitFor([&] { return janela.btnProcessoLeitura->isEnabled(); }, 300000));
        ASSERT_EQ(gui.dialogs->boxes.size(), caixasDaAbertura + tentativa);
        const auto& caixa = gui.dialogs->boxes.back();
        EXPECT_NE(caixa.text.find(erro), std::string::npos) << caixa.text;
        EXPECT_EQ(plat::DecodeMessageBoxFlags(caixa.flags).icon, plat::DialogIcon::Error);
        EXPECT_EQ(log.Count("ERRO->EDatabaseError: " + erro), errosDaAbertura + static_cast<int>(tentativa));
        EXPECT_EQ(log.Count("Criou Thread"), static_cast<int>(tentativa));
        EXPECT_TRUE(janela.isVisible());
    }
    janela.hide();
}

}  // namespace
