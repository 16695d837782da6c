#pragma once
// Dialogs that record every box and input prompt, press a set button and
// answer input boxes from a queue.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

namespace testsupport {

class RecordingDialogs : public plat::Dialogs {
public:
    struct Box {
        std::string text;
        std::string caption;
        uint32_t flags = 0;
    };
    std::vector<Box> boxes;
    std::vector<std::string> prompts;                    // "caption|prompt|initialText"
    std::deque<std::optional<std::string>> answers;      // input box answers, in order; then cancel
    plat::DialogResult button = plat::DialogResult::OK;  // what every message box answers

    plat::DialogResult MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        boxes.push_back({text, caption, flags});
        return button;
    }
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initialText) override {
        prompts.push_back(caption + "|" + prompt + "|" + initialText);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }

    // The texts of the boxes, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Box& b : boxes) out.push_back(b.text);
        return out;
    }
};

}  // namespace testsupport
