#pragma once
// The simulated web service's rules (grammar in WebServiceSim.h): one line of
// key=value words each, blank lines and lines starting with '#' skipped.
#include <string>
#include <utility>
#include <vector>

namespace wssim {

enum class Drop { None, Hang, Close, Reset };

struct Rule {
    std::string text;  // the line as written, for the request record
    std::string path;  // "*": any
    std::string method;
    int status = 200;
    bool hasBody = false;
    std::string body;
    std::string bodyFile;  // read at each answer, for bodies too large for a rule line
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;
    Drop drop = Drop::None;
    int times = -1;  // -1: unlimited
    int used = 0;

    bool Matches(const std::string& method, const std::string& path) const;
    bool UsedUp() const { return times >= 0 && used >= times; }
};

// Throws std::runtime_error naming the bad word.
Rule ParseRule(const std::string& line);
std::vector<Rule> ParseRules(const std::string& text);

}  // namespace wssim
