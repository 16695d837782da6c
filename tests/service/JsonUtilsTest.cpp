// The service's glue to the maker's web services, against the simulated
// service on loopback and the station database (the company row).
#include <gtest/gtest.h>

#include <cstdlib>

#include "WebServiceSim.h"
#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/RestClient.h"
#include "service/ujsonUtils.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/TestSupport.h"
#include "support/WebServiceGlue.h"

using testsupport::HeaderOf;

namespace {

// Returns at once, so a pause asked of the installed sleeper costs a test no time; the requested
// lengths are kept in milliseconds, in call order.
class NoSleep : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds ms) override { pauses.push_back(ms.count()); }
    std::vector<long long> pauses;
};

// Boxes answered by caption; records what was asked and the decimal
// separator in force at that moment.
class ScriptedDialogs : public plat::Dialogs {
public:
    struct Box {
        std::string text, caption;
        uint32_t flags;
        char separator;
    };
    std::map<std::string, plat::DialogResult> answers;
    std::vector<Box> boxes;

    plat::DialogResult MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
        // The separator has to be read while the box is up: EnviarPacote puts ',' back before it
        // returns, so a check made afterwards could not tell what was in force here.
        boxes.push_back({text, caption, flags, plat::FormatSettings().DecimalSeparator.load()});
        // The lookup needs the exact caption. A box whose caption has no entry gets Cancel, so a
        // test scripts just the box it wants to accept.
        auto it = answers.find(caption);
        return it == answers.end() ? plat::DialogResult::Cancel : it->second;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

// Runs each test against a fresh temporary root, database, log capture and simulated service, with
// no real pauses and no real boxes. Members are destroyed in reverse order, so root_, declared
// first, outlives db_ and sim_, and the settings files under it stay in place for as long as they
// exist.
class JsonUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetParametros({"/opt/x/Pumptagio"});
        // Keeps the contingency address on loopback; the final 1 makes setenv replace a value
        // inherited from the environment.
        setenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA", "http://127.0.0.1:9/", 1);
        testsupport::UseWebServiceSim(sim_);
        plat::SetSleeper(sleeper_);
        // Taken before the replacement below, or TearDown would have nothing to give back. The
        // logging dialogs hold a callback on this fixture, so they must be out of use before
        // boxes_ is destroyed.
        previousDialogs_ = plat::CurrentDialogs();
        plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([this](const std::string& l) { boxes_.push_back(l); }));
    }
    void TearDown() override {
        testsupport::StopUsingWebServiceSim();
        plat::SetDialogs(previousDialogs_);
        unsetenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA");
        // Set to a fixed ',' and not to a saved value, so a test that stopped while '.' was in
        // force does not pass it on to the next one.
        plat::FormatSettings().DecimalSeparator = ',';
    }
    // The body holds only the lines under the section header, each ending in \r\n as the header
    // does.
    void WriteIpIni(const std::string& body) {
        testsupport::WriteFile(root_.path() + "/Conf/Ip.ini", "[SERVIDOR]\r\n" + body);
    }

    testsupport::TempRoot root_;
    testsupport::LogCapture log_;
    testsupport::PgTestDatabase db_;
    wssim::WebServiceSim sim_{wssim::Options{}};
    std::shared_ptr<NoSleep> sleeper_ = std::make_shared<NoSleep>();
    std::shared_ptr<plat::Dialogs> previousDialogs_;
    std::vector<std::string> boxes_;
};

}  // namespace

