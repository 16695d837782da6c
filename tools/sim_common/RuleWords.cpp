/*
 * Turns rule text into checked pieces without keeping anything between calls. RuleLines picks the
 * lines that count, ForEachKeyValue has SplitWords cut one into words and parts each at its '=',
 * and RuleStatus builds on RuleNumber to check a value.
 */
#include "RuleWords.h"

#include <sstream>
#include <stdexcept>

namespace simcommon {

std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size())
                cur += line[++i];
            else if (c == '"')
                quoted = false;
            else
                cur += c;
        } else if (c == '"') {
            // A quote may open inside a word: body="a b" gives the one word body=a b. Setting
            // inWord keeps an empty "" as a word.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quoted) throw std::runtime_error("aspas sem fechamento: " + line);
    if (inWord) words.push_back(cur);
    return words;
}

void ForEachKeyValue(const std::string& line,
                     const std::function<void(const std::string& key, const std::string& value)>& onPair) {
    // An unclosed quote throws before the first onPair, but a word without '=' throws after the
    // earlier pairs were delivered.
    for (const auto& w : SplitWords(line)) {
        size_t eq = w.find('=');
        if (eq == std::string::npos) throw std::runtime_error("palavra sem '=': " + w);
        // Only the first '=' splits: path=/a=b gives the value /a=b.
        onPair(w.substr(0, eq), w.substr(eq + 1));
    }
}

int RuleNumber(const std::string& key, const std::string& value) {
    try {
        size_t used = 0;
        int n = std::stoi(value, &used);
        // stoi stops at the first character it cannot use, so used must reach the end: 12x is
        // refused.
        if (used == value.size() && n >= 0) return n;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("valor invalido para " + key + ": " + value);
}

int RuleStatus(const std::string& key, const std::string& value) {
    const int status = RuleNumber(key, value);
    if (status < 100 || status > 599) throw std::runtime_error("status invalido: " + value);
    return status;
}

std::vector<std::string> RuleLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        lines.push_back(line.substr(first));
    }
    return lines;
}

}  // namespace simcommon
