/*
 * Checks what a connection makes of an answer once it has arrived: a result with a message to
 * report, a question for the user, a list of options or a request for input. In the last three an
 * answer from the user makes the connection send the request again with that answer added, and a
 * refusal ends it with false. Each case scripts one special answer followed by {} for the repeat,
 * so the number of sends tells whether a repeat took place. Dialogs are replaced for the whole
 * process and taken out again after each test.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ConexaoSimulada.h"
#include "framework/ucLog.h"
#include "platform/Dialogs.h"
#include "support/LogCapture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using testsupport::ConexaoSimulada;
using testsupport::HeaderOf;

namespace {

// Adds the scripted dialogs and the two-step answer to the shared connection fixture.
class JsonRespostas : public ConexaoSimulada {
protected:
    // A test's dialogs may write to its local vectors, which are gone by now, so they are taken
    // out before the rest is torn down.
    void TearDown() override {
        plat::SetDialogs(nullptr);
        ConexaoSimulada::TearDown();
    }
    // Every box is answered with b.
    std::shared_ptr<testsupport::RecordingDialogs> Pressiona(plat::DialogResult b) {
        auto d = std::make_shared<testsupport::RecordingDialogs>();
        d->button = b;
        plat::SetDialogs(d);
        // The caller shares the object with the dialogs in use and reads from it the boxes that
        // were shown.
        return d;
    }
    // The first answer of /MOSKARI/TESTE, then {} for the repeats.
    void Responde(const std::string& regra) {
        // Leftover rules would answer before the new ones, for instance the unlimited {} of the
        // previous case.
        sim.ClearRules();
        sim.ClearRequests();
        // Limited to one use, so that a repeat falls through to {} and does not raise the same
        // question again.
        sim.AddRule("path=/MOSKARI/TESTE times=1 " + regra);
        sim.AddRule(R"(path=/MOSKARI/TESTE body="{}")");
    }
};

}  // namespace

TEST_F(JsonRespostas, ResultsAndMessagesOfAnAnswer) {
    struct Case {
        const char* regra;
        int tag;
        bool evento;
        bool resultado;
        const char* mensagem;  // nullptr: no report
        int codigo;
    };
    // RET 0 succeeds and RET 1 or 3 fails, each reporting its text and code; RET 2 fails without a
    // report. A DET that is not text is reported as compact JSON. An error status with a plain
    // text reports that text and the status, but a JSON body with RET overrides it: the 500 is
    // reported as 1. The same answer that succeeds with tag 0 gives false and no report with tag
    // 1.
    const Case cases[] = {
        {R"(body="{\"RET\":0,\"MEN\":\"Gravado\"}")", 0, true, true, "Gravado", 0},
        {R"(body="{\"RET\":0,\"MEN\":\"Gravado\"}")", 0, false, true, nullptr, 0},
        {R"(body="{\"RET\":1,\"DET\":[{\"C\":1},\"x\"]}")", 0, true, false, R"([{"C":1},"x"])", 1},
        {R"(body="{\"RET\":\"3\",\"MEN\":\"Aviso\"}")", 0, true, false, "Aviso", 3},
        {R"(body="{\"RET\":2,\"MEN\":\"Outro\"}")", 0, true, false, nullptr, 0},
        {R"(status=404 type=text/plain body="nao achei")", 0, true, false, "nao achei", 404},
        {R"(status=500 header.X-Vorantel-Erro-Codigo=9 body="{\"RET\":1,\"DET\":\"Falhou\"}")", 0, true, false,
         "Falhou", 1},
        {R"(body="{\"RET\":0,\"MEN\":\"Gravado\"}")", 1, true, false, nullptr, 0},
        {R"(type=text/plain body="texto")", 0, true, true, nullptr, 0},
        {R"(body="[{\"MEN\":\"x\"}]")", 0, true, true, nullptr, 0},
        {R"(body="{\"MEN\":null,\"DET\":null}")", 0, true, true, nullptr, 0},
        {R"(body="{\"LIS\":[1,2]}")", 0, true, false, nullptr, 0},
        // A name written with an escape is that name; a longer name is another.
        {R"(body="{\"RET\":0,\"M\\u0045N\":\"Gravado\"}")", 0, true, true, "Gravado", 0},
        {R"(body="{\"RET\":0,\"MENU\":\"Gravado\"}")", 0, true, true, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regra);
        Responde(c.regra);
        // Stays empty when the event is not called, which tells "no report" from a report with an
        // empty text.
        std::optional<std::pair<std::string, int>> relatado;
        conexao.OnSetErro = c.evento ? TSetErro([&](const std::string& m, int r) { relatado = {m, r}; }) : nullptr;
        int depois = 0;
        // The event must come exactly once for each request, after failures as well as successes.
        conexao.OnSetAfterRequest = [&] { ++depois; };
        auto request = Post();
        request->SetTag(c.tag);
        EXPECT_EQ(conexao.Request(*request), c.resultado);
        EXPECT_EQ(relatado.has_value(), c.mensagem != nullptr);
        if (relatado && c.mensagem) {
            EXPECT_EQ(relatado->first, c.mensagem);
            EXPECT_EQ(relatado->second, c.codigo);
        }
        EXPECT_EQ(depois, 1);
        EXPECT_EQ(Sends(), 1u);
    }
}

// The answer's header names the header that will carry the reply, and its body is the question.
// Pressing Yes repeats the request with "X-Confirma: S"; Cancel sends nothing more and gives
// false.
TEST_F(JsonRespostas, HeaderQuestionAnswersByButton) {
    struct Case {
        plat::DialogResult botao;
        const char* resposta;  // nullptr: Cancel, no repeat
    };
    // Yes and No shrink to S and N, and other buttons go by their names in capitals. Other gives
    // an empty text, which still counts as an answer and causes a repeat; only Cancel has none.
    const Case cases[] = {
        {plat::DialogResult::Yes, "S"},       {plat::DialogResult::No, "N"},
        {plat::DialogResult::OK, "OK"},       {plat::DialogResult::Abort, "ABORT"},
        {plat::DialogResult::Retry, "RETRY"}, {plat::DialogResult::Ignore, "IGNORE"},
        {plat::DialogResult::Other, ""},      {plat::DialogResult::Cancel, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resposta ? c.resposta : "Cancel");
        Responde(R"(header.X-Vorantel-Pergunta-Tag=X-Confirma type=text/plain body="Confirma o envio?")");
        auto dialogs = Pressiona(c.botao);
        auto request = Post();
        EXPECT_EQ(conexao.Request(*request), c.resposta != nullptr);
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, "Confirma o envio?");
        EXPECT_EQ(dialogs->boxes[0].caption, "Moskari Automação");
        // The flags used when the answer names none.
        EXPECT_EQ(dialogs->boxes[0].flags, 262179u);
        const auto envios = sim.Requests("/MOSKARI/TESTE");
        ASSERT_EQ(envios.size(), c.resposta ? 2u : 1u);
        // For the empty answer only the repeat is checked, not the header.
        if (c.resposta && *c.resposta) {
            EXPECT_EQ(HeaderOf(envios[1], "X-Confirma"), c.resposta);
        }
        // The conversion on its own must agree with the table: no value for Cancel, a present but
        // empty text for Other.
        EXPECT_EQ(TextoDaResposta(c.botao), c.resposta ? std::optional<std::string>(c.resposta) : std::nullopt);
    }

    // The flags come from the answer when it names them.
    Responde("header.X-Vorantel-Pergunta-Tag=X-Confirma header.X-Vorantel-Pergunta-Config=4 body=Sim?");
    auto dialogs = Pressiona(plat::DialogResult::Yes);
    auto request = Post();
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(dialogs->boxes.at(0).flags, 4u);
}

// An answer from the server may not choose a header that the connection sets itself, in upper or
// lower case, nor a name that HTTP does not allow, such as X(bad). The question is then dropped
// before a box is shown.
TEST_F(JsonRespostas, HeaderQuestionIntoAHeaderOfThePipelineIsNotAnswered) {
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    for (const char* nome : {"Authorization", "authorization", "servidorPerfil", "DB", "Content-Type", "Accept", "Host",
                             "Accept-Encoding", "X(bad)"}) {
        SCOPED_TRACE(nome);
        Responde(std::string("header.X-Vorantel-Pergunta-Tag=\"") + nome + "\" body=Pergunta?");
        auto dialogs = Pressiona(plat::DialogResult::Yes);
        auto request = Post();
        EXPECT_FALSE(conexao.Request(*request));
        EXPECT_TRUE(dialogs->boxes.empty());
        EXPECT_EQ(Sends(), 1u);
        // The log gives the name as the answer wrote it, with its case unchanged.
        EXPECT_EQ(log.Messages().back(),
                  std::string("TJsonConnection - pergunta nao respondida: cabecalho invalido '") + nome + "'");
    }
}

TEST_F(JsonRespostas, NobodyToAnswerEndsAsCancelWithTheQuestionLoggedOnce) {
    std::vector<std::string> linhas;
    // Dialogs with no user behind them: each box becomes a line of text, collected here.
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([&](const std::string& l) { linhas.push_back(l); }));
    struct Case {
        const char* regra;
        const char* linha;
    };
    // A header question shows the body whole, so the first line holds the JSON with the value of
    // senha masked. A tag question shows only PER. Its CR and LF become one space each, hence the
    // two spaces in the second line, and the entry stays on a single line.
    const Case cases[] = {
        // Yes/No has no Cancel: still no answer.
        {R"(header.X-Vorantel-Pergunta-Tag=X-Ok header.X-Vorantel-Pergunta-Config=4 body="{\"PER\":\"Apagar?\",\"senha\":\"abc\"}")",
         R"(Mensagem [SEM ICONE] Moskari Automação: {"PER":"Apagar?","senha":"***"} -> sem resposta)"},
        {R"(body="{\"TAG\":\"OK\",\"PER\":\"Continuar?\\r\\nSim ou nao\"}")",
         "Mensagem [PERGUNTA] Moskari Automacao: Continuar?  Sim ou nao -> Cancelar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.regra);
        linhas.clear();
        Responde(c.regra);
        auto request = Post();
        EXPECT_FALSE(conexao.Request(*request));
        EXPECT_EQ(Sends(), 1u);
        // Compares the whole vector, so a second logging of the same question would fail too.
        EXPECT_EQ(linhas, std::vector<std::string>{c.linha});
    }
}

// A long question goes to the log cut as the answers' lines are: its first
// 64 KiB and its size.
TEST_F(JsonRespostas, ALongQuestionIsLoggedCut) {
    std::vector<std::string> linhas;
    plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([&](const std::string& l) { linhas.push_back(l); }));
    testsupport::TempDir pasta;
    // 3 * 1048576 = 3145728 bytes, the size that the cut line must state.
    const std::string longa(3u << 20, 'p');
    testsupport::WriteFile(pasta.path() + "/pergunta", longa);
    // The JSON is put together by hand, which works because the letter p needs no escaping.
    testsupport::WriteFile(pasta.path() + "/tag", R"({"TAG":"T","PER":")" + longa + "\"}");
    const std::pair<std::string, std::string> casos[] = {
        {"header.X-Vorantel-Pergunta-Tag=X-Ok type=text/plain bodyfile=" + pasta.path() + "/pergunta",
         "Mensagem [PERGUNTA] Moskari Automação: "},
        {"bodyfile=" + pasta.path() + "/tag", "Mensagem [PERGUNTA] Moskari Automacao: "},
    };
    for (const auto& [regra, inicio] : casos) {
        SCOPED_TRACE(regra);
        linhas.clear();
        Responde(regra);
        auto request = Post();
        EXPECT_FALSE(conexao.Request(*request));
        ASSERT_EQ(linhas.size(), 1u);
        // A plain comparison inside EXPECT_TRUE, because EXPECT_EQ would print both long texts on
        // failure. The message gives the size and the first 80 bytes instead.
        EXPECT_TRUE(linhas[0] == inicio + std::string(kMaxLinhaLog, 'p') + " ... (3145728 bytes) -> Cancelar")
            << linhas[0].size() << " bytes: " << linhas[0].substr(0, 80);
    }
}

// Here the question is in the JSON body: TAG names the member that will carry the reply, PER is
// the text and CONFIG holds optional flags. The reply goes into the request's own data, not into a
// header.
TEST_F(JsonRespostas, TagQuestionAnswersInTheBody) {
    struct Case {
        const char* resposta;
        plat::RestRequestMethod metodo;
        const char* corpo;
        uint32_t flags;
        const char* corpoRepetido;
        const char* query;
    };
    // Yes to CONF turns {"A":1} into {"A":1,"CONF":"S"}. In an array only the first object
    // receives it. A DELETE without a body gets it in the query, as CONF=S. A null CONFIG counts
    // as absent and leaves the default flags.
    const Case cases[] = {
        {R"({\"TAG\":\"CONF\",\"PER\":\"Seguir?\"})", plat::RestRequestMethod::rmPOST, R"({"A":1})", 262179,
         R"({"A":1,"CONF":"S"})", ""},
        {R"({\"TAG\":\"CONF\",\"PER\":\"Seguir?\",\"CONFIG\":4})", plat::RestRequestMethod::rmPOST,
         R"([{"A":1},{"B":2}])", 4, R"([{"A":1,"CONF":"S"},{"B":2}])", ""},
        {R"({\"TAG\":\"CONF\",\"PER\":\"Seguir?\",\"CONFIG\":null})", plat::RestRequestMethod::rmDELETE, "", 262179, "",
         "CONF=S"},
        {R"({\"TAG\":\"CONF\",\"PER\":\"Seguir?\"})", plat::RestRequestMethod::rmPOST, "texto", 262179, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corpo);
        Responde(std::string("body=\"") + c.resposta + "\"");
        auto dialogs = Pressiona(plat::DialogResult::Yes);
        auto request = Post(c.corpo);
        request->SetMethod(c.metodo);
        EXPECT_TRUE(conexao.Request(*request));
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].text, "Seguir?");
        // Written without accents, unlike the caption of the header question.
        EXPECT_EQ(dialogs->boxes[0].caption, "Moskari Automacao");
        EXPECT_EQ(dialogs->boxes[0].flags, c.flags);
        const auto envios = sim.Requests("/MOSKARI/TESTE");
        ASSERT_EQ(envios.size(), 2u);
        EXPECT_EQ(envios[1]["body"], c.corpoRepetido);
        EXPECT_EQ(envios[1]["query"], c.query);
    }
}

// Options and input are left to event handlers. Each receives a confirmado flag, and setting it
// makes the connection send the request again.
TEST_F(JsonRespostas, OptionsAndInputGoBackThroughTheirEvents) {
    Responde(R"(body="{\"LIS\":[\"a\",\"b\"]}")");
    std::string ultima;
    // The handler gets the request's body by reference, and what it leaves there is the body of
    // the repeat. The second argument is the answer that holds the options.
    conexao.OnSetOpcao = [&](std::string& pacote, const std::string& last, bool& confirmado) {
        ultima = last;
        pacote = R"({"A":1,"ESCOLHA":"b"})";
        confirmado = true;
    };
    auto request = Post();
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(ultima, R"({"LIS":["a","b"]})");
    EXPECT_EQ(sim.Requests("/MOSKARI/TESTE").at(1)["body"], R"({"A":1,"ESCOLHA":"b"})");

    Responde("header.X-Vorantel-Input-Type=text body=Placa?");
    // This handler gets the request itself and may add parameters to it. The answer is still
    // reachable through the request, so the confirmation can depend on the text asked.
    conexao.OnSetInput = [](plat::RestRequest& r, bool& confirmado) {
        r.AddParameter("X-Placa", "ABC1234", plat::RestParameterKind::pkHTTPHEADER);
        confirmado = r.Response()->Content() == "Placa?";
    };
    request = Post();
    EXPECT_TRUE(conexao.Request(*request));
    EXPECT_EQ(HeaderOf(sim.Requests("/MOSKARI/TESTE").at(1), "X-Placa"), "ABC1234");
}
