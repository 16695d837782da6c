// The simulated terminal over real HTTP on loopback, asked the way the
// service asks it (plat::HttpClient, the exchange's request shape).
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "framework/ucMd5.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"
#include "platform/XmlDocument.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// The values of one fueling, with defaults that form a complete approvable request. A test changes
// single fields, and Envelope() then computes the validator from the changed values, so a request
// stays consistent unless validator is set by hand.
struct Fueling {
    std::string estab = "77", dataHora = "2024-05-01T13:45:10", encerrante = "4321.75", bico = "3", bomba = "12",
                anp = "320102001", total = "50.5", pu = "5.05", litros = "10";
    std::string validator;  // empty: the right one

    std::string Envelope() const {
        // Drops the first decimal point and neither pads nor rounds: "4321.75" becomes "432175",
        // "50.5" becomes "505", and "10" stays as it is.
        auto noPoint = [](std::string s) {
            if (size_t p = s.find('.'); p != std::string::npos) s.erase(p, 1);
            return s;
        };
        // The hash covers the values joined without separators, in the order of their elements
        // below. With the defaults it starts "77" + "2024-05-01T13:45:10" + "432175" + "3" + "12"
        // + "1". The date keeps its punctuation. The literal "1" has to match the
        // identificacaoTerminal element, or the simulator would compute another hash.
        std::string v = validator.empty() ? Md5Texto(estab + dataHora + noPoint(encerrante) + bico + bomba + "1" + anp +
                                                     noPoint(total) + noPoint(pu) + noPoint(litros))
                                          : validator;
        std::string x =
            "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:tem=\"http://tempuri.org/\" "
            "xmlns:int=\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\">"
            "<soapenv:Header/><soapenv:Body><tem:statusPagamento><tem:request>";
        auto el = [&](const std::string& n, const std::string& t) {
            std::string escaped;
            // One pass over the characters, so the ampersand of an entity just written is not
            // escaped again: "A&B<1>" becomes "A&amp;B&lt;1&gt;". The hash above was taken from
            // the unescaped text.
            for (char c : t) escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
            x += "<int:" + n + ">" + escaped + "</int:" + n + ">";
        };
        // The order of these calls is checked by LogsTheRequestAndApprovesTheExampleFueling, which
        // also finds the validator by its position.
        el("codigoEstabelecimento", estab);
        el("dataFimAbastecimento", dataHora);
        el("encerranteVolume", encerrante);
        el("identificacaoBico", bico);
        el("identificacaoBomba", bomba);
        el("identificacaoTerminal", "1");
        el("tipoCombustivel", anp);
        el("validador", v);
        el("valorAbastecimento", total);
        el("valorLitro", pu);
        el("volume", litros);
        x += "</tem:request></tem:statusPagamento></soapenv:Body></soapenv:Envelope>";
        return plat::XmlDocument::Format(x);
    }
};

// The text between the first opening and closing tag, as the exchange reads it.
std::string Between(const std::string& body, const std::string& tag) {
    std::string open = "<a:" + tag + ">", close = "</a:" + tag + ">";
    size_t a = body.find(open);
    // The marker keeps a missing tag apart from an empty one, which gives "". An opening tag with
    // attributes also counts as missing, because the search includes the closing bracket.
    if (a == std::string::npos) return "<absent>";
    a += open.size();
    // Without a closing tag, find gives npos and substr clamps the huge length, so the result is
    // the rest of the body.
    return body.substr(a, body.find(close, a) - a);
}

// Each test gets a simulator process, script and log of its own. A test steers the running
// simulator by overwriting the script before it asks. Counters such as the next fresh NSU and the
// used-up times= last as long as the process, so the order of requests within a test matters.
class SemPararSimTest : public ::testing::Test {
protected:
    static constexpr long kNet = 120000;

