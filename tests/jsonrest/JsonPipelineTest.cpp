/*
 * Drives whole requests of a connection against a simulated web server and checks what was sent,
 * how often, and with which pauses between repeats. Each test scripts the server with rules: a
 * rule with times=N answers N matching requests, then the next matching rule takes over. The
 * fixture supplies the server, the connection and a sleeper that records pauses. Exceptions are
 * turned into text, so one table can hold results and failures alike. Tests that set the
 * contingency variable or stop the transfers change state of the whole process and must put it
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ConexaoSimulada.h"
#include "platform/Exceptions.h"
#include "platform/HttpClient.h"

using testsupport::ConexaoSimulada;
using testsupport::HeaderOf;

namespace {
// Gives the outcome of f as one string, "Class: message", so that the exception's type and text
// are checked by a single comparison. What does not derive from std::exception passes through.
std::string Falha(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return plat::ClassNameOf(e) + ": " + e.what();
    }
    // Stands for a normal return; callers compare with this exact text.
    return "<no exception>";
}
}  // namespace

using JsonPipeline = ConexaoSimulada;

// A 401 is repeated at once, a 503 or a dropped connection after a growing pause, and both stop
// after a limited number of sends. An answer that hangs until the time-out is not repeated.
TEST_F(JsonPipeline, RenewalsRepeatsAndTheirLimits) {
    struct Case {
        const char* nome;
        std::vector<std::string> regras;
        int timeoutMs;  // 0: the default
        size_t envios;
        std::vector<int> pausas;
        const char* resultado;  // "true", "false" or the exception
    };
    // In "503 x3 then 200" the sends are 1 + 3 repeats, with pauses of 1000, 2000 and 3000 before
    // the repeats; the fourth send meets the 200. With a fourth 503 the repeats are used up and
    // the result is false, without an exception. A fourth 401 is different: a fifth send goes out
    // and the request ends in the loop exception.
    const Case cases[] = {
        {"401 x3 then 200", {"status=401 times=3"}, 0, 4, {}, "true"},
        {"401 x4 then 200",
         {"status=401 times=4"},
         0,
         5,
         {},
         "Exception: Requisições em loop. Talvez falte @RestController e @RequestMapping."},
        {"503 x3 then 200", {"status=503 times=3"}, 0, 4, {1000, 2000, 3000}, "true"},
        {"503 x4", {"status=503 times=4"}, 0, 4, {1000, 2000, 3000}, "false"},
        {"500 with its own error code", {"status=500 header.X-Vorantel-Erro-Codigo=12 times=1"}, 0, 1, {}, "false"},
        {"dropped x3 then 200", {"answer=close times=3"}, 0, 4, {1000, 2000, 3000}, "true"},
        {"hung answer", {"answer=hang times=1"}, 5000, 1, {}, "ERESTException: Error receiving data: (12002) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        // Rules, recorded requests and pauses outlive a case, so they are emptied here; otherwise
        // the counts below would add up over the table.
        sim.ClearRules();
        sim.ClearRequests();
        sleeper->Clear();
        ComRefreshToken();
        for (const auto& r : c.regras) sim.AddRule("path=/MOSKARI/TESTE " + r);
        // Has no times, so it answers whatever is left after the case's own rules are spent. Added
        // last, since an unlimited rule placed before them would answer first.
        sim.AddRule(R"(path=/MOSKARI/TESTE body="{\"OK\":1}")");
        auto request = Post();
        if (c.timeoutMs) request->SetTimeout(c.timeoutMs);
        std::string resultado;
        // Request's result is kept only when it returns; on an exception the text from Falha
        // replaces it below.
        const std::string falha = Falha([&] { resultado = conexao.Request(*request) ? "true" : "false"; });
        if (falha != "<no exception>") resultado = falha;
        // The receive time-out's message goes on with the library's words.
        EXPECT_EQ(resultado.substr(0, std::string(c.resultado).size()), c.resultado);
        EXPECT_EQ(Sends(), c.envios);
        EXPECT_EQ(sleeper->Pauses(), c.pausas);
    }
}

// An answer over 16 MiB is a receive error and is not sent again, neither by
// the pipeline nor by the access token's exchange: a JSON answer goes
// gzip-compressed (a few KiB that inflate past the limit), the other plain.
TEST_F(JsonPipeline, AnswerOverTheLimitIsAReceiveErrorNotRepeated) {
    // One byte over the limit, 16777217 bytes, the smallest body that must be refused.
    const std::string grande(plat::kRestMaxBodyBytes + 1, '7');
    const std::string esperado =
        "ENetHTTPClientException: Error receiving data: Resposta maior que o limite de 16777216 bytes";
    // The first case breaks the token's exchange, the second the service's own answer once a token
    // has been obtained.
    const std::pair<const char*, const char*> cases[] = {{"application/json", "/access_token"},
                                                         {"application/octet-stream", "/MOSKARI/TESTE"}};
    for (const auto& [tipo, caminho] : cases) {
        SCOPED_TRACE(std::string(tipo) + " " + caminho);
        sim.ClearRules();
        sim.ClearRequests();
        sleeper->Clear();
        // An empty access token with a refresh token makes the request start with an exchange,
        // which the first case needs in order to reach /access_token at all.
        conexao.Token()->Setaccess_token(TAccessToken{});
        conexao.Token()->Setrefresh_token("rt-1");
        sim.AddRule(std::string("path=") + caminho + " type=" + tipo + " body=" + grande);
        // In the first case the oversized rule for the same path comes earlier and answers
        // instead; this one serves the second case.
        sim.AddRule(R"(path=/access_token body="{\"access_token\":\"at-1\",\"expires_in\":3600}")");
        auto request = Post();
        EXPECT_EQ(Falha([&] { conexao.Request(*request); }), esperado);
        EXPECT_EQ(Sends(caminho), 1u);
        EXPECT_TRUE(sleeper->Pauses().empty());
    }
}

// Follows a token through a refusal: at-1 is sent, the 401 triggers an exchange that gives at-2,
// and the same request goes out again with it.
TEST_F(JsonPipeline, RenewalAfter401CarriesTheNewBearer) {
    sim.AddRule(R"(path=/access_token body="{\"access_token\":\"at-2\",\"expires_in\":3600}")");
    sim.AddRule("path=/MOSKARI/TESTE status=401 times=1");
    sim.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    TAccessToken velho;
    velho.SetAccessToken("at-1");
    // Zero seconds puts the end of validity half a minute before now, so the token is expired from
    // the start.
    velho.SetExpiresIn(0);
    conexao.Token()->Setaccess_token(velho);
    // Expired, but no refresh token: sent as it is; the 401 renews all the same.
    auto request = Post();
    EXPECT_TRUE(conexao.Request(*request));
    const auto envios = sim.Requests("/MOSKARI/TESTE");
    ASSERT_EQ(envios.size(), 2u);
    EXPECT_EQ(HeaderOf(envios[0], "Authorization"), "Bearer at-1");
    EXPECT_EQ(HeaderOf(envios[1], "Authorization"), "Bearer at-2");
    // The new token is also stored in the connection, where later requests find it.
    EXPECT_EQ(conexao.Token()->access_token().FAccessToken, "at-2");
}

// A successful answer that lacks a usable token is asked for again, one send and three repeats,
// and the request itself is never sent. An oversized answer, by contrast, is asked for once.
TEST_F(JsonPipeline, AccessTokenAnswersWithoutTheTokenAreSentFourTimes) {
    struct Case {
        const char* corpo;
    };
    // Absent, and a value holding a control character (it would become a header).
    const Case cases[] = {{R"({\"token\":\"x\"})"}, {R"({\"access_token\":\"a\\u0001b\"})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corpo);
        sim.ClearRules();
        sim.ClearRequests();
        sim.AddRule(std::string("path=/access_token body=\"") + c.corpo + "\"");
        conexao.Token()->Setrefresh_token("rt-1");
        auto request = Post();
        EXPECT_EQ(Falha([&] { conexao.Request(*request); }), "Exception: Resposta sem access_token.");
        EXPECT_EQ(Sends("/access_token"), 4u);
        EXPECT_EQ(Sends(), 0u);
    }
}

// Calls the exchange directly. Its rules answer once each in the order given, so the order of the
// calls below decides which answer each one meets.
TEST_F(JsonPipeline, AccessTokenExchange) {
    sim.AddRule("path=/access_token status=302 header.Location=https://outro.invalid/access_token times=1");
    // The body holds only blanks and a line end, which counts as no text; the message falls back
    // to the status.
    sim.AddRule("path=/access_token status=403 body=\" \r\n\" type=text/plain times=1");
    sim.AddRule(R"(path=/access_token status=401 body="refresh_token desconhecido" type=text/plain times=1)");
    // The seconds come as text here, "600", and must still be read as the number 600.
    sim.AddRule(R"(path=/access_token body="{\"access_token\":\"at-9\",\"expires_in\":\"600\"}")");
    conexao.Token()->Setrefresh_token("rt-1");
    conexao.Token()->Setusuario(7);
    // A redirect, a refusal without a text: the status; neither repeated.
    EXPECT_EQ(Falha([&] { conexao.ObterAccessToken(); }), "Exception: HTTP 302");
    EXPECT_EQ(Falha([&] { conexao.ObterAccessToken(); }), "Exception: HTTP 403");
    EXPECT_EQ(Sends("/access_token"), 2u);
    // A refused refresh token: the answer's text, not repeated. A plain text
    // that names a secret goes masked whole (nothing says where a secret in
    // it would end).
    EXPECT_EQ(Falha([&] { conexao.ObterAccessToken(); }), "Exception: ***");
    EXPECT_EQ(Sends("/access_token"), 3u);

    const TAccessToken a = conexao.ObterAccessToken();
    EXPECT_EQ(a.FAccessToken, "at-9");
    EXPECT_EQ(a.FExpiresIn, 600);
    // The exchange carries none of the connection's own headers. The token's fields travel in the
    // body instead, as its JSON text percent-encoded after "code=".
    const auto envio = sim.Requests("/access_token").back();
    EXPECT_EQ(envio["method"], "POST");
    EXPECT_EQ(HeaderOf(envio, "Authorization"), "<none>");
    EXPECT_EQ(HeaderOf(envio, "servidorPerfil"), "<none>");
    EXPECT_EQ(HeaderOf(envio, "db"), "<none>");
    EXPECT_EQ(envio["body"], "code=" + plat::PercentEncode(conexao.Token()->ToString()));

    // Without a token object the exchange ends in a message of its own.
    conexao.SetToken(nullptr);
    EXPECT_EQ(Falha([&] { conexao.ObterAccessToken(); }), "Exception: Token não definido.");
}

// Checks headers and body as the server received them. No rule covers the path, so the answer is a
// 404, which is why the call returns false.
TEST_F(JsonPipeline, HeadersOfASend) {
    ComRefreshToken();
    conexao.Token()->Setservidor_perfil(104);
    conexao.Token()->Setdb(5);
    std::string retorno = "antes";
    // The empty pair "A" is dropped from the packet before sending, which leaves {"B":2}.
    EXPECT_FALSE(conexao.Requisitar(R"({"A":"","B":2})", "MOSKARI_PDV", "NAO EXISTE", retorno));
    const auto envio = sim.Requests().back();
    EXPECT_EQ(envio["path"], "/MOSKARI_PDV/NAO EXISTE");  // sent as NAO%20EXISTE
    EXPECT_EQ(envio["body"], R"({"B":2})");
    EXPECT_EQ(HeaderOf(envio, "servidorPerfil"), "104");
    EXPECT_EQ(HeaderOf(envio, "db"), "5");
    EXPECT_EQ(HeaderOf(envio, "Authorization"), "Bearer at-1");
    // Position 0 means that gzip is the first encoding offered.
    EXPECT_EQ(HeaderOf(envio, "Accept-Encoding").find("gzip"), 0u);
    EXPECT_EQ(HeaderOf(envio, "Accept"), "application/json");
    EXPECT_NE(retorno, "antes");  // the 404's text
    // Sending fills in the token's time zone; the test has not set it.
    EXPECT_EQ(conexao.Token()->timezone_offset(), TJsonConnection::ObterTimezoneOffset());

    // Neither an access token nor a refresh token: no Authorization; db 0 is not sent.
    TJsonConnection semToken;
    semToken.SetLocal(sim.BaseUrl());
    semToken.SetServidor(sim.BaseUrl());
    auto request = Post();
    semToken.Request(*request);
    EXPECT_EQ(HeaderOf(sim.Requests().back(), "Authorization"), "<none>");
    EXPECT_EQ(HeaderOf(sim.Requests().back(), "db"), "<none>");
    // Unlike db, this header is sent even when its value is zero.
    EXPECT_EQ(HeaderOf(sim.Requests().back(), "servidorPerfil"), "0");
}

TEST_F(JsonPipeline, TimeoutAndAddresses) {
    struct Case {
        int dado;
        int enviado;
    };
    // The default is replaced by the connection's read time-out, 179 seconds or 179000 ms; a value
    // chosen by the caller, such as 60000, stays.
    const Case cases[] = {{plat::kRestDefaultTimeoutMs, 179000}, {60000, 60000}};
    sim.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    for (const auto& c : cases) {
        auto request = Post();
        request->SetTimeout(c.dado);
        EXPECT_TRUE(conexao.Request(*request));
        // The time-out in force is written back to the request, where the caller can read it.
        EXPECT_EQ(request->Timeout(), c.enviado);
    }
    // Both addresses are required whichever service answers.
    TJsonConnection c;
    auto request = Post();
    EXPECT_EQ(Falha([&] { c.Request(*request); }), "Exception: Endereço para serviço local não informado.");
    c.SetLocal(sim.BaseUrl());
    EXPECT_EQ(Falha([&] { c.Request(*request); }), "Exception: Endereço para serviço remoto não informado.");
    // Both sends come from the loop above; the requests without an address were refused before
    // reaching the server.
    EXPECT_EQ(sim.Requests().size(), 2u);
}

TEST_F(JsonPipeline, RemoteServiceChoosesByTimeout) {
    // A second simulator plays the CloudFront address, so the server that records a request shows
    // which address was chosen.
    wssim::WebServiceSim cloudFront{wssim::Options{}};
    sim.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    cloudFront.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    conexao.SetServico(TServidor::servicoRemoto);
    conexao.SetServidorCloudFront(cloudFront.BaseUrl());
    struct Case {
        int timeoutMs;
        bool viaCloudFront;
    };
    // Up to 179000 ms the request goes by CloudFront, and the default counts as 179000. At 180000
    // it goes straight to the remote address.
    const Case cases[] = {{plat::kRestDefaultTimeoutMs, true}, {179000, true}, {180000, false}};
    for (const auto& c : cases) {
        sim.ClearRequests();
        cloudFront.ClearRequests();
        auto request = Post();
        request->SetTimeout(c.timeoutMs);
        EXPECT_TRUE(conexao.Request(*request));
        EXPECT_EQ(cloudFront.Requests().size(), c.viaCloudFront ? 1u : 0u) << c.timeoutMs;
        EXPECT_EQ(sim.Requests().size(), c.viaCloudFront ? 0u : 1u) << c.timeoutMs;
    }
}

TEST_F(JsonPipeline, RemoteAddressWithAPathLooksUpItsHostAlone) {
    // Were the host taken as unresolvable, the request would go to this address and the simulator
    // would record nothing.
    setenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA", "http://127.0.0.1:9/", 1);
    sim.AddRule(R"(path=/api/MOSKARI/TESTE body="{}")");
    conexao.SetServico(TServidor::servicoRemoto);
    // The lookup must see "localhost" alone, while the request keeps the path: "/api/" joined with
    // the service gives /api/MOSKARI/TESTE, with a single slash between them.
    conexao.SetServidor("http://localhost:" + std::to_string(sim.Port()) + "/api/");
    auto request = Post();
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(Sends("/api/MOSKARI/TESTE"), 1u);
    // The environment belongs to the process, so the variable would reach later tests. The checks
    // above use EXPECT, since a failed ASSERT would return before this line.
    unsetenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA");
}

// The thread's deadline stops the repeats: an access token that never comes
// is asked once, with no pause.
TEST_F(JsonPipeline, NoRepeatPastTheDeadline) {
    sim.AddRule("path=/access_token answer=hang");
    conexao.Token()->Setrefresh_token("rt-1");
    auto request = Post();
    // Holds for this thread while the object lives, here to the end of the test.
    plat::HttpDeadline prazo(std::chrono::milliseconds(300));
    const std::string falha = Falha([&] { conexao.Request(*request); });
    EXPECT_TRUE(falha.ends_with(": Prazo da requisição esgotado")) << falha;
    // At most one, not exactly one: the 300 ms may run out before the server records the send.
    EXPECT_LE(Sends("/access_token"), 1u);
    EXPECT_EQ(Sends(), 0u);
    EXPECT_TRUE(sleeper->Pauses().empty());
}

TEST_F(JsonPipeline, NetworkErrorsWithoutTentarNovamenteAreNotRepeated) {
    sim.AddRule("path=/MOSKARI/TESTE answer=close");
    // With repeats left on, a dropped connection is sent up to four times; switched off, the first
    // failure reaches the caller.
    conexao.SetTentarNovamente(false);
    auto request = Post();
    EXPECT_THROW(conexao.Request(*request), plat::ENetHTTPClientException);
    EXPECT_EQ(Sends(), 1u);
    EXPECT_TRUE(sleeper->Pauses().empty());
}

TEST_F(JsonPipeline, UnresolvableRemoteHostGoesToTheContingencyForGood) {
    // The simulator itself is the contingency address, so a recorded send proves the switch.
    setenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA", sim.BaseUrl().c_str(), 1);
    sim.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    conexao.SetServico(TServidor::servicoRemoto);
    conexao.SetServidor("http://0.0.0.0:9/api/");
    auto request = Post();
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(Sends(), 1u);
    // The lookup stays for the connection's life.
    conexao.SetServidor("http://127.0.0.1:9/");
    // The new address would resolve, yet the request still goes to the contingency, because the
    // earlier conclusion is not looked up again.
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(Sends(), 2u);
    unsetenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA");
}

// A lookup given up (stop, deadline) fails the request and concludes
// nothing: the next request looks the host up again and goes to it, not to
// the contingency address.
TEST_F(JsonPipeline, ALookupGivenUpIsNotTakenAsUnresolvable) {
    setenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA", "http://127.0.0.1:9/", 1);
    sim.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    conexao.SetServico(TServidor::servicoRemoto);
    conexao.SetServidor(sim.BaseUrl());
    auto request = Post();
    {
        // Zero milliseconds: the deadline has passed before the lookup begins. The braces end it
        // before the next request.
        plat::HttpDeadline prazo(std::chrono::milliseconds(0));
        EXPECT_EQ(Falha([&] { conexao.Request(*request); }), "ENetHTTPClientException: Prazo da requisição esgotado");
    }
    plat::StopWebTransfers();
    EXPECT_EQ(Falha([&] { conexao.Request(*request); }),
              "ENetHTTPClientException: Transferência interrompida: o serviço está parando");
    // The stop holds until it is undone, so without this the last request would fail too.
    plat::ResumeWebTransfers();
    EXPECT_EQ(Sends(), 0u);
    // Had either failure been remembered as unresolvable, this would go to port 9 and the count
    // below would stay 0.
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(Sends(), 1u);
    unsetenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA");
}

// The scheme goes, then everything from the last ':', then one final '/'.
TEST(JsonDns, TheTextBeforeThePortIsLookedUp) {
    struct Case {
        const char* url;
        bool resolvivel;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8443/api/", true},
        {"https://localhost:8443", true},
        {"http://localhost/", true},
        {"localhost", true},
        {"https://localhost/api/", false},  // no port: "localhost/api" is looked up
        {"http://user:pw@localhost:1/x?y#z", false},
        {"http://0.0.0.0:80/", false},
        {"https://:8080", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(TJsonConnection::DnsResolvivel(c.url), c.resolvivel) << c.url;
}
