#pragma once
// What the window tests share: one QApplication (offscreen), dialogs that
// record every box and answer from a script, a recorded quit request, and
// screenshots into build/test/screenshots.
#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "support/RecordingDialogs.h"

namespace guitest {

QApplication& App();

using testsupport::RecordingDialogs;
using Box = RecordingDialogs::Box;

// Installs recording dialogs and a recorded quit request while it lives.
class GuiFixture {
public:
    GuiFixture();
    ~GuiFixture();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::vector<int> quits;
};

// Saves the widget's picture as build/test/screenshots/<name>.png.
void Screenshot(QWidget& widget, const std::string& name);

}  // namespace guitest
