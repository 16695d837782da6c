#pragma once
// Message boxes and questions. Promises:
// - The process-wide instance (CurrentDialogs) never blocks until a window
//   implementation is installed: LoggingDialogs writes the text to its sink
//   (standard error unless given one) and gives the default answer, since a
//   message box in an unattended service would wait forever.
// - SetDialogs replaces it (the configuration window installs its Qt one;
//   service mode installs a LoggingDialogs that writes to the log).
#include <functional>
#include <memory>
#include <string>

namespace plat {

enum class DialogIcon { Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ShowMessage(const std::string& text, const std::string& caption, DialogIcon icon) = 0;
    // Yes/no question; returns true for yes.
    virtual bool Ask(const std::string& text, const std::string& caption, bool defaultAnswer) = 0;
};

class LoggingDialogs : public Dialogs {
public:
    using Sink = std::function<void(const std::string&)>;
    explicit LoggingDialogs(Sink sink = {});
    void ShowMessage(const std::string& text, const std::string& caption, DialogIcon icon) override;
    bool Ask(const std::string& text, const std::string& caption, bool defaultAnswer) override;

private:
    Sink sink_;
};

std::shared_ptr<Dialogs> CurrentDialogs();
void SetDialogs(std::shared_ptr<Dialogs> dialogs);

}  // namespace plat
