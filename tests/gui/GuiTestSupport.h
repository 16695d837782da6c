#pragma once
// What the window tests share: one QApplication (offscreen), dialogs that
// record every box and answer from a script, a recorded quit request, and
// screenshots into build/test/screenshots.
#include <QApplication>
#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace guitest {

QApplication& App();

struct Box {
    std::string text;
    std::string caption;
    uint32_t flags = 0;
};

class RecordingDialogs : public plat::Dialogs {
public:
    std::vector<Box> boxes;
    std::vector<std::string> prompts;
    std::deque<std::optional<std::string>> answers;  // input box answers, in order; then cancel
    plat::DialogResult MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        boxes.push_back({text, caption, flags});
        return plat::DialogResult::OK;
    }
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initialText) override {
        prompts.push_back(caption + "|" + prompt + "|" + initialText);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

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
