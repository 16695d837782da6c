// The device row reported to the simulated maker's service: the message, the
// central code it answers, and when the row counts as reported.
#include <gtest/gtest.h>

#include <regex>

#include "WebServiceSim.h"
#include "domain/ucSistemaDispositivo.h"
#include "framework/ucGlobal.h"
#include "jsonrest/JsonConnection.h"
#include "platform/Clock.h"
#include "platform/Json.h"
#include "platform/PgQuery.h"
#include "service/ucSistemaGerenciamento.h"
#include "service/ujsonUtils.h"
#include "support/AddressServer.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/WebServiceGlue.h"

namespace {

class NoSleep : public plat::Sleeper {
public:
    void Sleep(std::chrono::milliseconds) override {}
};

// Every update of sistema_dispositivo as the client sent it.
const char* kCapturaUpdates = R"(
create table captura_sql (n serial, texto text);
create function captura_sql() returns trigger language plpgsql as $$
begin insert into captura_sql (texto) values (current_query()); return new; end $$;
create trigger captura_sql after update on sistema_dispositivo for each row execute function captura_sql();
)";

const char* kRegistro = "/MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO";

class SistemaDispositivoWebTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetParametros({"/opt/x/Pumptagio"});
        setenv("PUMPTAGIO_URL_IP_EXTERNO", "http://127.0.0.1:9/", 1);
        testsupport::UseWebServiceSim(sim_);
        testsupport::ResetApplication();
        plat::SetSleeper(std::make_shared<NoSleep>());
        con_ = db_.Connect();
        sistema_ = std::make_unique<TSistemaGerenciamento>(con_.get());  // creates sistema_dispositivo
        db_.Exec(kCapturaUpdates);
    }
    void TearDown() override { testsupport::StopUsingWebServiceSim(); }
    std::string Query(const std::string& sql) { return testsupport::QueryValue(*con_, sql); }
    std::vector<std::string> Updates() {
        std::vector<std::string> out;
        plat::PgQuery q(*con_);
        q.Open("select texto from captura_sql where texto like '%sid_bl_integracao = true%' order by n");
        for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).RawText());
        return out;
    }
    // The message the row should give: every column in order, as text.
    std::string Mensagem(const std::string& codigo) {
        plat::PgQuery q(*con_);
        q.Open("select * from sistema_dispositivo where sid_cd_codigo = " + codigo);
        plat::Json d = plat::Json::object();
        if (!q.FieldByName("sid_cd_sistema_dispositivo").IsNull())
            d["sidCdSistemaDispositivo"] = q.FieldByName("sid_cd_sistema_dispositivo").RawText();
        for (const auto& [k, c] :
             std::vector<std::pair<const char*, const char*>>{{"sidDsSistema", "sid_ds_sistema"},
                                                              {"sidDsDispositivoMac", "sid_ds_dispositivo_mac"},
                                                              {"sidDsDispositivoNome", "sid_ds_dispositivo_nome"},
                                                              {"sidDsVersao", "sid_ds_versao"},
                                                              {"sidDsBd", "sid_ds_bd"},
                                                              {"sidDsIpDispositivo", "sid_ds_ip_dispositivo"},
                                                              {"sidDsIpBd", "sid_ds_ip_bd"},
                                                              {"sidDsIpReal", "sid_ds_ip_real"}})
            d[k] = q.FieldByName(c).RawText();
        return plat::WriteJson(plat::Json{{"dispositivoSistema", d}});
    }

    testsupport::TempRoot root_;
    testsupport::LogCapture log_;
    testsupport::PgTestDatabase db_;
    wssim::WebServiceSim sim_{wssim::Options{}};
    std::unique_ptr<plat::PgConnection> con_;
    std::unique_ptr<TSistemaGerenciamento> sistema_;
};

}  // namespace

