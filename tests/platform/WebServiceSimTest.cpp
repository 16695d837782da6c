// The simulated maker's web services: the session exchanges, their refusals,
// the scripted rules and the program.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "WebServiceSim.h"
#include "platform/Exceptions.h"
#include "platform/RestClient.h"
#include "support/ChildProcess.h"
#include "support/TestCa.h"
#include "support/TestSupport.h"

namespace {

using plat::RestParameterKind;
using plat::RestRequestMethod;

// What the tests need from one answer. The json member stays null when the answer was not JSON, so
// status and content can still be compared.
struct Sent {
    int status;
    std::string content;
    nlohmann::json json;
};

// One request through the REST client, as the web-service code sends them.
Sent Send(const std::string& base, RestRequestMethod method, const std::string& resource, const std::string& body,
          const std::vector<std::pair<std::string, std::string>>& headers = {}, const std::string& code = "",
          const std::string& caFile = "") {
    plat::RestClient client(base);
    // Refusals are results to compare here, so the client should hand back the status and not
    // throw.
    client.SetRaiseExceptionOn500(false);
    // The empty default suits the plain HTTP simulators; only the test of the program passes an
    // authority file for TLS.
    client.SetCaFile(caFile);
    plat::RestRequest req(&client);
    req.SetMethod(method);
    req.SetResource(resource);
    // The program's log test looks for this header among the recorded ones.
    req.SetAcceptEncoding("gzip");
    // An empty body or code is not sent at all, which is how the refusal cases express "no code".
    if (!body.empty()) req.AddBody(body);
    if (!code.empty()) req.AddAuthParameter("code", code);
    for (const auto& [k, v] : headers) req.AddParameter(k, v, RestParameterKind::pkHTTPHEADER, true);
    req.Execute();
    const auto* r = req.Response();
    // The parts are copied out while the request and its client still exist. The text is parsed
    // only if the client found JSON in it, because nlohmann's parse throws on anything else.
    return {r->StatusCode(), r->Content(), r->JSONValue() ? nlohmann::json::parse(r->Content()) : nlohmann::json()};
}

// Builds the JSON that is sent as the code when asking for an access token. The refresh token is
// pasted in without escaping, so it must hold no quotes or backslashes.
std::string TokenJson(const std::string& refresh) {
    return R"({"TOK_CD_UNIDADE_NEGOCIO":1,"TOK_FL_LOG":"N","ORIGEM_AUDITORIA":"L","TOK_DS_REFRESH_TOKEN":")" + refresh +
           "\"}";
}

// The device packet for a registration; the mac goes in unescaped, like the token above.
std::string Device(const std::string& mac) {
    return R"({"dispositivoSistema":{"sidDsSistema":"Pumptagio","sidDsDispositivoMac":")" + mac + "\"}}";
}