    void SetUp() override {
        script_ = dir_.path() + "/script";
        log_ = dir_.path() + "/requests.jsonl";
        testsupport::WriteFile(script_, "");
        // Port 0 lets the system choose a free port, so tests running in parallel don't collide.
        // The real port is known only from the line the simulator prints.
        sim_ = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{testsupport::BinaryDir() + "/tools/semparar_sim/semparar_sim", "--address",
                                     "127.0.0.2", "--port", "0", "--script", script_, "--log", log_});
        std::string line = sim_->WaitForLine("listening on");
        ASSERT_NE(line, "") << "simulator did not start";
        // The address is the last word of that line: "listening on HOST:PORT" gives "HOST:PORT".
        // The path and query added here come back as "target" in the request log.
        url_ = "http://" + line.substr(line.rfind(' ') + 1) + "/?WSDL";
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, and sim_ is still null if
        // the process could not be created.
        if (!sim_) return;
        sim_->Signal(SIGTERM);
        // A clean exit on SIGTERM is thus a condition of each test in this fixture, whatever state
        // its requests left behind.
        EXPECT_EQ(sim_->Wait(), 0);
    }

    // The time-out strikes only where the simulator hangs; elsewhere it is a
    // net for a fault, long enough for a busy machine.
    plat::HttpResponse Ask(const Fueling& f, long timeoutMs = kNet, size_t maxBodyBytes = 0,
                           const std::string& url = "") {
        plat::HttpRequest req;
        req.method = "POST";
        req.url = url.empty() ? url_ : url;
        // Most callers leave this at 0, and answers of 1048000 bytes pass that way. The transport
        // test sets it to provoke the over-limit failure.
        req.maxBodyBytes = maxBodyBytes;
        req.headers = {{"Content-Type", "application/xml"}};
        req.body = f.Envelope();
        req.timeoutMs = timeoutMs;
        return plat::HttpClient().Execute(req);
    }
    // Gives the logged requests in the order they were written, one JSON object per line. Blank
    // lines are skipped because parsing an empty text throws.
    std::vector<nlohmann::json> Requests() {
        std::vector<nlohmann::json> out;
        for (const auto& l : testsupport::ReadLines(log_))
            if (!l.empty()) out.push_back(nlohmann::json::parse(l));
        return out;
    }

    // Declared before sim_ and so destroyed after it: the folder object outlives the process
    // object that uses its files.
    testsupport::TempDir dir_;
    std::string script_, log_, url_;
    std::unique_ptr<testsupport::ChildProcess> sim_;
};

TEST_F(SemPararSimTest, LogsTheRequestAndApprovesTheExampleFueling) {
    testsupport::WriteFile(script_, "# the example\nanswer=approve nsu=000987\n");
    auto resp = Ask(Fueling{});
    EXPECT_EQ(resp.status, 200);
    std::string formatted = plat::XmlDocument::Format(resp.body);
    EXPECT_EQ(Between(formatted, "codigoResposta"), "0");
    EXPECT_EQ(Between(formatted, "nsuSemParar"), "000987");

    auto reqs = Requests();
    // Fatal on a mismatch, because reqs[0] is read next.
    ASSERT_EQ(reqs.size(), 1u);
    const auto& r = reqs[0];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["target"], "/?WSDL");
    std::map<std::string, std::string> headers;
    for (const auto& h : r["headers"]) headers[h[0]] = h[1];
    EXPECT_EQ(headers["Content-Type"], "application/xml");
    // libcurl can add "Expect: 100-continue" to a larger POST by itself, so its absence has to be
    // checked on what was really received.
    EXPECT_EQ(headers.count("Expect"), 0u);
    EXPECT_EQ(headers.count("SOAPAction"), 0u);
    std::vector<std::string> names, texts;
    // Each entry holds the qualified name at index 0 and the text at index 2.
    for (const auto& e : r["elements"]) {
        names.push_back(e[0]);
        texts.push_back(e[2]);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"int:codigoEstabelecimento", "int:dataFimAbastecimento", "int:encerranteVolume",
                                        "int:identificacaoBico", "int:identificacaoBomba", "int:identificacaoTerminal",
                                        "int:tipoCombustivel", "int:validador", "int:valorAbastecimento",
                                        "int:valorLitro", "int:volume"}));
    // Index 7 is int:validador in the list above. The constant pins the hash of the default
    // fueling, so a change to a default value, to the joining order or to the point removal shows
    // here.
    EXPECT_EQ(texts[7], "3FEAB921DF8A3A5EDC9CAF6A8CA89D01");
    EXPECT_EQ(r["validatorOk"], true);
}