TEST_F(SistemaDispositivoWebTest, NewRowIsReportedAndTheNextPassSendsItsCentralCode) {
    sistema_->RegistrarSistemaDispositivo();
    const std::string codigo = Query("select sid_cd_codigo from sistema_dispositivo");
    ASSERT_EQ(codigo, "1");
    EXPECT_EQ(Query("select sid_cd_sistema_dispositivo || '|' || sid_bl_integracao from sistema_dispositivo"),
              "57|true");
    EXPECT_EQ(Updates(), std::vector<std::string>{"update sistema_dispositivo set sid_cd_sistema_dispositivo = 57 , "
                                                  "sid_bl_integracao = true  where sid_cd_codigo = 1"});
    auto requests = sim_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2]["path"], kRegistro);
    EXPECT_EQ(requests[2]["method"], "POST");
    // No central code yet, and the empty public address is left out of the body.
    db_.Exec("update sistema_dispositivo set sid_cd_sistema_dispositivo = null");
    const std::string mensagem = Mensagem(codigo);
    db_.Exec("update sistema_dispositivo set sid_cd_sistema_dispositivo = 57");
    EXPECT_EQ(log_.Count("SistemaGerenciamento - JsonSistemaDispostivo: " + mensagem), 1);
    EXPECT_EQ(requests[2]["body"], TJsonConnection::TratarPacote(mensagem));
    EXPECT_EQ(requests[2]["body"].get<std::string>().find("sidDsIpReal"), std::string::npos);
    EXPECT_EQ(requests[2]["body"].get<std::string>().find("sidCdSistemaDispositivo"), std::string::npos);

    sistema_->HoraProcessamentoDispositivo -= 1801.0 / 86400.0;
    sistema_->RegistrarSistemaDispositivo();
    requests = sim_.Requests();
    ASSERT_EQ(requests.size(), 4u) << "the session and its access token are still good";
    const std::string body = requests[3]["body"];
    EXPECT_EQ(body.rfind(R"({"dispositivoSistema":{"sidCdSistemaDispositivo":"57","sidDsSistema":"Pumptagio",)", 0), 0u)
        << body;
    EXPECT_EQ(Query("select sid_cd_sistema_dispositivo || '|' || sid_bl_integracao from sistema_dispositivo"),
              "57|true");
    EXPECT_EQ(Updates().back(), "update sistema_dispositivo set sid_bl_integracao = true  where sid_cd_codigo = 1");
}

