/*
 * Turns rule lines into Rule values and tells whether a rule fits a request. ParseRule throws at
 * the first bad word, so one bad line makes ParseRules return no rules at all. Counting the uses
 * is left to the caller.
 */
#include "SimRules.h"

#include <cctype>
#include <stdexcept>

#include "RuleWords.h"

namespace wssim {

namespace {

bool IsToken(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && std::string("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string::npos)
            return false;
    return true;
}

// The explicit length 3 makes the NUL one of the characters searched for; a plain literal would
// end before it.
bool HasLineBreak(const std::string& v) { return v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

bool Rule::Matches(const std::string& m, const std::string& p) const {
    // The comparison is exact and case-sensitive: method=get does not match GET.
    return (path == "*" || path == p) && (method.empty() || method == m);
}

Rule ParseRule(const std::string& line) {
    Rule r;
    r.text = line;
    // Words may come in any order. A repeated key replaces the earlier value, except
    // header.<Name>, which adds another header.
    simcommon::ForEachKeyValue(line, [&r](const std::string& k, const std::string& v) {
        if (k == "path") {
            if (v.empty() || (v != "*" && v[0] != '/')) throw std::runtime_error("caminho invalido: " + v);
            r.path = v;
        } else if (k == "method") {
            r.method = v;
        } else if (k == "status") {
            r.status = simcommon::RuleStatus(k, v);
        } else if (k == "body") {
            // Kept apart from body so that an empty body= still replaces the built-in answer.
            r.hasBody = true;
            r.body = v;
        } else if (k == "bodyfile") {
            if (v.empty()) throw std::runtime_error("bodyfile vazio");
            r.hasBody = true;
            // When a rule has both body= and bodyfile=, the file is what gets sent.
            r.bodyFile = v;
        } else if (k == "type") {
            if (HasLineBreak(v)) throw std::runtime_error("tipo invalido");
            r.contentType = v;
        } else if (k.rfind("header.", 0) == 0) {
            // Skips the 7 characters of "header.": header.X-A=1 gives the name X-A.
            std::string name = k.substr(7);
            if (!IsToken(name) || HasLineBreak(v)) throw std::runtime_error("cabecalho invalido: " + name);
            r.headers.emplace_back(name, v);
        } else if (k == "delay") {
            r.delayMs = simcommon::RuleNumber(k, v);
        } else if (k == "times") {
            r.times = simcommon::RuleNumber(k, v);
        } else if (k == "answer") {
            if (v == "hang")
                r.drop = Drop::Hang;
            else if (v == "close")
                r.drop = Drop::Close;
            else if (v == "reset")
                r.drop = Drop::Reset;
            else
                throw std::runtime_error("resposta desconhecida: " + v);
        } else {
            throw std::runtime_error("chave desconhecida: " + k);
        }
    });
    // Checked only after the last word, because path= may stand anywhere in the line.
    if (r.path.empty()) throw std::runtime_error("regra sem path=: " + line);
    return r;
}

std::vector<Rule> ParseRules(const std::string& text) {
    std::vector<Rule> rules;
    for (const auto& line : simcommon::RuleLines(text)) rules.push_back(ParseRule(line));
    return rules;
}

}  // namespace wssim
