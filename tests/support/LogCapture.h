#pragma once
// Log lines of one test: switches to the direct log writer (so lines are in
// the file at once) under a fresh TempRoot, and reads the messages back
// without their time stamps.
#include <string>
#include <vector>

#include "framework/ucLog.h"
#include "support/TestSupport.h"

namespace testsupport {

class LogCapture {
public:
    LogCapture() : previous_(LogRapido.load()) { LogRapido = false; }
    ~LogCapture() { LogRapido = previous_; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages logged so far (the "yyyy-mm-dd hh:nn:ss.zzz " stamp removed).
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& line : ReadLines(GetArquivoLog())) out.push_back(line.size() > 24 ? line.substr(24) : "");
        return out;
    }
    std::string Text() const { return ReadFile(GetArquivoLog()); }
    // How many messages so far hold text.
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& m : Messages()) n += m.find(text) != std::string::npos;
        return n;
    }

private:
    bool previous_;
};

}  // namespace testsupport