TEST_F(SistemaDispositivoWebTest, ARowWithItsCentralCodeIsReportedWhateverTheAnswer) {
    struct Case {
        const char* central;  // "null" or a code already stored
        const char* rule;     // answer of the registration; "" for the service's own
        const char* row;      // central code | reported, afterwards
    } cases[] = {
        {"null", "", "57|true"},
        {"null", R"(body="{\"RET\":0,\"OBJ\":{}}")", "|false"},
        {"null", R"(body="{\"RET\":0,\"OBJ\":{\"SID_CD_SISTEMA_DISPOSITIVO\":0}}")", "|false"},
        {"null", R"(body="{\"RET\":0,\"OBJ\":{\"SID_CD_SISTEMA_DISPOSITIVO\":\"x\"}}")", "|false"},
        {"null", R"(body="{\"RET\":1,\"OBJ\":{\"SID_CD_SISTEMA_DISPOSITIVO\":58}}")", "58|true"},
        // The code is read from "OBJ", else from the answer itself; names
        // without regard to case or blanks around them.
        {"null", R"(body="{\"RET\":0,\"SID_CD_SISTEMA_DISPOSITIVO\":59}")", "59|true"},
        {"null", R"(body="{\"RET\":0,\"OBJ\":{\" sid_cd_sistema_dispositivo \":60}}")", "60|true"},
        {"null", R"(body="{\"RET\":0,\"OBJ\":[{\"SID_CD_SISTEMA_DISPOSITIVO\":61}]}")", "61|true"},
        {"null", R"(body="{\"RET\":0,\"OBJ\":7,\"SID_CD_SISTEMA_DISPOSITIVO\":62}")", "|false"},
        {"null", "status=500 header.X-Vorantel-Erro-Codigo=9", "|false"},
        {"null", "status=404", "|false"},
        {"57", "", "57|true"},
        {"57", "status=500 header.X-Vorantel-Erro-Codigo=9", "57|true"},
        {"57", R"(body="{\"RET\":2,\"MEN\":\"recusado\"}")", "57|true"},
        {"57", "body=aceito type=text/plain", "57|true"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.central) + " " + c.rule);
        sim_.ClearRules();
        if (c.rule[0]) sim_.AddRule(std::string("path=") + kRegistro + " times=1 " + c.rule);
        const std::string codigo = Query(
            "insert into sistema_dispositivo (sid_ds_sistema, sid_ds_dispositivo_mac, sid_cd_sistema_dispositivo, "
            "sid_bl_integracao) values ('Pumptagio', 'mac-" +
            std::to_string(++n) + "', " + c.central + ", false) returning sid_cd_codigo");
        const size_t antes = sim_.Requests(kRegistro).size();
        TSistemaDispositivo dispositivo;
        dispositivo.sid_cd_codigo = std::stoi(codigo);
        sistema_->RegistrarSistemaDispositivoWEB(dispositivo);
        EXPECT_EQ(sim_.Requests(kRegistro).size(), antes + 1) << "one send, no repeat";
        EXPECT_EQ(Query("select coalesce(sid_cd_sistema_dispositivo::text, '') || '|' || sid_bl_integracao from "
                        "sistema_dispositivo where sid_cd_codigo = " +
                        codigo),
                  c.row);
    }
    // A row that is gone: nothing is sent.
    TSistemaDispositivo ausente;
    ausente.sid_cd_codigo = 999;
    const size_t antes = sim_.Requests().size();
    sistema_->RegistrarSistemaDispositivoWEB(ausente);
    EXPECT_EQ(sim_.Requests().size(), antes);
}

TEST_F(SistemaDispositivoWebTest, AnswerOutside2xxIsLoggedWithItsStatus) {
    const char* rules[] = {"status=302 header.Location=https://outro.invalid/registro", "status=400", "status=404",
                           "status=500 header.X-Vorantel-Erro-Codigo=9"};
    int n = 0;
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        sim_.ClearRules();
        sim_.AddRule(std::string("path=") + kRegistro + " times=1 " + rule);
        const std::string codigo = Query(
            "insert into sistema_dispositivo (sid_ds_sistema, sid_ds_dispositivo_mac) values ('Pumptagio', 'mac-" +
            std::to_string(++n) + "') returning sid_cd_codigo");
        TSistemaDispositivo dispositivo;
        dispositivo.sid_cd_codigo = std::stoi(codigo);
        sistema_->RegistrarSistemaDispositivoWEB(dispositivo);
        const std::string status = std::string(rule).substr(7, 3);
        EXPECT_EQ(log_.Count("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - HTTP " + status), 1);
    }
}

// A maker's service that never answers: past its budget the report gives up
// the request, logs it, sends nothing again and waits for its next turn.
TEST_F(SistemaDispositivoWebTest, AReportPastItsBudgetIsAbandonedAndLogged) {
    sim_.AddRule("path=/access_token answer=hang");
    sistema_->PrazoRelatoDispositivoMs = 1000;
    sistema_->RegistrarSistemaDispositivo();
    // The deadline may strike in the session's exchange on a busy machine:
    // the line names the deadline either way.
    EXPECT_EQ(log_.Count("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - "), 1);
    EXPECT_EQ(log_.Count("Prazo da requisicao esgotado"), 1);
    EXPECT_LE(sim_.Requests("/access_token").size(), 1u) << "no repeat past the deadline";
    EXPECT_TRUE(sim_.Requests(kRegistro).empty());
    const size_t enviados = sim_.Requests().size();
    sistema_->RegistrarSistemaDispositivo();
    EXPECT_EQ(sim_.Requests().size(), enviados) << "the next turn is 1800 s away";
}

// The public address is asked inside the report's budget: a service that
// drips without end takes the whole of it, the row keeps an empty address,
// and no request of the report is sent past the deadline.
TEST_F(SistemaDispositivoWebTest, ThePublicAddressCountsAgainstTheReportsBudget) {
    testsupport::AddressServer endereco(testsupport::AddressServer::Kind::Drip);
    testsupport::EnvVar url("PUMPTAGIO_URL_IP_EXTERNO", endereco.Url());
    sistema_->PrazoRelatoDispositivoMs = 300;
    sistema_->RegistrarSistemaDispositivo();
    EXPECT_EQ(endereco.Requests(), 1);
    EXPECT_EQ(Query("select '[' || sid_ds_ip_real || ']' from sistema_dispositivo"), "[]");
    EXPECT_EQ(log_.Count("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - Prazo da requisicao esgotado"),
              1);
    EXPECT_TRUE(sim_.Requests().empty());
}

// The address taken is never wider than the column the service creates for it.
TEST_F(SistemaDispositivoWebTest, TheAddressLimitIsTheColumnsWidth) {
    EXPECT_EQ(Query("select character_maximum_length from information_schema.columns where table_schema = 'public' "
                    "and table_name = 'sistema_dispositivo' and column_name = 'sid_ds_ip_real'"),
              std::to_string(kMaxIpExterno));
}

TEST_F(SistemaDispositivoWebTest, FailedReportIsLoggedMaskedAndThePassGoesOn) {
    struct Case {
        const char* rule;
        const char* segredo;  // must not reach the log
        const char* row;      // the new row is not reported yet; the refresh sets false
        const char* falha;    // the failure line's text, when it is known
    } cases[] = {
        {"path=/MOSKARI_PDV/TOKEN_PDV answer=close", "", "|null", ""},
        {R"(path=/access_token status=400 body="{\"access_token\":\"segredo-123\",\"erro\":\"x\"}")", "segredo-123",
         "|false", ""},
        // The model's own message names the member it misses: kept whole.
        {R"(path=/MOSKARI_PDV/TOKEN_PDV body="{\"TOK_CD_REDE\":3,\"TOK_CD_UNIDADE_NEGOCIO\":1,\"TOK_CD_USUARIO\":1,)"
         R"(\"TOK_CD_PERFIL\":2,\"TOK_CD_PERFIL_SERVIDOR\":3,\"TOK_CD_BANCO_DADOS\":4}")",
         "", "|false", R"(falha - TJSONObject["TOK_TX_REFRESH_TOKEN"] not found.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        ResetJsonUtilsForTesting();
        sim_.ClearRules();
        sim_.AddRule(c.rule);
        const int antes = log_.Count("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - ");
        sistema_->HoraProcessamentoDispositivo = 0;
        EXPECT_NO_THROW(sistema_->RegistrarSistemaDispositivo());
        EXPECT_EQ(log_.Count("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - "), antes + 1);
        EXPECT_TRUE(sim_.Requests(kRegistro).empty());
        EXPECT_EQ(Query("select coalesce(sid_cd_sistema_dispositivo::text, '') || '|' || "
                        "coalesce(sid_bl_integracao::text, 'null') from sistema_dispositivo"),
                  c.row);
        if (c.segredo[0]) {
            EXPECT_EQ(log_.Text().find(c.segredo), std::string::npos);
        }
        if (c.falha[0]) {
            EXPECT_EQ(log_.Count(c.falha), 1) << log_.Text();
        }
    }
}

namespace {

// Replaces every `open + value + close` of the text with `open + mark + close`.
void Mascarar(std::string& texto, const std::string& valor, const std::string& marca) {
    for (const char* aspas : {"'", "\""}) {
        const std::string de = aspas + valor + aspas, para = aspas + marca + aspas;
        for (size_t p = 0; (p = texto.find(de, p)) != std::string::npos; p += para.size())
            texto.replace(p, de.size(), para);
    }
}

}  // namespace

// Two passes of the registration (the new row, then its refresh with the
// central code) send the statements and write the log lines of the golden
// file, in one order: each statement with its bound values, after the log
// lines written before it. Only what differs between machines and runs is
// masked: the machine's name, address and hardware address, the database's
// name and server, the simulated service's address and the connections' ids.
TEST_F(SistemaDispositivoWebTest, TwoPassesSendTheRecordedStatementsAndLogLines) {
    const std::string mac = GetMacAddress(0), nome = GetNomeComputador(), ip = GetIpLocal();
    const std::string servidor = GetParametroConexao(*con_, "Server");
    if (nome.empty() || ip.empty() || ip == servidor)
        GTEST_SKIP() << "the machine needs a name and an address of its own";
    const size_t antes = log_.Messages().size();
    std::string trace;
    size_t escritas = antes;
    auto logAte = [&] {
        const std::vector<std::string> linhas = log_.Messages();
        for (; escritas < linhas.size(); ++escritas) trace += "LOG " + linhas[escritas] + "\n";
    };
    {
        struct Desligar {
            plat::PgConnection& c;
            ~Desligar() { c.StatementTrace = nullptr; }
        } desligar{*con_};
        con_->StatementTrace = [&](const std::string& sql, const std::vector<std::optional<std::string>>& params) {
            logAte();
            trace += "SQL " + sql;
            for (size_t i = 0; i < params.size(); ++i)
                trace += " $" + std::to_string(i + 1) + "=" + (params[i] ? "'" + *params[i] + "'" : "null");
            trace += "\n";
        };
        sistema_->RegistrarSistemaDispositivo();
        sistema_->HoraProcessamentoDispositivo -= 1801.0 / 86400.0;
        sistema_->RegistrarSistemaDispositivo();
        logAte();
    }
    Mascarar(trace, mac, "{mac}");
    Mascarar(trace, nome, "{computador}");
    Mascarar(trace, ip, "{ip}");
    Mascarar(trace, db_.Name(), "{base}");
    Mascarar(trace, servidor, "{servidor}");
    for (size_t p; (p = trace.find(sim_.BaseUrl())) != std::string::npos;)
        trace.replace(p, sim_.BaseUrl().size(), "{servico}");
    trace = std::regex_replace(trace, std::regex(R"(\(id_conexao: \d+\))"), "(id_conexao: N)");

    const std::string arquivo = "/tests/service/data/registro_dispositivo.trace";
    testsupport::WriteFile(testsupport::BinaryDir() + "/registro_dispositivo.actual.trace", trace);
    EXPECT_EQ(trace, testsupport::ReadFile(testsupport::SourceDir() + arquivo))
        << "written: " << testsupport::BinaryDir() << "/registro_dispositivo.actual.trace";
}
