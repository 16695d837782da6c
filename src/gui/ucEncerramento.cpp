/*
 * Keeps one process-wide exit handler behind a mutex and passes it the code, or calls Qt's own
 * exit when none is set.
 */
#include "gui/ucEncerramento.h"

#include <QCoreApplication>
#include <mutex>

namespace gui {
namespace {
std::mutex g_lock;
std::function<void(int)> g_handler;
}  // namespace

void SetPedidoEncerrar(std::function<void(int)> handler) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_handler = std::move(handler);
}

void PedidoEncerrar(int codigo) {
    std::function<void(int)> handler;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Copied so that it runs unlocked: a handler may itself call SetPedidoEncerrar.
        handler = g_handler;
    }
    if (handler)
        handler(codigo);
    else
        QCoreApplication::exit(codigo);
}

}  // namespace gui