TEST_F(SemPararSimTest, AnswersAsScripted) {
    struct Case {
        std::string rule;
        int status;
        std::string code, nsu;  // "<absent>" when the tag is missing
    };
    // The rows depend on their order. The first draws NSU 000001 and the delay row draws 000002,
    // because the rows between them give an NSU, suppress it or don't approve. A new plain approve
    // row above would shift the later number. The codes " 0" and "00" must arrive untrimmed and
    // unconverted.
    const Case cases[] = {
        {"answer=approve", 200, "0", "000001"},  // a fresh NSU
        {"answer=approve nsu=none", 200, "0", "<absent>"},
        {"answer=code code=\" 0\"", 200, " 0", "<absent>"},
        {"answer=code code=00 nsu=5", 200, "00", "5"},
        {"answer=code code=1", 200, "1", "<absent>"},
        {"answer=nocode", 200, "<absent>", "<absent>"},
        {"answer=approve delay=50", 200, "0", "000002"},
        {"answer=code code=1 status=500", 500, "1", "<absent>"},
    };
    for (const auto& c : cases) {
        testsupport::WriteFile(script_, c.rule + "\n");
        auto resp = Ask(Fueling{});
        EXPECT_EQ(resp.status, c.status) << c.rule;
        std::string formatted = plat::XmlDocument::Format(resp.body);
        EXPECT_EQ(Between(formatted, "codigoResposta"), c.code) << c.rule;
        EXPECT_EQ(Between(formatted, "nsuSemParar"), c.nsu) << c.rule;
    }

    testsupport::WriteFile(script_, "answer=notxml\n");
    EXPECT_THROW(plat::XmlDocument::Format(Ask(Fueling{}).body), plat::EXmlError);
    // A rule without answer= sends the given body as it stands. An error status comes back as an
    // ordinary response and doesn't throw.
    testsupport::WriteFile(script_, "status=503 body=\"<html>fora\"\n");
    auto resp = Ask(Fueling{});
    EXPECT_EQ(resp.status, 503);
    EXPECT_EQ(resp.body, "<html>fora");
}

TEST_F(SemPararSimTest, ScriptsPerFuelingAndForTheFirstRequestsOnly) {
    // The first matching rule wins. The default fueling has nozzle 3, skips the first rule, takes
    // the second once for code 7, then falls through to the third for code 0. The other fueling
    // also has meter 4321.75, but the first rule catches it, so it doesn't use up times=1.
    testsupport::WriteFile(script_,
                           "when.identificacaoBico=4 answer=code code=1\n"
                           "when.encerranteVolume=4321.75 answer=code code=7 times=1\n"
                           "answer=approve nsu=42\n");
    Fueling other;
    other.bico = "4";
    EXPECT_EQ(Between(Ask(other).body, "codigoResposta"), "1");
    EXPECT_EQ(Between(Ask(Fueling{}).body, "codigoResposta"), "7");
    EXPECT_EQ(Between(Ask(Fueling{}).body, "codigoResposta"), "0");  // asked again: times used up
    EXPECT_EQ(Between(Ask(other).body, "codigoResposta"), "1");
}

TEST_F(SemPararSimTest, RejectsAWrongValidatorWhateverTheScript) {
    testsupport::WriteFile(script_, "answer=approve\n");
    Fueling f;
    // Differs from the right validator in the last digit alone. The script approves, so code 99
    // can come only from the validator check.
    f.validator = "3FEAB921DF8A3A5EDC9CAF6A8CA89D02";
    auto resp = Ask(f);
    EXPECT_EQ(Between(resp.body, "codigoResposta"), "99");
    EXPECT_EQ(Between(resp.body, "nsuSemParar"), "<absent>");
    // The validator is recomputed over the raw text of escaped values.
    Fueling escaped;
    escaped.estab = "A&B<1>";
    EXPECT_EQ(Between(Ask(escaped).body, "codigoResposta"), "0");
    auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0]["validatorOk"], false);
    EXPECT_EQ(reqs[0]["validatorExpected"], "3FEAB921DF8A3A5EDC9CAF6A8CA89D01");
}

TEST_F(SemPararSimTest, HangsWithoutAnsweringAndStillStopsCleanly) {
    testsupport::WriteFile(script_, "answer=hang\n");
    // The short time-out replaces kNet, so the test waits 300 ms for the hang and not two minutes.
    EXPECT_THROW(Ask(Fueling{}, 300), plat::ENetHTTPClientException);
    // TearDown: SIGTERM ends the simulator with the connection still held.
}

