/*
 * Exercises the connection's asynchronous requests and the packet object against the simulated
 * service. A request is started from the test's thread, which then enters runLoop; the completion
 * is handed back to that loop, stores its result and calls requestStop, so the checks run after
 * the loop returns. A completion that failed to stop the loop would hang the test. Retry pauses
 * are recorded by the inherited sleeper, so failing exchanges finish without real waits.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ConexaoSimulada.h"
#include "jsonrest/JsonPacote.h"
#include "platform/Exceptions.h"
#include "platform/MainThread.h"
#include "support/LogCapture.h"

using testsupport::ConexaoSimulada;

namespace {

// The test's thread serves as the main thread until a completion stops it.
class JsonAssincrono : public ConexaoSimulada {
protected:
    // The base set-up aims the connection at the simulator; the main thread must be installed
    // before a test starts a request, so its completion has a loop to go to.
    void SetUp() override {
        ConexaoSimulada::SetUp();
        principal = std::make_shared<plat::MainThread>();
        plat::SetMainThread(principal);
    }
    // Undone in reverse order, so that later tests do not find this fixture's main thread.
    void TearDown() override {
        plat::SetMainThread(nullptr);
        ConexaoSimulada::TearDown();
    }
    std::shared_ptr<plat::MainThread> principal;
};

}  // namespace

TEST_F(JsonAssincrono, PacketFormCompletesOnTheMainThread) {
    sim.AddRule(R"(path=/MOSKARI_PDV/ECO body="{\"ECO\":1}")");
    std::optional<std::pair<bool, std::string>> recebido;
    std::thread::id onde;
    conexao.RequisitarAsync(R"({"A":"","B":1})", "MOSKARI_PDV", "ECO", [&](bool ok, const std::string& retorno) {
        recebido = {ok, retorno};
        onde = std::this_thread::get_id();
        principal->requestStop();
    });
    principal->runLoop();
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(recebido);
    EXPECT_TRUE(recebido->first);
    EXPECT_EQ(recebido->second, R"({"ECO":1})");
    EXPECT_EQ(onde, std::this_thread::get_id());
    // The empty field is dropped on the way out: {"A":"","B":1} is sent as {"B":1}.
    EXPECT_EQ(sim.Requests("/MOSKARI_PDV/ECO").at(0)["body"], R"({"B":1})");
}

TEST_F(JsonAssincrono, NetworkFailureReachesTheCompletionAsFalse) {
    sim.AddRule("path=/MOSKARI/TESTE answer=reset");
    auto request = Post(R"({"A":""})");
    std::optional<bool> recebido;
    conexao.RequisitarAsync(*request, [&](bool ok) {
        recebido = ok;
        principal->requestStop();
    });
    principal->runLoop();
    EXPECT_EQ(recebido, std::optional<bool>(false));
    // One first send plus three retries, with a pause before each retry growing by 1000 ms.
    EXPECT_EQ(Sends(), 4u);
    EXPECT_EQ(sleeper->Pauses(), (std::vector<int>{1000, 2000, 3000}));
    // Empty fields are removed from the caller's own request object, so {"A":""} is left as {}.
    // The request therefore stays alive until the loop has returned.
    EXPECT_EQ(request->Body(), "{}");
}

TEST_F(JsonAssincrono, MissingAddressRaisesBeforeAnythingStarts) {
    conexao.SetLocal("");
    bool chamado = false;
    try {
        // The error is thrown from the call itself instead of going to the completion, so no loop
        // is needed here.
        conexao.RequisitarAsync("{}", "A", "B", [&](bool, const std::string&) { chamado = true; });
        FAIL() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "Endereço para serviço local não informado.");
    }
    auto request = Post();
    // Restoring the local address leaves the server address as the one missing, which is what this
    // other form needs.
    conexao.SetLocal(sim.BaseUrl());
    conexao.SetServidor("");
    EXPECT_THROW(conexao.RequestAsync(*request, [&](bool) { chamado = true; }), plat::Exception);
    EXPECT_FALSE(chamado);
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(JsonAssincrono, EnviarKeepsTheAnswerWhateverItsStatus) {
    sim.AddRule(R"(path=/MOSKARI_PDV/FALHA status=500 type=text/plain body="erro interno")");
    TPacoteJson pacote;
    pacote.Name = "PacoteJson1";
    pacote.JsonConnection = &conexao;
    pacote.Rotina = "MOSKARI_PDV";
    pacote.Funcao = "FALHA";
    pacote.Pacote = "{}";
    // A 500 answer makes Enviar return false after four sends, yet its body is still kept in
    // retorno.
    EXPECT_FALSE(pacote.Enviar(true));
    EXPECT_EQ(pacote.retorno, "erro interno");
    EXPECT_EQ(sim.Requests("/MOSKARI_PDV/FALHA").size(), 4u);
}

TEST_F(JsonAssincrono, SecretsOfTheExchangeReachNoLog) {
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    // A service that answers its questions with the token in them, and a
    // refused renewal that echoes the form.
    sim.AddRule(R"(path=/access_token times=1 body="{\"access_token\":\"at-segredo\",\"expires_in\":0}")");
    // The rule above serves one renewal (times=1); the second renewal falls through to this
    // refusal.
    sim.AddRule(R"(path=/access_token status=400 body="{\"refresh_token\":\"rt-segredo\"}")");
    sim.AddRule(
        R"(path=/MOSKARI/TESTE header.X-Vorantel-Pergunta-Tag=X-A body="{\"PER\":\"ok?\",\"access_token\":\"at-segredo\"}")");
    // Dialog text goes to the log too, so the search below covers it.
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([](const std::string& l) { GravarLog(l, true); }));
    conexao.Token()->Setrefresh_token("rt-segredo");
    auto request = Post();
    EXPECT_FALSE(conexao.Request(*request));
    // expires_in 0: the next send renews first, and the service refuses.
    try {
        conexao.Request(*request);
        ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), R"({"refresh_token":"***"})");
        GravarLog(std::string("falha - ") + e.what(), true);
    }
    plat::SetDialogs(nullptr);
    const std::string texto = log.Text();
    // Finding the question first proves that the exchange was logged; otherwise an empty log would
    // pass the next check.
    EXPECT_NE(texto.find("ok?"), std::string::npos);
    // "segredo" ends both at-segredo and rt-segredo, so one search covers both tokens.
    EXPECT_EQ(texto.find("segredo"), std::string::npos) << texto;
}
