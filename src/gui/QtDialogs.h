#pragma once
// Message boxes and the input box as Qt windows. Called from another thread,
// the box shows on the GUI thread and the caller waits for the answer.
// "\r\n" in a text is one line break.
#include "platform/Dialogs.h"

namespace gui {

class QtDialogs : public plat::Dialogs {
public:
    plat::DialogResult MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initialText) override;
};

// True under Qt's offscreen or minimal platform, where nobody can answer a box.
bool PlataformaSemTela();

}  // namespace gui
