#include "GuiTestSupport.h"

#include <QDir>
#include <QPixmap>

#include "gui/ucEncerramento.h"
#include "support/TestSupport.h"

namespace guitest {

QApplication& App() {
    static int argc = 1;
    static char nome[] = "test_gui";
    static char* argv[] = {nome, nullptr};
    static QApplication app(argc, argv);
    return app;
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
    widget.grab().save(pasta + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace guitest
