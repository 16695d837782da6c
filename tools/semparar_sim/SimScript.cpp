/*
 * Turns the text of a simulator script into rules: ParseScript takes it line by line, and
 * ParseRule fills one Rule from the key and value pairs of a line. An unknown key, answer or fill
 * throws, so a misspelt script fails as a whole instead of running with a rule left out.
 */
#include "SimScript.h"

#include <stdexcept>

#include "RuleWords.h"

namespace sim {

// The reverse of the answer names in ParseRule; a new kind has to be added in both places.
const char* KindName(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Approve:
            return "approve";
        case AnswerKind::Code:
            return "code";
        case AnswerKind::NoCode:
            return "nocode";
        case AnswerKind::NotXml:
            return "notxml";
        case AnswerKind::Hang:
            return "hang";
        case AnswerKind::Close:
            return "close";
        case AnswerKind::Reset:
            return "reset";
    }
    return "";
}

// Keys that are absent leave the Rule's defaults. A repeated key overwrites the earlier value,
// except that the "when." conditions add up.
Rule ParseRule(const std::string& line) {
    Rule r;
    r.text = line;
    simcommon::ForEachKeyValue(line, [&r](const std::string& k, const std::string& v) {
        // The key "when.abc" with value 1 becomes the condition (abc, 1). A bare "when." has no
        // name after its five characters and ends as an unknown key.
        if (k.rfind("when.", 0) == 0 && k.size() > 5) {
            r.when.emplace_back(k.substr(5), v);
        } else if (k == "answer") {
            if (v == "approve")
                r.kind = AnswerKind::Approve;
            else if (v == "code")
                r.kind = AnswerKind::Code;
            else if (v == "nocode")
                r.kind = AnswerKind::NoCode;
            else if (v == "notxml")
                r.kind = AnswerKind::NotXml;
            else if (v == "hang")
                r.kind = AnswerKind::Hang;
            else if (v == "close")
                r.kind = AnswerKind::Close;
            else if (v == "reset")
                r.kind = AnswerKind::Reset;
            else
                throw std::runtime_error("resposta desconhecida: " + v);
        } else if (k == "code") {
            r.code = v;
        } else if (k == "nsu") {
            // "none" is a reserved word here: it sets a flag and leaves nsu itself alone.
            if (v == "none")
                r.omitNsu = true;
            else
                r.nsu = v;
        } else if (k == "status") {
            r.status = simcommon::RuleStatus(k, v);
        } else if (k == "body") {
            r.body = v;
        } else if (k == "delay") {
            r.delayMs = simcommon::RuleNumber(k, v);
        } else if (k == "times") {
            r.times = simcommon::RuleNumber(k, v);
        } else if (k == "size") {
            r.size = static_cast<size_t>(simcommon::RuleNumber(k, v));
        } else if (k == "fill") {
            if (v == "text")
                r.fill = Fill::Text;
            else if (v == "elements")
                r.fill = Fill::Elements;
            else
                throw std::runtime_error("preenchimento desconhecido: " + v);
        } else {
            throw std::runtime_error("chave desconhecida: " + k);
        }
    });
    return r;
}

// Rules keep the order of the script's lines.
std::vector<Rule> ParseScript(const std::string& text) {
    std::vector<Rule> rules;
    for (const auto& line : simcommon::RuleLines(text)) rules.push_back(ParseRule(line));
    return rules;
}

}  // namespace sim