TEST(WebServiceSim, SessionTokenAccessTokenAndRegistration) {
    // The steps depend on each other: the refresh token from the first answer buys an access
    // token, and only that one opens the registration.
    wssim::WebServiceSim sim{wssim::Options{}};
    const std::string base = sim.BaseUrl();
    auto token = Send(base, RestRequestMethod::rmPOST, "MOSKARI_PDV/TOKEN_PDV",
                      R"({"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":12})");
    ASSERT_EQ(token.status, 200) << token.content;
    // The order of the members as the service writes them is checked on the text.
    EXPECT_EQ(token.content.find("{\"TOK_CD_REDE\":1,\"TOK_CD_UNIDADE_NEGOCIO\":12,\"TOK_CD_USUARIO\":1,"
                                 "\"TOK_CD_PERFIL\":1,\"TOK_CD_PERFIL_SERVIDOR\":104,\"TOK_CD_BANCO_DADOS\":1,"
                                 "\"TOK_TX_REFRESH_TOKEN\":\""),
              0u)
        << token.content;
    // The comparison above ends at the opening quote of this value, because the token differs from
    // session to session; the 12 sent as UNIDADE_NEGOCIO comes back in its own member.
    const std::string refresh = token.json["TOK_TX_REFRESH_TOKEN"];
    EXPECT_EQ(sim.RefreshTokens(), std::vector<std::string>{refresh});

    auto access = Send(base, RestRequestMethod::rmPOST, "access_token", "", {}, TokenJson(refresh));
    ASSERT_EQ(access.status, 200) << access.content;
    EXPECT_EQ(access.json["expires_in"], 3600);
    const std::string bearer = "Bearer " + access.json["access_token"].get<std::string>();
    // The access token request travels as a form and not as JSON, so the code is percent-encoded:
    // an opening brace becomes %7B, a quote %22 and a colon %3A.
    auto form = sim.Requests("/access_token").back();
    EXPECT_EQ(form["headers"]["Content-Type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(form["body"].get<std::string>().rfind("code=%7B%22TOK_CD_UNIDADE_NEGOCIO%22%3A1", 0), 0u);

    // Registration is repeatable: the first device gets 57 and keeps it on every later call, even
    // after another device has taken 58.
    struct Reg {
        std::string mac;
        int code;
    } regs[] = {{"AA:01", 57}, {"AA:01", 57}, {"AA:02", 58}, {"AA:01", 57}};
    for (const auto& r : regs) {
        auto reg = Send(base, RestRequestMethod::rmPOST, "MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO", Device(r.mac),
                        {{"Authorization", bearer}});
        ASSERT_EQ(reg.status, 200) << reg.content;
        EXPECT_EQ(reg.content, "{\"RET\":0,\"OBJ\":{\"SID_CD_SISTEMA_DISPOSITIVO\":" + std::to_string(r.code) + "}}");
    }
    // A second session gets a fresh refresh token.
    auto again = Send(base, RestRequestMethod::rmPOST, "MOSKARI_PDV/TOKEN_PDV",
                      R"({"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":12})");
    EXPECT_NE(again.json["TOK_TX_REFRESH_TOKEN"], refresh);
    // One token request, one access token request, four registrations and the second token request
    // make seven.
    EXPECT_EQ(sim.Requests().size(), 7u);
}

TEST(WebServiceSim, RefusesWhatTheServicesWouldRefuse) {
    wssim::WebServiceSim sim{wssim::Options{}};
    const std::string base = sim.BaseUrl();
    // Both tokens are obtained properly first, so each case below is refused for the one thing it
    // gets wrong.
    const std::string refresh =
        Send(base, RestRequestMethod::rmPOST, "MOSKARI_PDV/TOKEN_PDV", R"({"VERSAO":"1","UNIDADE_NEGOCIO":1})")
            .json["TOK_TX_REFRESH_TOKEN"];
    const std::string access =
        Send(base, RestRequestMethod::rmPOST, "access_token", "", {}, TokenJson(refresh)).json["access_token"];
    // Malformed or incomplete packets give 400, missing or wrong credentials 401, and an unknown
    // path 404 even without a bearer. The refresh token used as a bearer is a genuine token of the
    // wrong kind. The case without a device carries a valid access token, so it gets past that
    // check and fails on its packet.
    struct Case {
        const char* what;
        std::string resource, body, code;
        std::vector<std::pair<std::string, std::string>> headers;
        int status;
    } cases[] = {
        {"packet not JSON", "MOSKARI_PDV/TOKEN_PDV", "VERSAO=1", "", {}, 400},
        {"UNIDADE_NEGOCIO as text", "MOSKARI_PDV/TOKEN_PDV", R"({"VERSAO":"1","UNIDADE_NEGOCIO":"1"})", "", {}, 400},
        {"VERSAO missing", "MOSKARI_PDV/TOKEN_PDV", R"({"UNIDADE_NEGOCIO":1})", "", {}, 400},
        {"unknown refresh token", "access_token", "", TokenJson("outro"), {}, 401},
        {"no code", "access_token", "", "", {}, 401},
        {"code in a JSON body", "access_token", R"({"code":"x"})", "", {}, 401},
        {"no bearer", "MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO", Device("AA"), "", {}, 401},
        {"refresh token as bearer",
         "MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO",
         Device("AA"),
         "",
         {{"Authorization", "Bearer " + refresh}},
         401},
        {"no device",
         "MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO",
         "{}",
         "",
         {{"Authorization", "Bearer " + access}},
         400},
        {"unknown path", "MOSKARI_PDV/OUTRO", "{}", "", {}, 404},
    };
    // The label is printed on failure, since several cases share the same status.
    for (const auto& c : cases)
        EXPECT_EQ(Send(base, RestRequestMethod::rmPOST, c.resource, c.body, c.headers, c.code).status, c.status)
            << c.what;
}

// Rules answer before the services, each up to its times; an answer of 200
// without a body is the service's own, with the rule's headers.
TEST(WebServiceSim, RulesAnswerInOrderUntilUsedUp) {
    testsupport::TempDir dir;
    const std::string script = dir.path() + "/regras.txt";
    // The first line is a comment in the script file and must not be taken for a rule.
    testsupport::WriteFile(script, "# arquivo\npath=/b status=418\n");
    wssim::Options o;
    o.rules = {"path=/a status=401 body=nao times=2"};
    o.scriptFile = script;
    wssim::WebServiceSim sim(o);
    // This is the second rule for /a, so it comes into play only after the one from the options
    // has answered its two times.
    sim.AddRule("path=/a status=503 header.X-Vorantel-Erro-Codigo=7 times=1");
    // The path matches everything, but the method narrows it to DELETE, so the GET requests below
    // fall past it.
    sim.AddRule("path=* method=DELETE status=204");
    // No status is given, so the service's own answer with 200 goes out, with this header added.
    sim.AddRule("path=/MOSKARI_PDV/TOKEN_PDV header.X-Vorantel-Input-Type=texto delay=10");
    const std::string base = sim.BaseUrl();

    // A sender of its own, because Send does not return response headers. No rule sets both
    // headers, so the joined text tells which rule answered.
    auto send = [&](RestRequestMethod m, const std::string& res, const std::string& body = "") {
        plat::RestClient client(base);
        client.SetRaiseExceptionOn500(false);
        plat::RestRequest req(&client);
        req.SetMethod(m);
        req.SetResource(res);
        if (!body.empty()) req.AddBody(body);
        req.Execute();
        return std::make_pair(req.Response()->StatusCode(), req.Response()->Header("X-Vorantel-Erro-Codigo") +
                                                                req.Response()->Header("X-Vorantel-Input-Type"));
    };
    using P = std::pair<int, std::string>;
    // The four requests for /a use up 401 twice and 503 once; the fourth finds no rule left and
    // gets the 404 of an unknown path.
    EXPECT_EQ(send(RestRequestMethod::rmGET, "a"), P(401, ""));
    EXPECT_EQ(send(RestRequestMethod::rmGET, "a"), P(401, ""));
    EXPECT_EQ(send(RestRequestMethod::rmGET, "a"), P(503, "7"));
    EXPECT_EQ(send(RestRequestMethod::rmGET, "a"), P(404, ""));
    EXPECT_EQ(send(RestRequestMethod::rmDELETE, "qualquer"), P(204, ""));
    EXPECT_EQ(send(RestRequestMethod::rmGET, "b"), P(418, ""));
    EXPECT_EQ(send(RestRequestMethod::rmPOST, "MOSKARI_PDV/TOKEN_PDV", R"({"VERSAO":"1","UNIDADE_NEGOCIO":3})"),
              P(200, "texto"));
    // The script file is read again when it changes.
    testsupport::WriteFile(script, "path=/b status=202\n");
    // The old rule for /b had no limit on its times and would still answer 418, so the new text
    // must replace it and not just be added behind it.
    EXPECT_EQ(send(RestRequestMethod::rmGET, "b"), P(202, ""));

    auto recorded = sim.Requests();
    // Requests answered by a rule are recorded like the others: three for /a by rule, one without,
    // then the DELETE, two for /b and the token request.
    ASSERT_EQ(recorded.size(), 8u);
    // The rule is recorded as it was written, and is empty when the service answered by itself.
    // The seq numbers start at 1, so index 6 holds 7.
    EXPECT_EQ(recorded[0]["rule"], "path=/a status=401 body=nao times=2");
    EXPECT_EQ(recorded[3]["rule"], "");
    EXPECT_EQ(recorded[4]["method"], "DELETE");
    EXPECT_EQ(recorded[6]["body"], R"({"VERSAO":"1","UNIDADE_NEGOCIO":3})");
    EXPECT_EQ(recorded[6]["seq"], 7);
}

TEST(WebServiceSim, BadRulesAreRefused) {
    wssim::WebServiceSim sim{wssim::Options{}};
    // In order: no path, a path without its slash, a status below 100, an unknown answer, an
    // unknown key, a header name with a backslash and a blank, an unclosed quote and a negative
    // count.
    for (const char* rule : {"status=200", "path=x", "path=/a status=99", "path=/a answer=talvez", "path=/a cor=azul",
                             "path=/a header.X\\ Y=1", "path=/a body=\"aberto", "path=/a times=-1"})
        EXPECT_THROW(sim.AddRule(rule), std::runtime_error) << rule;
    wssim::Options o;
    o.rules = {"path=/a delay=x"};
    // Rules from the options go through the same check, so a bad one stops the simulator from
    // being built.
    EXPECT_THROW(wssim::WebServiceSim{o}, std::runtime_error);
}

// The program: a free port printed, TLS with a fresh test authority, one
// JSON line per request in its log, a clean end on SIGTERM.
TEST(WebServiceSimProgram, ServesTlsOnAFreePortAndLogsEachRequest) {
    testsupport::TempDir dir;
    const std::string log = dir.path() + "/pedidos.jsonl";
    // Port 0 lets the system choose, so parallel test runs do not collide. The certificates and
    // the log go into the temporary folder.
    testsupport::ChildProcess sim({testsupport::BinaryDir() + "/tools/webservice_sim/webservice_sim", "--port", "0",
                                   "--tls", "--make-certs", dir.path(), "--log", log, "--rule",
                                   "path=/MOSKARI_PDV/TOKEN_PDV status=200 header.X-Vorantel-Teste=1"});
    // The address is known only from this line, so nothing can be sent before it has been printed.
    const std::string line = sim.WaitForLine("listening on");
    const std::string prefix = "webservice_sim listening on https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << sim.output();
    const std::string base = line.substr(line.find("https://"));
    // The printed port must be the one really bound and not the 0 that was asked for.
    EXPECT_NE(base, "https://127.0.0.1:0/");

    // The authority that signed the fresh certificate is given to the client, which could not
    // verify the server otherwise.
    auto answer = Send(base, RestRequestMethod::rmPOST, "MOSKARI_PDV/TOKEN_PDV",
                       R"({"VERSAO":"1","UNIDADE_NEGOCIO":5})", {}, "", dir.path() + "/ca.pem");
    EXPECT_EQ(answer.status, 200);
    // The rule gives 200 without a body, so the real service answered and echoed the 5.
    EXPECT_EQ(answer.json["TOK_CD_UNIDADE_NEGOCIO"], 5);

    // The program is ended before its log is read, so the file is complete by then. Exit code 0
    // shows that the signal was handled and did not kill it.
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(), 0);
    auto lines = testsupport::ReadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    auto r = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["path"], "/MOSKARI_PDV/TOKEN_PDV");
    EXPECT_EQ(r["body"], R"({"VERSAO":"1","UNIDADE_NEGOCIO":5})");
    EXPECT_EQ(r["headers"]["Accept-Encoding"], "gzip");
    EXPECT_EQ(r["rule"], "path=/MOSKARI_PDV/TOKEN_PDV status=200 header.X-Vorantel-Teste=1");
}

}  // namespace
