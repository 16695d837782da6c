/*
 * Runs a function on the thread that owns the QCoreApplication and hands whatever it throws back
 * to the calling thread.
 */
#include "gui/QtMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

#include "platform/Exceptions.h"

namespace gui {

void RunOnGuiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw plat::Exception("Nenhuma aplicação gráfica em execução");
    // A blocking queued call from the GUI thread to itself would deadlock, so there fn runs
    // directly and throws straight to the caller.
    if (QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    std::exception_ptr erro;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                fn();
            } catch (...) {
                erro = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (erro) std::rethrow_exception(erro);
}

void QtMainThread::runSync(const std::function<void()>& fn) { RunOnGuiThread(fn); }

}  // namespace gui