TEST_F(JsonUtilsTest, SessionPacketTokenFromTheAnswerAndOnlyOnce) {
    ObterTokenPdv(1, 5);
    ObterTokenPdv(1, 5);
    const auto requests = sim_.Requests();
    // ASSERT and not EXPECT, because requests[0] is read right after and would be out of range on
    // an empty list.
    ASSERT_EQ(requests.size(), 1u) << "an open session is not opened again";
    const auto& r = requests[0];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["path"], "/MOSKARI_PDV/TOKEN_PDV");
    EXPECT_EQ(r["body"], R"({"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":1})");
    EXPECT_EQ(HeaderOf(r, "servidorPerfil"), "104");
    EXPECT_EQ(HeaderOf(r, "Authorization"), "<none>");
    EXPECT_EQ(HeaderOf(r, "db"), "<none>");

    const auto token = GetJsonConnection().Token();
    EXPECT_EQ(token->rede(), 1);
    EXPECT_EQ(token->unidade_negocio(), 1);
    EXPECT_EQ(token->usuario(), 1);
    EXPECT_EQ(token->perfil(), 1);
    EXPECT_EQ(token->origemAuditoria(), "L");
    EXPECT_EQ(token->servidor_perfil(), 104);
    EXPECT_EQ(token->db(), 1);
    ASSERT_EQ(sim_.RefreshTokens().size(), 1u);
    EXPECT_EQ(token->refresh_token(), sim_.RefreshTokens()[0]);
    // The packet and its answer are logged, the refresh token masked.
    EXPECT_EQ(log_.Count("Rotina:MOSKARI_PDV"), 1);
    EXPECT_EQ(log_.Count("Funcao:TOKEN_PDV"), 1);
    EXPECT_EQ(log_.Count(R"(Pacote:{"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":1})"), 1);
    EXPECT_EQ(log_.Count(R"("TOK_TX_REFRESH_TOKEN":"***")"), 1);
    // The masked line above shows only that one entry was masked; this search of the whole log
    // shows the real token did not get in by another line.
    EXPECT_EQ(log_.Text().find(sim_.RefreshTokens()[0]), std::string::npos);
    // The connection's own values come back after the session's send.
    EXPECT_EQ(GetJsonConnection().TentativaRequisicao(), 3);
    EXPECT_EQ(GetJsonConnection().ReadTimeout(), 179);
}