TEST_F(SemPararSimTest, PadsAnswersToAGivenSize) {
    struct Case {
        // One filler element, <a:x>1</a:x>, takes 12 bytes. 87000 of them take 1044000 of the
        // 1048000 bytes and leave 4000 for the envelope; 90 take 1080 of 2000. The counts are
        // therefore lower bounds. A 0 means that the padding must contain no such element.
        std::string rule;
        size_t elements;  // small elements expected
    } cases[] = {{"answer=approve nsu=7 size=1048000", 0},
                 {"answer=approve nsu=7 size=1048000 fill=elements", 87000},
                 {"answer=code code=1 size=2000 fill=elements", 90}};
    for (const auto& c : cases) {
        testsupport::WriteFile(script_, c.rule + "\n");
        auto resp = Ask(Fueling{});
        // stoul stops at the first character that is not a digit, so "1048000 fill=elements" gives
        // 1048000.
        const size_t size = std::stoul(c.rule.substr(c.rule.find("size=") + 5));
        EXPECT_EQ(resp.body.size(), size) << c.rule;
        auto doc = plat::XmlDocument::Parse(resp.body);
        EXPECT_EQ(doc.FirstElement("a:codigoResposta")->text, c.rule.find("approve") != std::string::npos ? "0" : "1")
            << c.rule;
        size_t small = 0;
        for (size_t p = resp.body.find("<a:x>1</a:x>"); p != std::string::npos;
             p = resp.body.find("<a:x>1</a:x>", p + 1))
            ++small;
        EXPECT_GE(small, c.elements) << c.rule;
        if (c.elements == 0) {
            EXPECT_EQ(small, 0u) << c.rule;
        }
    }
    // The request log keeps the beginning and the size of a padded answer.
    auto reqs = Requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0]["answerBytes"], 1048000);
    // answerBytes holds the full size while the logged text is capped, so a test of a large answer
    // can't compare its content through the log.
    EXPECT_LE(reqs[0]["answer"].get<std::string>().size(), 4096u);
}

// What a transport failure tells the caller: libcurl's code, whether the
// status line had arrived and whether the request had gone out whole, never
// read from the message. The hung answer's time-out is one the request
// always beats.
TEST_F(SemPararSimTest, TransportFailuresCarryTheirCodeAndWhetherAnAnswerBegan) {
    struct Case {
        std::string rule;
        long timeoutMs;
        size_t maxBody;
        // The libcurl codes accepted: 52 is an empty reply, 55 a send error, 56 a receive error,
        // 28 a time-out and 23 a write error. A reset may be noticed while sending or while
        // receiving, hence two codes. The last row is one byte over 1 MiB, and its status line
        // arrives before the body is cut off.
        std::vector<int> codes;
        bool statusLine, overLimit, sent, timedOut;
    } cases[] = {
        {"answer=close", kNet, 0, {52}, false, false, true, false},
        {"answer=reset", kNet, 0, {55, 56}, false, false, true, false},
        {"answer=hang", 5000, 0, {28}, false, false, true, true},
        {"answer=approve size=1048577", kNet, plat::XmlDocument::kMaxBytes, {23}, true, true, true, false},
    };
    for (const auto& c : cases) {
        testsupport::WriteFile(script_, c.rule + "\n");
        try {
            Ask(Fueling{}, c.timeoutMs, c.maxBody);
            ADD_FAILURE() << "answered: " << c.rule;
        } catch (const plat::EHttpTransportError& e) {
            EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), e.CurlCode()), c.codes.end())
                << c.rule << ": " << e.CurlCode() << " " << e.what();
            EXPECT_EQ(e.StatusLineReceived(), c.statusLine) << c.rule;
            EXPECT_EQ(e.BodyOverLimit(), c.overLimit) << c.rule;
            EXPECT_EQ(e.RequestSent(), c.sent) << c.rule;
            EXPECT_EQ(e.TimedOut(), c.timedOut) << c.rule;
            // The class name reported is the general one, so code that tells errors apart by
            // className() sees no difference between these failures.
            EXPECT_EQ(e.className(), "ENetHTTPClientException");
        }
    }
    // Nobody listening: refused.
    try {
        Ask(Fueling{}, kNet, 0, "http://127.0.0.2:9/?WSDL");
        ADD_FAILURE() << "answered on port 9";
    } catch (const plat::EHttpTransportError& e) {
        // libcurl's code 7 is a failed connection. Nothing was sent, which separates this case
        // from the dropped connections above, where the request had gone out.
        EXPECT_EQ(e.CurlCode(), 7) << e.what();
        EXPECT_FALSE(e.StatusLineReceived());
        EXPECT_FALSE(e.RequestSent());
    }
    // The simulator still answers after dropping connections.
    testsupport::WriteFile(script_, "answer=approve nsu=1\n");
    EXPECT_EQ(Ask(Fueling{}).status, 200);
}

}  // namespace
