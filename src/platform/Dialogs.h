#pragma once
// Message boxes and the one-line input box. Promises:
// - Message boxes take the system's numeric message-box flags; every
//   implementation reads them through DecodeMessageBoxFlags, so a flag value
//   means the same box everywhere.
// - The process-wide instance (CurrentDialogs) never blocks until a window
//   implementation is installed: LoggingDialogs writes one line per box to its
//   sink (standard error unless given one) and answers as a dismissed box:
//   Cancel when the box has one, otherwise Other, never the default button
//   (nobody saw the question, so nobody said Yes to it).
// - SetDialogs replaces it (the configuration window installs its Qt one;
//   service mode installs a LoggingDialogs that writes to the log).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

// The button pressed; Other for a box that was not shown or a button without
// a result of its own (Try Again, Continue).
enum class DialogResult { OK, Cancel, Abort, Retry, Ignore, Yes, No, Other };
enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButton { OK, Cancel, Abort, Retry, Ignore, Yes, No, TryAgain, Continue };

// The message-box flags a box is asked for.
namespace MessageBoxFlags {
constexpr uint32_t OK = 0x0, OKCancel = 0x1, AbortRetryIgnore = 0x2, YesNoCancel = 0x3, YesNo = 0x4, RetryCancel = 0x5,
                   CancelTryContinue = 0x6;
constexpr uint32_t IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInformation = 0x40;
constexpr uint32_t DefaultButton2 = 0x100, DefaultButton3 = 0x200, DefaultButton4 = 0x300;
constexpr uint32_t TopMost = 0x40000;
}  // namespace MessageBoxFlags

// What a flag value asks for.
struct MessageBoxStyle {
    bool refused = false;               // button set 7 to 15: no box is shown, the answer is Other
    std::vector<DialogButton> buttons;  // left to right; empty when refused
    DialogIcon icon = DialogIcon::None;
    size_t defaultButton = 0;  // index into buttons
    bool topMost = false;
};

// Buttons from flags & 0xF, icon from flags & 0xF0 (other values: none),
// default button from flags & 0xF00 (one the box lacks: the first), top-most
// from 0x40000; other bits are ignored.
MessageBoxStyle DecodeMessageBoxFlags(uint32_t flags);
// The result a button gives.
DialogResult ResultOf(DialogButton button);

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual DialogResult MessageBox(const std::string& text, const std::string& caption, uint32_t flags) = 0;
    // OK gives the text typed, Cancel none.
    virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& initialText) = 0;

    // A top-most OK box with the icon.
    void ShowMessage(const std::string& text, const std::string& caption, DialogIcon icon);
};

class LoggingDialogs : public Dialogs {
public:
    using Sink = std::function<void(const std::string&)>;
    explicit LoggingDialogs(Sink sink = {});
    DialogResult MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initialText) override;

private:
    Sink sink_;
};

std::shared_ptr<Dialogs> CurrentDialogs();
void SetDialogs(std::shared_ptr<Dialogs> dialogs);

}  // namespace plat
