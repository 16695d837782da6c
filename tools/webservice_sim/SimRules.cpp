#include "SimRules.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace wssim {

namespace {

int Number(const std::string& key, const std::string& v) {
    try {
        size_t used = 0;
        int n = std::stoi(v, &used);
        if (used == v.size() && n >= 0) return n;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("valor invalido para " + key + ": " + v);
}

bool IsToken(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && std::string("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string::npos)
            return false;
    return true;
}

bool HasLineBreak(const std::string& v) { return v.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

}  // namespace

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

bool Rule::Matches(const std::string& m, const std::string& p) const {
    return (path == "*" || path == p) && (method.empty() || method == m);
}

Rule ParseRule(const std::string& line) {
    Rule r;
    r.text = line;
    for (const auto& w : SplitWords(line)) {
        size_t eq = w.find('=');
        if (eq == std::string::npos) throw std::runtime_error("palavra sem '=': " + w);
        std::string k = w.substr(0, eq), v = w.substr(eq + 1);
        if (k == "path") {
            if (v.empty() || (v != "*" && v[0] != '/')) throw std::runtime_error("caminho invalido: " + v);
            r.path = v;
        } else if (k == "method") {
            r.method = v;
        } else if (k == "status") {
            r.status = Number(k, v);
            if (r.status < 100 || r.status > 599) throw std::runtime_error("status invalido: " + v);
        } else if (k == "body") {
            r.hasBody = true;
            r.body = v;
        } else if (k == "type") {
            if (HasLineBreak(v)) throw std::runtime_error("tipo invalido");
            r.contentType = v;
        } else if (k.rfind("header.", 0) == 0) {
            std::string name = k.substr(7);
            if (!IsToken(name) || HasLineBreak(v)) throw std::runtime_error("cabecalho invalido: " + name);
            r.headers.emplace_back(name, v);
        } else if (k == "delay") {
            r.delayMs = Number(k, v);
        } else if (k == "times") {
            r.times = Number(k, v);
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
    }
    if (r.path.empty()) throw std::runtime_error("regra sem path=: " + line);
    return r;
}

std::vector<Rule> ParseRules(const std::string& text) {
    std::vector<Rule> rules;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        rules.push_back(ParseRule(line.substr(first)));
    }
    return rules;
}

}  // namespace wssim