// A failed send closes the session again and the next call repeats it; an
// answer read half-way keeps the members read before the failure, and the
// session stays open while the business unit is above 0.
TEST_F(JsonUtilsTest, SessionAnswerReadHalfWayKeepsWhatWasRead) {
    // Each row fails the first ObterTokenPdv and then calls it again. In the first row the answer
    // gives network 7 and unit 3 but lacks the rest, so the call throws with both kept; 3 is above
    // 0, so the second call sends nothing and the total stays 1. In the last row both sends are
    // cut off, the unit falls back to 0, and the second call adds a third request.
    struct Case {
        const char* rule;
        int sends;      // TOKEN_PDV requests of the failed attempt
        int rede;       // afterwards
        int unidade;    // afterwards
        bool repeated;  // the next call sends again
    } cases[] = {
        {R"(path=/MOSKARI_PDV/TOKEN_PDV times=1 body="{\"TOK_CD_REDE\":7,\"TOK_CD_UNIDADE_NEGOCIO\":3}")", 1, 7, 3,
         false},
        // Not JSON: the business unit of the packet stays.
        {"path=/MOSKARI_PDV/TOKEN_PDV times=1 body=nada type=text/plain", 1, 0, 1, false},
        // Past 32 bits the unit is refused, not cut to another one (5).
        {R"(path=/MOSKARI_PDV/TOKEN_PDV times=1 body="{\"TOK_CD_REDE\":7,\"TOK_CD_UNIDADE_NEGOCIO\":4294967301}")", 1,
         7, 1, false},
        {"path=/MOSKARI_PDV/TOKEN_PDV times=2 answer=close", 2, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Without the reset, a session left open by the row before would make ObterTokenPdv return
        // without sending, and nothing would throw.
        ResetJsonUtilsForTesting();
        sim_.ClearRules();
        sim_.ClearRequests();
        sim_.AddRule(c.rule);
        EXPECT_ANY_THROW(ObterTokenPdv(1, 5));
        // The same pointer is read again after the second call, so this also relies on a new
        // session filling the existing token object instead of replacing it.
        const auto token = GetJsonConnection().Token();
        EXPECT_EQ(token->rede(), c.rede);
        EXPECT_EQ(token->unidade_negocio(), c.unidade);
        EXPECT_EQ(token->usuario(), 0);
        EXPECT_EQ(token->refresh_token(), "");
        EXPECT_EQ(sim_.Requests().size(), static_cast<size_t>(c.sends));
        EXPECT_EQ(GetJsonConnection().TentativaRequisicao(), 3);
        EXPECT_EQ(GetJsonConnection().ReadTimeout(), 179);
        ObterTokenPdv(1, 5);
        EXPECT_EQ(sim_.Requests().size(), static_cast<size_t>(c.sends + (c.repeated ? 1 : 0)));
        EXPECT_EQ(token->unidade_negocio(), c.repeated ? 1 : c.unidade);
    }
}

TEST_F(JsonUtilsTest, ConfigurarConexaoWebChoosesTheService) {
    // The remote service with no arguments takes its profile from PERFIL, and 104 when that is
    // absent or not a number. EXECUTAR counts only as upper-case DEBUG: "debug" leaves the remote
    // service chosen. The local and HOMOLOGACAO rows end with profile 0.
    struct Case {
        std::vector<std::string> args;
        const char* ini;  // nullptr: no Ip.ini
        TServidor servico;
        const char* endereco;  // Local for the local service, else Servidor
        const char* linha;     // log line, "" for none
        int perfil;
    } cases[] = {
        {{}, nullptr, TServidor::servicoRemoto, "", "", 104},
        {{}, "PERFIL=7\r\n", TServidor::servicoRemoto, "", "", 7},
        {{}, "PERFIL=sete\r\n", TServidor::servicoRemoto, "", "", 104},
        {{}, "EXECUTAR=debug\r\n", TServidor::servicoRemoto, "", "", 104},
        {{"DEBUG"},
         nullptr,
         TServidor::servicoLocal,
         "http://localhost:8080",
         "conexaoWeb - servicoLocal - http://localhost:8080",
         0},
        {{},
         "EXECUTAR=DEBUG\r\nURL_RETARGUARDA=http://127.0.0.1:9090\r\n",
         TServidor::servicoLocal,
         "http://127.0.0.1:9090",
         "conexaoWeb - servicoLocal - http://127.0.0.1:9090",
         0},
        {{"HOMOLOGACAO"},
         nullptr,
         TServidor::servicoRemoto,
         "https://homologacao.moskari.invalid",
         "conexaoWeb - servicoRemoto - https://homologacao.moskari.invalid",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no Ip.ini");
        std::vector<std::string> args = {"/opt/x/Pumptagio"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SetParametros(args);
        // An Ip.ini written for an earlier row must not reach a row that expects none. The result
        // is ignored because the file may not exist.
        std::remove((root_.path() + "/Conf/Ip.ini").c_str());
        if (c.ini) WriteIpIni(c.ini);
        ResetJsonUtilsForTesting();
        // The log capture runs across all the rows, so the check below is on the increase and not
        // on the total.
        const int antes = c.linha[0] ? log_.Count(c.linha) : 0;
        ConfigurarConexaoWeb();
        TJsonConnection& conexao = GetJsonConnection();
        EXPECT_EQ(conexao.Servico(), c.servico);
        // An empty address in the table means the simulator's own, which is a run-time value.
        const std::string esperado = c.endereco[0] ? c.endereco : sim_.BaseUrl();
        EXPECT_EQ(c.servico == TServidor::servicoLocal ? conexao.Local() : conexao.Servidor(), esperado);
        if (c.linha[0]) {
            EXPECT_EQ(log_.Count(c.linha), antes + 1);
        }
        EXPECT_EQ(conexao.Token()->servidor_perfil(), c.perfil);
    }
    // A profile of 100 or more (a session may set it) is left alone.
    SetParametros({"/opt/x/Pumptagio"});
    // The last row left no Ip.ini and a profile of 0, so 150 can only survive the next call by
    // being left alone; a plain remote setup would otherwise give 104.
    GetJsonConnection().Token()->Setservidor_perfil(150);
    ConfigurarConexaoWeb();
    EXPECT_EQ(GetJsonConnection().Token()->servidor_perfil(), 150);
    // The one match comes from the HOMOLOGACAO row; the four plain remote rows and the call just
    // made add none.
    EXPECT_EQ(log_.Count("conexaoWeb - servicoRemoto - "), 1) << "the plain remote service logs nothing";
}

TEST_F(JsonUtilsTest, EnviarPacoteChecksTheAnswer) {
    // A nonzero RET aborts, also when it comes as text ("7"). Two rows with RET 1 get through: one
    // passes semResposta, the other calls TOKEN_PDV. An answer with LIS hands back an empty
    // string, and one that is not JSON comes back unchanged. In the aborting rows the retorno
    // column is not compared.
    struct Case {
        const char* funcao;
        const char* body;
        bool semResposta;
        bool aborta;
        const char* retorno;
    } cases[] = {
        {"F", R"({"RET":0,"OBJ":{"A":1}})", false, false, R"({"RET":0,"OBJ":{"A":1}})"},
        {"F", R"({"RET":1,"MEN":"falhou"})", false, true, ""},
        {"F", R"({"RET":"7"})", false, true, ""},
        {"F", R"({"RET":1})", true, false, R"({"RET":1})"},
        {"TOKEN_PDV", R"({"RET":1})", false, false, R"({"RET":1})"},
        {"F", R"({"RET":0,"LIS":"a;b"})", false, false, ""},
        {"F", "texto simples", false, false, "texto simples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        sim_.ClearRules();
        // dump() quotes and escapes the body as the rule needs it: {"RET":1} becomes
        // "{\"RET\":1}".
        sim_.AddRule(std::string("path=/R/") + c.funcao + " body=" + nlohmann::json(c.body).dump());
        // Starts with a text no row expects, so the LIS row proves that retorno was emptied and
        // not merely left untouched.
        std::string retorno = "antes";
        if (c.aborta) {
            try {
                EnviarPacote("R", c.funcao, R"({"X":"1"})", false, c.semResposta, true, retorno);
                ADD_FAILURE() << "no abort";
            } catch (const plat::EAbort& e) {
                EXPECT_STREQ(e.what(), "Operation aborted");
            }
        } else {
            EnviarPacote("R", c.funcao, R"({"X":"1"})", false, c.semResposta, true, retorno);
            EXPECT_EQ(retorno, c.retorno);
        }
        // Checked after both branches: the ',' must be back after an abort as well as after a
        // normal return.
        EXPECT_EQ(plat::FormatSettings().DecimalSeparator.load(), ',');
    }
    // One per row, so the packets that ended in an abort are logged too.
    EXPECT_EQ(log_.Count("Rotina:R"), 7);
    EXPECT_EQ(log_.Count(R"(Pacote:{"X":"1"})"), 7);
    EXPECT_EQ(log_.Count("Retorno:texto simples"), 1);
}

TEST_F(JsonUtilsTest, EnviarPacoteQuestionYesGoesIntoTheFirstObject) {
    auto dialogs = std::make_shared<ScriptedDialogs>();
    // The pipeline's own question is declined; the packet's is answered Yes.
    dialogs->answers["Moskari Automação"] = plat::DialogResult::Yes;
    plat::SetDialogs(dialogs);
    // This rule is spent on the first send, so the repeated packet falls to the next rule, whose
    // answer asks nothing and ends the exchange.
    sim_.AddRule(R"(path=/R/F times=1 body="{\"RET\":0,\"PER\":\"Confirma?\",\"TAG\":\"CONFIRMA\"}")");
    sim_.AddRule(R"(path=/R/F body="{\"RET\":0}")");
    std::string retorno;
    EnviarPacote("R", "F", R"([{"A":"1"},{"B":"2"}])", false, false, true, retorno);
    EXPECT_EQ(retorno, R"({"RET":0})");
    // Filtered by path, so the requests that open the session do not shift the indexes below.
    const auto requests = sim_.Requests("/R/F");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["body"], R"([{"A":"1"},{"B":"2"}])");
    EXPECT_EQ(requests[1]["body"], R"([{"A":"1","CONFIRMA":"S"},{"B":"2"}])");
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[1].text, "Confirma?");
    EXPECT_EQ(dialogs->boxes[1].caption, "Moskari Automação");
    EXPECT_EQ(dialogs->boxes[1].flags, plat::MessageBoxFlags::IconQuestion | plat::MessageBoxFlags::YesNo);
    EXPECT_EQ(dialogs->boxes[1].separator, '.') << "the packet goes with '.'";
    EXPECT_EQ(plat::FormatSettings().DecimalSeparator.load(), ',');

    // An object packet gets the member itself; No gives "N".
    dialogs->answers["Moskari Automação"] = plat::DialogResult::No;
    // The second rule of the first half has no limit of uses; left in place it could answer this
    // send too, and the question would not be asked.
    sim_.ClearRules();
    sim_.ClearRequests();
    sim_.AddRule(R"(path=/R/F times=1 body="{\"RET\":0,\"PER\":\"Confirma?\",\"TAG\":\"CONFIRMA\"}")");
    sim_.AddRule(R"(path=/R/F body="{\"RET\":0}")");
    EnviarPacote("R", "F", R"({"A":"1"})", false, false, true, retorno);
    ASSERT_EQ(sim_.Requests("/R/F").size(), 2u);
    EXPECT_EQ(sim_.Requests("/R/F")[1]["body"], R"({"A":"1","CONFIRMA":"N"})");
}

TEST_F(JsonUtilsTest, EnviarPacoteWithNobodyToAnswerSaysNoAndGivesUpAfterTenQuestions) {
    // With no times= the rule answers every send with the same question. The first send and the
    // ten repeats make 11 requests, and the question in the eleventh answer ends in EAbort.
    sim_.AddRule(R"(path=/R/F body="{\"RET\":0,\"PER\":\"Continua?\",\"TAG\":\"OK\"}")");
    std::string retorno;
    EXPECT_THROW(EnviarPacote("R", "F", R"({"A":"1"})", false, false, true, retorno), plat::EAbort);
    const auto requests = sim_.Requests("/R/F");
    ASSERT_EQ(requests.size(), 11u) << "the first send and one for each of the 10 questions";
    // Ten answers later the packet still has a single OK member: a repeated answer takes the place
    // of the earlier one.
    EXPECT_EQ(requests[10]["body"], R"({"A":"1","OK":"N"})");
    EXPECT_EQ(plat::FormatSettings().DecimalSeparator.load(), ',');
    EXPECT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.back().find("Continua?"), std::string::npos) << "the question is logged with its text";
    // Without perguntar the question is not put.
    sim_.ClearRequests();
    // The rule still answers with the question, but with the last flag false the call returns
    // normally after a single send.
    EnviarPacote("R", "F", R"({"A":"1"})", false, false, false, retorno);
    EXPECT_EQ(sim_.Requests("/R/F").size(), 1u);
}

// The packet's own question goes to the log as the pipeline's does: one
// line, cut as the answers' lines are.
TEST_F(JsonUtilsTest, EnviarPacoteLogsALongQuestionCut) {
    testsupport::TempDir pasta;
    // In the raw string \r\n stays as JSON escapes, which decode to two characters. The question
    // is therefore 9 + 2 + 70000 = 70011 bytes long, the size the cut line must report.
    testsupport::WriteFile(pasta.path() + "/pergunta",
                           R"({"RET":0,"TAG":"OK","PER":"Continua?\r\n)" + std::string(70000, 'p') + "\"}");
    sim_.AddRule("path=/R/F times=1 bodyfile=" + pasta.path() + "/pergunta");
    sim_.AddRule(R"(path=/R/F body="{\"RET\":0}")");
    std::string retorno;
    EnviarPacote("R", "F", R"({"A":"1"})", false, false, true, retorno);
    EXPECT_EQ(sim_.Requests("/R/F")[1]["body"], R"({"A":"1","OK":"N"})");
    ASSERT_EQ(boxes_.size(), 2u) << "the pipeline's question, then the packet's";
    const std::string fim = std::string(10, 'p') + " ... (70011 bytes) -> ";
    for (const std::string& linha : boxes_) {
        EXPECT_EQ(linha.rfind("Mensagem [PERGUNTA] Moskari Automa", 0), 0u) << linha.substr(0, 80);
        // The two spaces are the CR and the LF, each turned into a space so that the entry stays
        // on one line.
        EXPECT_NE(linha.find(": Continua?  ppp"), std::string::npos) << linha.substr(0, 80);
        EXPECT_NE(linha.find(fim), std::string::npos) << linha.substr(linha.size() - 60);
        // The extra 100 leaves room for what surrounds the cut question: the prefix with the
        // caption, the size note and the answer.
        EXPECT_LE(linha.size(), kMaxLinhaLog + 100);
    }
}

// The first callback fills in the request and the second reads the response. The first use makes
// three requests in order: the session, its access token, then the caller's own. The second use
// adds only one, for a total of 4, because the session and the access token are still good.
TEST_F(JsonUtilsTest, RequisitarRestOpensTheSessionAndHandsBackTheResult) {
    int status = 0;
    const bool ok = RequisitarRest(
        [](plat::RestRequest& request) {
            request.SetResource("MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO");
            request.AddBody(R"({"dispositivoSistema":{"sidDsSistema":"P","sidDsDispositivoMac":"M"}})");
            request.SetMethod(plat::RestRequestMethod::rmPOST);
        },
        [&](plat::RestResponse& response) { status = response.StatusCode(); });
    EXPECT_TRUE(ok);
    // status began at 0, so 200 also proves that the response callback ran.
    EXPECT_EQ(status, 200);
    const auto requests = sim_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["path"], "/MOSKARI_PDV/TOKEN_PDV");
    EXPECT_EQ(requests[1]["path"], "/access_token");
    EXPECT_EQ(requests[2]["path"], "/MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO");
    EXPECT_EQ(HeaderOf(requests[2], "Accept"), "application/json");

    // No resource: logged, and still sent to the base URL.
    const bool semRecurso = RequisitarRest([](plat::RestRequest&) {}, {});
    EXPECT_FALSE(semRecurso) << "the simulated service has nothing at /";
    EXPECT_EQ(log_.Count("Recurso da requisicao nao definido."), 1);
    ASSERT_EQ(sim_.Requests().size(), 4u);
    EXPECT_EQ(sim_.Requests()[3]["path"], "/");
}

TEST_F(JsonUtilsTest, FailedCompanyReadIsNotKeptAndNoSessionOpensForUnitZero) {
    // Points the settings at a database that does not exist, so the company row cannot be read and
    // the unit stays 0.
    plat::IniFile(root_.path() + "/Conf/PDVService.ini").WriteString("BANCO DE DADOS", "NOME_BASE", "nao_existe");
    EXPECT_ANY_THROW(ObterTokenPdv(1, 5));
    EXPECT_TRUE(sim_.Requests().empty()) << "no session for business unit 0";
    // Puts the working settings back. The next call must read the company again: had the failed
    // read been kept, the unit would still be 0 and no packet would go out.
    db_.WriteSettingsFile();
    ObterTokenPdv(1, 5);
    ASSERT_EQ(sim_.Requests().size(), 1u);
    EXPECT_EQ(sim_.Requests()[0]["body"], R"({"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":1})");
    EXPECT_EQ(GetEmpresa().unn_cd_unidade_negocio, 1);
}

TEST_F(JsonUtilsTest, UnconfiguredAddressesArePlaceholdersThatNeverResolve) {
    // The variable has to go before the reset, since the connection made afterwards takes its
    // address from the environment. The .invalid domain is reserved and never resolves, so an
    // unconfigured station cannot reach a real host by mistake.
    unsetenv("PUMPTAGIO_URL_SERVICO_REMOTO");
    ResetJsonUtilsForTesting();
    EXPECT_EQ(GetJsonConnection().Servidor(), "https://servicos.moskari.invalid/");
    EXPECT_EQ(GetJsonConnection().Local(), "http://localhost:8080/");
    // A new connection starts on the local service; the remote one is chosen only when
    // ConfigurarConexaoWeb runs.
    EXPECT_EQ(GetJsonConnection().Servico(), TServidor::servicoLocal);
    SetParametros({"/opt/x/Pumptagio", "HOMOLOGACAO"});
    ConfigurarConexaoWeb();
    EXPECT_EQ(GetJsonConnection().Servidor(), "https://homologacao.moskari.invalid");
    // Removes the value SetUp gave, so that the built-in contingency address shows.
    unsetenv("PUMPTAGIO_SERVIDOR_CONTINGENCIA");
    EXPECT_EQ(ServidorContingencia(), "https://contingencia.moskari.invalid/");
}
