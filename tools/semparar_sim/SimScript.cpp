#include "SimScript.h"

#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

std::vector<std::string> Words(const std::string& line) {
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

int Number(const std::string& key, const std::string& v) {
    try {
        size_t used = 0;
        int n = std::stoi(v, &used);
        if (used == v.size() && n >= 0) return n;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("valor invalido para " + key + ": " + v);
}

}  // namespace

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

Rule ParseRule(const std::string& line) {
    Rule r;
    r.text = line;
    for (const auto& w : Words(line)) {
        size_t eq = w.find('=');
        if (eq == std::string::npos) throw std::runtime_error("palavra sem '=': " + w);
        std::string k = w.substr(0, eq), v = w.substr(eq + 1);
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
            if (v == "none")
                r.omitNsu = true;
            else
                r.nsu = v;
        } else if (k == "status") {
            r.status = Number(k, v);
            if (r.status < 100 || r.status > 599) throw std::runtime_error("status invalido: " + v);
        } else if (k == "body") {
            r.body = v;
        } else if (k == "delay") {
            r.delayMs = Number(k, v);
        } else if (k == "times") {
            r.times = Number(k, v);
        } else if (k == "size") {
            r.size = static_cast<size_t>(Number(k, v));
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
    }
    return r;
}

std::vector<Rule> ParseScript(const std::string& text) {
    std::vector<Rule> rules;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        rules.push_back(ParseRule(line.substr(first)));
    }
    return rules;
}

}  // namespace sim
