#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>

#include "gui/ucEncerramento.h"
#include "support/TestSupport.h"

namespace guitest {

namespace {

int g_argc = 1;
char g_nome[] = "test_gui";
char* g_argv[] = {g_nome, nullptr};

// The application lives from the first test to the end of the run and goes
// before the process's exit handlers, which Qt's own statics need.
class QtAmbiente : public ::testing::Environment {
public:
    void TearDown() override { app.reset(); }
    std::unique_ptr<QApplication> app;
};
QtAmbiente* const g_ambiente = static_cast<QtAmbiente*>(::testing::AddGlobalTestEnvironment(new QtAmbiente));

}  // namespace

QApplication& App() {
    if (!g_ambiente->app) g_ambiente->app = std::make_unique<QApplication>(g_argc, g_argv);
    return *g_ambiente->app;
}

GuiFixture::GuiFixture() {
    App();
    plat::SetDialogs(dialogs);
    gui::SetPedidoEncerrar([this](int codigo) { quits.push_back(codigo); });
}

GuiFixture::~GuiFixture() {
    gui::SetPedidoEncerrar({});
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>());
}

void Screenshot(QWidget& widget, const std::string& name) {
    const QString pasta = QString::fromStdString(testsupport::BinaryDir() + "/screenshots");
    QDir().mkpath(pasta);
    const QImage imagem = widget.grab().toImage();
    // Window-sized and not blank: more than one colour drawn.
    EXPECT_EQ(imagem.size(), widget.size()) << name;
    bool variado = false;
    for (int y = 0; y < imagem.height() && !variado; y += 3)
        for (int x = 0; x < imagem.width() && !variado; x += 3) variado = imagem.pixel(x, y) != imagem.pixel(0, 0);
    EXPECT_TRUE(variado) << name;
    imagem.save(pasta + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace guitest
