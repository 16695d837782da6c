#pragma once
// The main thread of the configuration mode: Qt's GUI thread. runSync posts
// the call to the GUI event loop and waits; on the GUI thread it runs at once.
// What the call threw is rethrown in the caller.
#include "platform/MainThread.h"

namespace gui {

class QtMainThread : public plat::MainThread {
public:
    void runSync(const std::function<void()>& fn) override;
    // The GUI loop is QApplication's: these have nothing to serve.
    void runLoop() override {}
    void requestStop() override {}
};

// Runs fn on the GUI thread and waits (at once when already there).
void RunOnGuiThread(const std::function<void()>& fn);

}  // namespace gui
