// The Qt main thread and dialogs: work from another thread runs on the GUI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <future>

#include "GuiTestSupport.h"
#include "gui/QtDialogs.h"
#include "gui/QtMainThread.h"
#include "platform/Exceptions.h"

namespace {

// Serves the GUI loop until the future is ready.
template <typename T>
T Esperar(std::future<T>& f) {
    // The zero wait polls without blocking, and each pass serves pending events. Calling get()
    // straight away would deadlock: the worker waits for the GUI thread while the GUI thread waits
    // for the worker.
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Also rethrows here whatever exception escaped the worker.
    return f.get();
}

TEST(QtPlataformaTest, RunSyncRunsOnTheGuiThreadAndRethrows) {
    auto& app = guitest::App();
    gui::QtMainThread main;
    QThread* onde = nullptr;
    // No event loop is running at this point, so a call that was queued instead of run directly
    // would wait forever.
    main.runSync([&] { onde = QThread::currentThread(); });  // on the GUI thread: at once
    EXPECT_EQ(onde, app.thread());
    // launch::async forces a real second thread; a deferred task would never report ready and
    // Esperar would spin without end.
    auto f = std::async(std::launch::async, [&] {
        main.runSync([&] { onde = QThread::currentThread(); });
        try {
            // Thrown on the GUI thread and caught in the worker by its concrete type, so the
            // hand-off must keep both type and message.
            main.runSync([] { throw plat::EServiceError("falhou"); });
        } catch (const plat::EServiceError& e) {
            return std::string(e.what());
        }
        // Reached when nothing was thrown; the empty text then fails the comparison with "falhou".
        return std::string();
    });
    EXPECT_EQ(Esperar(f), "falhou");
    EXPECT_EQ(onde, app.thread());
}

TEST(QtPlataformaTest, MessageBoxFromAnotherThreadShowsOnTheGuiThread) {
    auto& app = guitest::App();
    gui::QtDialogs dialogs;
    QThread* onde = nullptr;
    QString texto;
    bool temCancelar = false;
    // Answers the box the moment it shows.
    QTimer atende;
    // The timer fires on the GUI thread, inside the box's own modal loop. Ticks before the box is
    // up find no modal widget and do nothing, so the next one tries again.
    QObject::connect(&atende, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            onde = QThread::currentThread();
            texto = caixa->text();
            temCancelar = caixa->button(QMessageBox::Cancel) != nullptr;
            guitest::Screenshot(*caixa, "caixa_mensagem");
            // Comes last, since it ends the box: what the checks need has been copied out by then.
            caixa->button(QMessageBox::Ok)->click();
        }
    });
    atende.start(10);
    auto f = std::async(std::launch::async, [&] {
        return dialogs.MessageBox("linha 1\r\nlinha 2", "Pumptagio",
                                  plat::MessageBoxFlags::OKCancel | plat::MessageBoxFlags::IconWarning);
    });
    EXPECT_EQ(Esperar(f), plat::DialogResult::OK);
    EXPECT_EQ(onde, app.thread());
    // The "\r\n" passed in reaches the box as a plain "\n".
    EXPECT_EQ(texto.toStdString(), "linha 1\nlinha 2");
    EXPECT_TRUE(temCancelar);
}

TEST(QtPlataformaTest, BoxWithoutIconTopMostAndTheInputBox) {
    guitest::App();
    gui::QtDialogs dialogs;
    // Starts at a value other than the expected NoIcon, so the check can pass through the
    // handler's reading alone.
    QMessageBox::Icon icone = QMessageBox::Information;
    bool topo = false;
    QString legenda, rotulo, inicial;
    QTimer atende;
    // Both dialogs below are called from the GUI thread and block it; their nested loops keep this
    // timer running, and the one handler tells them apart by type.
    QObject::connect(&atende, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            icone = caixa->icon();
            topo = caixa->windowFlags() & Qt::WindowStaysOnTopHint;
            caixa->button(QMessageBox::No)->click();
        } else if (auto* entrada = qobject_cast<QInputDialog*>(w)) {
            legenda = entrada->windowTitle();
            rotulo = entrada->labelText();
            // Read before setTextValue replaces it: "x" is the initial text, "abc" the answer that
            // InputBox returns.
            inicial = entrada->textValue();
            entrada->setTextValue("abc");
            entrada->accept();
        }
    });
    atende.start(10);
    EXPECT_EQ(dialogs.MessageBox("?", "Pumptagio", plat::MessageBoxFlags::YesNo | plat::MessageBoxFlags::TopMost),
              plat::DialogResult::No);
    EXPECT_EQ(icone, QMessageBox::NoIcon);
    EXPECT_TRUE(topo);
    EXPECT_EQ(dialogs.InputBox("Pumptagio", "Digite o nome do banco :", "x"), std::optional<std::string>("abc"));
    EXPECT_EQ(legenda.toStdString(), "Pumptagio");
    EXPECT_EQ(rotulo.toStdString(), "Digite o nome do banco :");
    EXPECT_EQ(inicial.toStdString(), "x");
}

TEST(QtPlataformaTest, OffscreenCountsAsNoScreen) {
    // Qt loads its platform plugin while constructing the application, so this comes before the
    // question about the screen.
    guitest::App();
    EXPECT_TRUE(gui::PlataformaSemTela());
}

}  // namespace
