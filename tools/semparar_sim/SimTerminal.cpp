/*
 * Answers each request in one pass under one lock. Terminal::Handle checks method, path and XML,
 * recomputes the validator, picks the first matching rule and builds either a SOAP answer or flags
 * telling the caller to hang, close or reset. Rules come from the command line and then the script
 * file, and used_ counts matches by position in that joined list. Every way out of Handle passes
 * through one closure that logs the request. Waiting is left to the caller, which calls Wait after
 * Handle has returned and released the lock; Stop ends all waits.
 */
#include "SimTerminal.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "framework/ucMd5.h"
#include "platform/XmlDocument.h"

namespace sim {

namespace {

// The request elements, in the order the envelope carries them.
const std::vector<std::string> kElements = {"codigoEstabelecimento",
                                            "dataFimAbastecimento",
                                            "encerranteVolume",
                                            "identificacaoBico",
                                            "identificacaoBomba",
                                            "identificacaoTerminal",
                                            "tipoCombustivel",
                                            "validador",
                                            "valorAbastecimento",
                                            "valorLitro",
                                            "volume"};

constexpr size_t kMaxLoggedAnswer = 4096;

// Pads `xml`, which `tail` will close, to exactly `size` bytes (when there is
// room): one text element, or 12-byte elements and blanks.
void Pad(std::string& xml, const std::string& tail, size_t size, Fill fill) {
    // Never shortens: an answer already at or above the size goes out as it is.
    if (size <= xml.size() + tail.size()) return;
    size_t room = size - xml.size() - tail.size();
    xml.reserve(size);
    if (fill == Fill::Elements) {
        const std::string small = "<a:x>1</a:x>";
        // With room for 30 bytes, two elements take 24 and the last 6 become blanks below.
        for (; room >= small.size(); room -= small.size()) xml += small;
    } else {
        const std::string open = "<a:observacao>", close = "</a:observacao>";
        // The two tags take 29 bytes, so room for 100 gives 71 letters, while room for 20 cannot
        // hold them and is filled with blanks only.
        if (room >= open.size() + close.size()) {
            xml += open;
            xml.append(room - open.size() - close.size(), 'x');
            xml += close;
            room = 0;
        }
    }
    xml.append(room, ' ');
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes out the first point only: "12.345" becomes "12345", and text without a point is unchanged.
std::string WithoutPoint(std::string s) {
    if (size_t p = s.find('.'); p != std::string::npos) s.erase(p, 1);
    return s;
}

// The first of several equal names wins. An absent name gives "", so callers cannot tell it from
// an empty element.
std::string Value(const std::vector<std::pair<std::string, std::string>>& values, const std::string& name) {
    for (const auto& [k, v] : values)
        if (k == name) return v;
    return "";
}

}  // namespace

// The values are joined without separators, so their order and the removed points both change the
// hash. The validador element itself takes no part.
std::string ValidatorText(const std::vector<std::pair<std::string, std::string>>& v) {
    return Value(v, "codigoEstabelecimento") + Value(v, "dataFimAbastecimento") +
           WithoutPoint(Value(v, "encerranteVolume")) + Value(v, "identificacaoBico") + Value(v, "identificacaoBomba") +
           Value(v, "identificacaoTerminal") + Value(v, "tipoCombustivel") +
           WithoutPoint(Value(v, "valorAbastecimento")) + WithoutPoint(Value(v, "valorLitro")) +
           WithoutPoint(Value(v, "volume"));
}

Terminal::Terminal(Options options) : options_(std::move(options)) {
    for (const auto& r : options_.rules) cliRules_.push_back(ParseRule(r));
    // Sized here for the command line rules because CurrentRules resizes used_ only when it loads
    // a changed script; an empty script leaves this size in place.
    used_.assign(cliRules_.size(), 0);
    CurrentRules();  // a bad script file fails at start, not at the first request
}

std::vector<Rule> Terminal::CurrentRules() {
    // Called with mutex_ held (or before any request).
    if (!options_.scriptFile.empty()) {
        std::string text = ReadWhole(options_.scriptFile);
        if (text != fileText_) {
            // The order matters: if parsing throws, fileText_ still holds the old text, so the
            // next request tries the file again, and the old rules and counts stay paired.
            fileRules_ = ParseScript(text);
            fileText_ = text;
            // A changed script restarts the counts of the command line rules too, so their times=
            // limits begin anew.
            used_.assign(cliRules_.size() + fileRules_.size(), 0);
        }
    }
    std::vector<Rule> all = cliRules_;
    all.insert(all.end(), fileRules_.begin(), fileRules_.end());
    return all;
}

void Terminal::Log(const std::string& line) {
    if (options_.logFile.empty()) return;
    // Opened and closed for each line, so a line is in the file before the answer is sent. Handle
    // calls this with mutex_ held, which keeps lines whole and in sequence order.
    std::ofstream out(options_.logFile, std::ios::app | std::ios::binary);
    out << line << '\n';
}

void Terminal::Wait(int ms) {
    // The wait releases mutex_ while it sleeps, so other requests go on. The stopping_ test also
    // covers a Stop() that came before the wait began.
    std::unique_lock lock(mutex_);
    if (ms < 0)
        stopCv_.wait(lock, [&] { return stopping_; });
    else
        stopCv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

void Terminal::Stop() {
    std::lock_guard lock(mutex_);
    // Never set back: every later Wait returns at once, and a second Stop() does no harm.
    stopping_ = true;
    stopCv_.notify_all();
}

Outgoing Terminal::Handle(const Incoming& in) {
    // Held for the whole request, so the sequence number, rule counts, NSU and log line of one
    // request cannot mix with another's.
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json rec;
    rec["seq"] = ++sequence_;
    rec["remote"] = in.remote;
    rec["method"] = in.method;
    rec["target"] = in.target;
    rec["version"] = in.version;
    // Set to an array first so that a request without headers logs [] and not null.
    rec["headers"] = nlohmann::ordered_json::array();
    for (const auto& [k, v] : in.headers) rec["headers"].push_back({k, v});
    rec["body"] = in.body;

    Outgoing out;
    auto finish = [&](const std::string& result) {
        rec["result"] = result;
        rec["status"] = out.status;
        // A padded answer is logged by its beginning and size only.
        rec["answer"] = out.hang ? "" : out.body.substr(0, kMaxLoggedAnswer);
        rec["answerBytes"] = out.body.size();
        Log(rec.dump());
        std::printf("semparar_sim %s #%llu %s %s -> %s\n", options_.address.c_str(),
                    static_cast<unsigned long long>(sequence_), in.method.c_str(), in.target.c_str(), result.c_str());
        std::fflush(stdout);
        return out;
    };
    auto refuse = [&](int status, const std::string& why) {
        out.status = status;
        out.contentType = "text/plain";
        out.body = why + "\n";
        return finish("rejected: " + why);
    };

    // Refused requests get a sequence number and a log line but use up no rule and no NSU.
    if (in.method != "POST") return refuse(405, "metodo nao aceito");
    if (in.target != "/?WSDL") return refuse(404, "caminho desconhecido");

    std::vector<std::pair<std::string, std::string>> values;
    rec["elements"] = nlohmann::ordered_json::array();
    try {
        plat::XmlDocument doc = plat::XmlDocument::Parse(in.body);
        for (const auto& e : doc.ChildrenOf("request")) {
            rec["elements"].push_back({e.qualifiedName, e.namespaceUri, e.text});
            values.emplace_back(e.localName, e.text);
        }
    } catch (const std::exception& e) {
        return refuse(400, std::string("XML invalido: ") + e.what());
    }
    // Only presence is checked; an empty element passes. Extra elements are logged and can be
    // tested by a when. condition.
    for (const auto& name : kElements) {
        bool found = false;
        for (const auto& [k, v] : values) found |= k == name;
        if (!found) return refuse(400, "elemento ausente: " + name);
    }

    const std::string expected = Md5Texto(ValidatorText(values));
    // The comparison is exact, so letter case counts.
    const bool validatorOk = expected == Value(values, "validador");
    rec["validatorExpected"] = expected;
    rec["validatorOk"] = validatorOk;

    Rule rule;  // no rule: approve with a fresh NSU
    std::string ruleText;
    if (validatorOk) {
        std::vector<Rule> rules;
        try {
            rules = CurrentRules();
        } catch (const std::exception& e) {
            return refuse(500, std::string("script invalido: ") + e.what());
        }
        for (size_t i = 0; i < rules.size(); ++i) {
            const Rule& r = rules[i];
            // With times=2 the counts 0 and 1 match; at 2 the rule is passed over and later rules
            // get their turn. times=0 never matches.
            bool match = r.times < 0 || used_[i] < r.times;
            for (const auto& [k, v] : r.when) match = match && Value(values, k) == v;
            if (match) {
                // Only the rule that answers is counted, and a request with a wrong validator
                // never gets here, so it spends no times=.
                ++used_[i];
                rule = r;
                ruleText = r.text;
                break;
            }
        }
    } else {
        rule.kind = AnswerKind::Code;
        rule.code = kCodigoValidadorInvalido;
        ruleText = "validador invalido";
    }
    rec["rule"] = ruleText;

    out.status = rule.status;
    out.delayMs = rule.delayMs;
    // Hang, close and reset come before body=, so a body given with them is ignored.
    if (rule.kind == AnswerKind::Hang) {
        out.hang = true;
        return finish("hang");
    }
    if (rule.kind == AnswerKind::Close || rule.kind == AnswerKind::Reset) {
        out.close = rule.kind == AnswerKind::Close;
        out.reset = rule.kind == AnswerKind::Reset;
        return finish(KindName(rule.kind));
    }
    // A fixed body goes out unpadded and draws no NSU.
    if (rule.body) {
        out.contentType = "text/plain";
        out.body = *rule.body;
        return finish(KindName(rule.kind) + std::string(" (body)"));
    }
    if (rule.kind == AnswerKind::NotXml) {
        out.contentType = "text/plain";
        // The lone "<" makes the text malformed for an XML parser.
        out.body = "Servico indisponivel <\n";
        return finish("notxml");
    }

    std::string nsu;
    bool withNsu = !rule.omitNsu;
    // An explicit nsu= is sent with any code; without one only an approval draws from the counter,
    // starting at "000001". Other answers leave the element out.
    if (rule.nsu) {
        nsu = *rule.nsu;
    } else if (rule.kind == AnswerKind::Approve && withNsu) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%06llu", static_cast<unsigned long long>(nextNsu_++));
        nsu = buf;
    } else {
        withNsu = false;
    }
    std::string code = rule.kind == AnswerKind::Approve ? "0" : rule.code;

    std::string xml =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<statusPagamentoResponse xmlns=\"" +
        plat::EscapeXmlText(options_.nsServico) +
        "\">"
        "<a:result xmlns:a=\"" +
        plat::EscapeXmlText(options_.nsDados) + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">";
    // Values from the request are escaped again here, since parsing has already decoded them.
    auto el = [&](const std::string& name, const std::string& text) {
        xml += "<a:" + name + ">" + plat::EscapeXmlText(text) + "</a:" + name + ">";
    };
    el("codigoEstabelecimento", Value(values, "codigoEstabelecimento"));
    // The element is left out altogether, not sent empty.
    if (rule.kind != AnswerKind::NoCode) el("codigoResposta", code);
    el("dataFimAbastecimento", Value(values, "dataFimAbastecimento"));
    el("identificacaoBico", Value(values, "identificacaoBico"));
    el("identificacaoBomba", Value(values, "identificacaoBomba"));
    el("identificacaoTerminal", Value(values, "identificacaoTerminal"));
    if (withNsu) el("nsuSemParar", nsu);
    xml += "<a:nsuTerminal i:nil=\"true\"/><a:numCPFCNPJ i:nil=\"true\"/>";
    el("tipoCombustivel", Value(values, "tipoCombustivel"));
    el("validador", Value(values, "validador"));
    el("valorAbastecimento", Value(values, "valorAbastecimento"));
    el("volume", Value(values, "volume"));
    const std::string tail = "</a:result></statusPagamentoResponse></s:Body></s:Envelope>";
    // Padding goes in before the closing tags and allows for their length, so the finished answer
    // has the exact size.
    Pad(xml, tail, rule.size, rule.fill);
    xml += tail;
    out.contentType = "text/xml; charset=utf-8";
    out.body = xml;
    std::string result = rule.kind == AnswerKind::NoCode ? "nocode" : "code=" + code;
    if (withNsu) result += " nsu=" + nsu;
    if (rule.size) result += " bytes=" + std::to_string(xml.size());
    return finish(result);
}

}  // namespace sim
