#pragma once
// The simulators' rules are lines of key=value words; these read them. Errors
// are std::runtime_error naming the bad word.
#include <functional>
#include <string>
#include <vector>

namespace simcommon {

// Splits a line into words; a double-quoted part may hold blanks, and "\""
// and "\\" inside it. Throws for an unclosed quote.
std::vector<std::string> SplitWords(const std::string& line);

// Calls onPair with the key and the value of each word of the line, in order;
// throws for a word without '='.
void ForEachKeyValue(const std::string& line,
                     const std::function<void(const std::string& key, const std::string& value)>& onPair);

// A whole number of zero or more, the value of key.
int RuleNumber(const std::string& key, const std::string& value);

// An HTTP status (100 to 599), the value of key.
int RuleStatus(const std::string& key, const std::string& value);

// The rule lines of a text, leading blanks taken off: blank lines and lines
// starting with '#' are skipped.
std::vector<std::string> RuleLines(const std::string& text);

}  // namespace simcommon
