// The device report of the real executable under the service harness: the
// session, the access token and the registration sent over TLS to the
// simulated maker's service, the central code stored in the station database.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "framework/ucLog.h"
#include "support/AddressServer.h"
#include "support/SilentResolver.h"
#include "support/StationRun.h"
#include "support/WebServiceGlue.h"

namespace fs = std::filesystem;
using testsupport::CountLines;
using testsupport::FindLine;
using testsupport::HeaderOf;
using testsupport::StationRun;

namespace {

const char* kRegistro = "/MOSKARI_PDV/REGISTRO_SISTEMA_DISPOSITIVO";

// Ends a run of a test that starts the service several times: the last one
// is stopped as systemd would, the others end at their first pause (a stop
// would wait that 30 s pause out). True when the run ended so (the stop with
// exit code 0).
[[nodiscard]] bool EncerrarExecucao(StationRun& s, bool ultima) {
    return ultima ? s.StopService() == 0 : s.EndRunAtThePause();
}

// The table as the service makes it, and every update of it recorded as the
// client sent it.
const char* kTabelaComCaptura = R"(
CREATE TABLE public.sistema_dispositivo ( sid_cd_codigo SERIAL, sid_cd_sistema_dispositivo INTEGER,
  sid_ds_sistema VARCHAR(50), sid_ds_dispositivo_mac VARCHAR(250), sid_ds_dispositivo_nome VARCHAR(250),
  sid_ds_versao VARCHAR(20), sid_ts_cadastro TIMESTAMP WITHOUT TIME ZONE DEFAULT now(),
  sid_ts_interacao TIMESTAMP WITHOUT TIME ZONE DEFAULT now(), sid_ds_bd VARCHAR(50), sid_ds_ip_dispositivo VARCHAR(20),
  sid_ds_ip_bd VARCHAR(20), sid_ds_ip_real VARCHAR(20), sid_bl_integracao boolean,
  CONSTRAINT sistema_dispositivo_pkey PRIMARY KEY (sid_ds_sistema, sid_ds_dispositivo_mac));
create table captura_sql (n serial, texto text);
create function captura_sql() returns trigger language plpgsql as $$
begin insert into captura_sql (texto) values (current_query()); return new; end $$;
create trigger captura_sql after update on sistema_dispositivo for each row execute function captura_sql();
)";

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> out;
    for (const auto& [k, v] : object.items()) out.push_back(k);
    return out;
}

std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// Waits for the simulated service to have seen `count` requests.
bool WaitForWebRequests(const StationRun& s, size_t count, int seconds = testsupport::kSafetyNetSeconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (s.WebRequests().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits until a query gives `expected`.
bool WaitForQuery(const StationRun& s, const std::string& sql, const std::string& expected,
                  int seconds = testsupport::kSafetyNetSeconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (s.Query(sql) == expected) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

const char* kReportados = "select count(*) from captura_sql where texto like '%sid_bl_integracao = true%'";

// A station whose one pending fueling its terminal approves.
void PrepararEstacao(StationRun& s) {
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    s.StartTerminal(2, "answer=approve nsu=000987\n");
}

}  // namespace

TEST(DeviceRegistrationEndToEnd, ReportedOverTlsAndTheNextStartSendsTheCentralCode) {
    StationRun s;
    PrepararEstacao(s);
    s.Db().Exec(kTabelaComCaptura);
    s.StartWebService();
    s.StartService();
    ASSERT_TRUE(WaitForWebRequests(s, 3)) << s.Diagnostics();
    ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
    EXPECT_EQ(s.StopService(), 0);

    auto requests = s.WebRequests();
    ASSERT_EQ(requests.size(), 3u);
    // The session: the packet alone, with the server profile.
    const auto& token = requests[0];
    EXPECT_EQ(token["method"], "POST");
    EXPECT_EQ(token["path"], "/MOSKARI_PDV/TOKEN_PDV");
    EXPECT_EQ(token["body"], R"({"VERSAO":"26.04.1.1","UNIDADE_NEGOCIO":1})");
    EXPECT_EQ(HeaderOf(token, "servidorPerfil"), "104");
    EXPECT_EQ(HeaderOf(token, "db"), "<none>");
    EXPECT_EQ(HeaderOf(token, "Authorization"), "<none>");
    // The access token: the session token in the form's code, nothing else.
    const auto& access = requests[1];
    EXPECT_EQ(access["method"], "POST");
    EXPECT_EQ(access["path"], "/access_token");
    const std::string form = access["body"];
    ASSERT_EQ(form.rfind("code=", 0), 0u) << form;
    const auto code = nlohmann::ordered_json::parse(PercentDecode(form.substr(5)));
    EXPECT_EQ(Keys(code), (std::vector<std::string>{"TOK_CD_USUARIO", "TOK_CD_UNIDADE_NEGOCIO",
                                                    "TOK_DS_TIMEZONE_OFFSET", "TOK_CD_REDE", "TOK_CD_PERFIL",
                                                    "TOK_FL_LOG", "ORIGEM_AUDITORIA", "TOK_DS_REFRESH_TOKEN"}))
        << code.dump();
    EXPECT_EQ(code["TOK_CD_UNIDADE_NEGOCIO"], 1);
    EXPECT_EQ(code["ORIGEM_AUDITORIA"], "L");
    for (const char* h : {"servidorPerfil", "db", "Authorization"}) EXPECT_EQ(HeaderOf(access, h), "<none>") << h;
    // The registration: bearer token, database, and the row.
    const auto& registro = requests[2];
    EXPECT_EQ(registro["method"], "POST");
    EXPECT_EQ(registro["path"], kRegistro);
    const std::string bearer = HeaderOf(registro, "Authorization");
    ASSERT_EQ(bearer.rfind("Bearer ", 0), 0u);
    EXPECT_EQ(HeaderOf(registro, "db"), "1");
    EXPECT_EQ(HeaderOf(registro, "servidorPerfil"), "104");
    const auto body = nlohmann::ordered_json::parse(registro["body"].get<std::string>());
    EXPECT_EQ(Keys(body), std::vector<std::string>{"dispositivoSistema"});
    std::vector<std::string> esperadas = {
        "sidDsSistema", "sidDsDispositivoMac", "sidDsDispositivoNome", "sidDsVersao", "sidDsBd", "sidDsIpDispositivo",
        "sidDsIpBd"};
    // Empty texts are not sent: a machine without a name or address leaves its key out.
    std::erase_if(esperadas, [&](const std::string& k) {
        const char* coluna = k == "sidDsDispositivoNome" ? "sid_ds_dispositivo_nome" : "sid_ds_ip_dispositivo";
        return (k == "sidDsDispositivoNome" || k == "sidDsIpDispositivo") &&
               s.Query(std::string("select ") + coluna + " from sistema_dispositivo").empty();
    });
    EXPECT_EQ(Keys(body["dispositivoSistema"]), esperadas) << body.dump();
    EXPECT_EQ(body["dispositivoSistema"]["sidDsSistema"], "Pumptagio");
    EXPECT_EQ(body["dispositivoSistema"]["sidDsVersao"], "26.04.5.1");
    EXPECT_EQ(body["dispositivoSistema"]["sidDsBd"], s.Db().Name());

    EXPECT_EQ(s.Query("select sid_cd_sistema_dispositivo || '|' || sid_bl_integracao from sistema_dispositivo"),
              "57|true");
    const std::string codigo = s.Query("select sid_cd_codigo from sistema_dispositivo");
    EXPECT_EQ(s.Query("select string_agg(texto, ' ; ' order by n) from captura_sql where texto like "
                      "'%sid_bl_integracao = true%'"),
              "update sistema_dispositivo set sid_cd_sistema_dispositivo = 57 , sid_bl_integracao = true  where "
              "sid_cd_codigo = " +
                  codigo);

    // The next start reports the row with its central code.
    s.StartService();
    ASSERT_TRUE(WaitForQuery(s, kReportados, "2")) << s.Diagnostics();
    EXPECT_EQ(s.StopService(), 0);
    requests = s.WebRequests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[5]["path"], kRegistro);
    const auto segundo = nlohmann::ordered_json::parse(requests[5]["body"].get<std::string>());
    EXPECT_EQ(segundo["dispositivoSistema"].begin().key(), "sidCdSistemaDispositivo");
    EXPECT_EQ(segundo["dispositivoSistema"]["sidCdSistemaDispositivo"], "57");
    EXPECT_EQ(s.Query("select sid_cd_sistema_dispositivo || '|' || sid_bl_integracao from sistema_dispositivo"),
              "57|true");

    // No token the service received or sent is in any of its own files.
    std::vector<std::string> segredos = {bearer.substr(7), code["TOK_DS_REFRESH_TOKEN"].get<std::string>()};
    for (const auto& r : requests)
        if (HeaderOf(r, "Authorization") != "<none>") segredos.push_back(HeaderOf(r, "Authorization").substr(7));
    for (const std::string& pasta : {s.Root(), s.ExeDir()})
        for (const auto& e : fs::recursive_directory_iterator(pasta)) {
            if (!e.is_regular_file() || e.path() == s.Exe()) continue;
            const std::string conteudo = testsupport::ReadFile(e.path().string());
            for (const auto& segredo : segredos)
                EXPECT_EQ(conteudo.find(segredo), std::string::npos) << e.path() << " holds a token";
        }
}

TEST(DeviceRegistrationEndToEnd, UntrustedCertificateOrWrongHostSendsNothingAndFuelingGoesOn) {
    struct Case {
        const char* nome;
        bool trusted;
        std::vector<std::string> certHosts;
    } cases[] = {
        {"authority not trusted", false, {"localhost", "127.0.0.1"}},
        {"certificate for another host", true, {"servicos.moskari.invalid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        StationRun s;
        PrepararEstacao(s);
        s.StartWebService("", c.trusted, c.certHosts);
        s.StartService();
        ASSERT_TRUE(s.WaitForLog("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - ")) << s.Diagnostics();
        ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
        ASSERT_TRUE(EncerrarExecucao(s, &c == &cases[std::size(cases) - 1])) << s.Diagnostics();
        EXPECT_TRUE(s.WebRequests().empty()) << "no request may arrive over a connection not verified";
        EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 1001"), "0");
        EXPECT_EQ(s.Query("select coalesce(sid_cd_sistema_dispositivo::text, 'null') from sistema_dispositivo"),
                  "null");
    }
}

// A question nobody answers is logged once, in one line, and ends the
// request; a long one is cut as the answers' lines are, with its size.
TEST(DeviceRegistrationEndToEnd, AQuestionIsLoggedWithOneSendAndThePassGoesOn) {
    testsupport::TempDir pasta;
    const std::string longa(3u << 20, 'p');
    testsupport::WriteFile(pasta.path() + "/pergunta", longa);
    testsupport::WriteFile(pasta.path() + "/tag", R"({"TAG":"T","PER":")" + longa + "\"}");
    const std::string registro = std::string("path=") + kRegistro;
    struct Caso {
        std::string regra;
        std::string fimDaLinha;
    };
    const Caso casos[] = {
        {registro + " header.X-Vorantel-Pergunta-Tag=X-Confirma type=text/plain body=\"Confirma o registro?\"",
         ": Confirma o registro? -> Cancelar"},
        {registro + " header.X-Vorantel-Pergunta-Tag=X-Confirma type=text/plain bodyfile=" + pasta.path() + "/pergunta",
         "ppp ... (3145728 bytes) -> Cancelar"},
        {registro + " type=application/json bodyfile=" + pasta.path() + "/tag", "ppp ... (3145728 bytes) -> Cancelar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fimDaLinha);
        StationRun s;
        PrepararEstacao(s);
        s.StartWebService(c.regra + "\n");
        s.StartService();
        ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
        ASSERT_TRUE(s.WaitForLog("Servico aguardar 30 segundos")) << s.Diagnostics();
        ASSERT_TRUE(EncerrarExecucao(s, &c == &casos[std::size(casos) - 1])) << s.Diagnostics();
        int registros = 0;
        for (const auto& r : s.WebRequests()) registros += r["path"] == kRegistro;
        EXPECT_EQ(registros, 1) << "nobody answers: the question ends the request";
        const auto log = s.LogMessages();
        EXPECT_EQ(CountLines(log, "Mensagem [PERGUNTA] "), 1);
        const int pergunta = FindLine(log, "Mensagem [PERGUNTA] ");
        ASSERT_GE(pergunta, 0) << s.Diagnostics();
        const std::string& linha = log[static_cast<size_t>(pergunta)];
        EXPECT_EQ(linha.size() >= c.fimDaLinha.size() ? linha.substr(linha.size() - c.fimDaLinha.size()) : linha,
                  c.fimDaLinha);
        for (const auto& m : log) EXPECT_LE(m.size(), kMaxLinhaLog + 100) << m.substr(0, 120);
        EXPECT_EQ(s.Query("select coalesce(sid_cd_sistema_dispositivo::text, 'null') || '|' || "
                          "coalesce(sid_bl_integracao::text, 'null') from sistema_dispositivo"),
                  "null|null")
            << "the new row stays unreported";
    }
}

// A maker's service that takes the requests and never answers them holds
// neither the fueling pass nor a stop: the device report gives up at its
// deadline, and a stop ends the request in progress. The bounds are generous
// (the pass and the stop each waited over ten minutes before).
TEST(DeviceRegistrationEndToEnd, AServiceThatNeverAnswersHoldsNeitherThePassNorTheStop) {
    using Relogio = std::chrono::steady_clock;
    auto segundos = [](Relogio::duration d) { return std::chrono::duration<double>(d).count(); };
    auto acessos = [](const StationRun& s) {
        int n = 0;
        for (const auto& r : s.WebRequests()) n += r["path"] == "/access_token";
        return n;
    };
    {
        StationRun s;
        PrepararEstacao(s);
        s.StartWebService("path=/access_token answer=hang\n");
        const auto inicio = Relogio::now();
        s.StartService();
        ASSERT_TRUE(s.WaitForLog("RegistrarSistemaDispositivo - gerar lan")) << s.Diagnostics();
        const auto relato = Relogio::now();
        ASSERT_TRUE(s.WaitForLog("Envio Informacoes")) << s.Diagnostics();
        const auto passe = Relogio::now();
        ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
        const auto log = s.LogMessages();
        const int falha = testsupport::FindLine(log, "Prazo da requisicao esgotado");
        ASSERT_GE(falha, 0) << s.Diagnostics();
        EXPECT_EQ(log[falha].rfind("SistemaGerenciamento - RegistrarSistemaDispositivo - falha - ", 0), 0u)
            << log[falha];
        EXPECT_LT(falha, testsupport::FindLine(log, "Envio Informacoes"));
        EXPECT_LE(acessos(s), 1) << "no repeat past the deadline";
        EXPECT_LT(segundos(passe - relato), 60.0);
        std::printf("first pass %.1f s after the start, %.1f s after the report began\n", segundos(passe - inicio),
                    segundos(passe - relato));
        s.KillService();
    }
    {
        StationRun s;
        PrepararEstacao(s);
        s.StartWebService("path=/access_token answer=hang\n");
        s.StartService();
        for (int i = 0; i < 1200 && acessos(s) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(acessos(s), 1) << s.Diagnostics();
        const auto parada = Relogio::now();
        EXPECT_EQ(s.StopService(), 0);
        const auto fim = Relogio::now();
        EXPECT_EQ(CountLines(s.LogMessages(),
                             "SistemaGerenciamento - RegistrarSistemaDispositivo - falha - Error "
                             "receiving data: Transferencia interrompida: o servico esta parando"),
                  1)
            << s.Diagnostics();
        EXPECT_LT(segundos(fim - parada), 30.0);
        std::printf("stopped %.1f s after SIGTERM\n", segundos(fim - parada));
    }
}

namespace {

const char* kFalhaRegistro = "SistemaGerenciamento - RegistrarSistemaDispositivo - falha - ";

// The files of the station and of the executable's folder that hold `texto`.
std::vector<std::string> ArquivosCom(const StationRun& s, const std::string& texto) {
    std::vector<std::string> out;
    for (const std::string& pasta : {s.Root(), s.ExeDir()})
        for (const auto& e : fs::recursive_directory_iterator(pasta))
            if (e.is_regular_file() && e.path() != s.Exe() &&
                testsupport::ReadFile(e.path().string()).find(texto) != std::string::npos)
                out.push_back(e.path().string());
    return out;
}

// Serves `resposta` (of content type `tipo`, when given) as the session
// answer and runs the service until its device report has failed for the
// `vez`-th time; the last run (`ultima`) is stopped, the others end at
// their pause.
void RodarComRespostaDeSessao(StationRun& s, const testsupport::TempDir& pasta, const std::string& resposta, int vez,
                              bool ultima, const std::string& tipo = "") {
    const std::string arquivo = pasta.path() + "/token_pdv_" + std::to_string(vez);
    testsupport::WriteFile(arquivo, resposta);
    s.StartWebService("path=/MOSKARI_PDV/TOKEN_PDV bodyfile=" + arquivo +
                      (tipo.empty() ? "" : " type=\"" + tipo + "\"") + "\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog(kFalhaRegistro, vez)) << s.Diagnostics();
    ASSERT_TRUE(EncerrarExecucao(s, ultima)) << s.Diagnostics();
}

}  // namespace

// A session answer that is malformed, or in the lenient reader's forms: the
// answer's line and the failure's line show no part of the refresh token,
// wherever the fault lies.
TEST(DeviceRegistrationEndToEnd, MalformedTokenAnswersLeaveNoPartOfTheSecretInAnyFile) {
    const char* respostas[] = {
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-yy","X" 1})",
        "{TOK_CD_REDE:3,TOK_TX_REFRESH_TOKEN:'SEGREDO-aspas-simples'}",
        "{TOK_CD_REDE:3,TOK_TX_REFRESH_TOKEN:SEGREDO-sem-aspas}",
        "{\"TOK_CD_REDE\":3,\"TOK_TX_REFRESH_TOKEN\":\"xx-SEGREDO\n-yy\",\"TOK_CD_USUARIO\":1}",
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-y)",
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-yy")",
        R"({"TOK_CD_REDE":3,"TOK_TX_REFRESH_TOKEN":"xx-SEGREDO-yy"])",
    };
    StationRun s;
    PrepararEstacao(s);
    testsupport::TempDir pasta;
    int vez = 0;
    for (const char* resposta : respostas) {
        SCOPED_TRACE(resposta);
        ++vez;
        RodarComRespostaDeSessao(s, pasta, resposta, vez, vez == static_cast<int>(std::size(respostas)));
        if (HasFatalFailure()) return;
        EXPECT_EQ(CountLines(s.LogMessages(), "Retorno:{"), vez) << "the answer is logged, masked";
        EXPECT_EQ(ArquivosCom(s, "SEGREDO"), std::vector<std::string>{});
    }
    const auto log = s.LogMessages();
    EXPECT_EQ(CountLines(log, "Retorno:{TOK_CD_REDE:3,TOK_TX_REFRESH_TOKEN:\"***\"}"), 2);
    EXPECT_EQ(CountLines(log, "\"X\" 1} proximo a : ***"), 1);
}

namespace {

// Every `n` characters in a row of `segredo`, as they are and in UTF-16 of
// either byte order.
std::vector<std::string> PartesDe(const std::string& segredo, size_t n) {
    std::vector<std::string> partes;
    for (size_t k = 0; k + n <= segredo.size(); ++k) {
        const std::string parte = segredo.substr(k, n);
        std::string le, be;
        for (char c : parte) {
            le += std::string{c, '\0'};
            be += std::string{'\0', c};
        }
        partes.insert(partes.end(), {parte, le, be});
    }
    return partes;
}

}  // namespace

// Session answers that hold the refresh token's name where the reader reads
// no member's name, or that the reader cannot read as far as the token: the
// whole answer is logged masked, and no file the service wrote holds any
// eight characters of the token in a row.
TEST(DeviceRegistrationEndToEnd, TokenAnswersTheReaderCannotPlaceLeaveNoEightCharactersOfTheSecret) {
    const std::string segredo = "Qz7kWx9SECRETbody4Lm";
    const std::string membro = R"("TOK_TX_REFRESH_TOKEN":")" + segredo + "\"";
    std::string utf16 = "\xFF\xFE";
    for (char c : R"({"TOK_CD_REDE":3,)" + membro + "}") utf16 += std::string{c, '\0'};
    const std::pair<std::string, std::string> respostas[] = {
        {R"({"TOK_CD_REDE":3,"URL":http://host/p,)" + membro + "}", ""},
        {R"({"TOK_CD_REDE":3,"A":'x,)" + membro + "}", ""},
        {R"({"TOK_CD_REDE":3,"A":abc#d,)" + membro + "}", ""},
        {R"(["TOK_TX_REFRESH_TOKEN",")" + segredo + "\"]", ""},
        {"\"TOK_TX_REFRESH_TOKEN:" + segredo + "\"", ""},
        {utf16, "application/json; charset=utf-16"},
    };
    StationRun s;
    PrepararEstacao(s);
    testsupport::TempDir pasta;
    int vez = 0;
    for (const auto& [resposta, tipo] : respostas) {
        SCOPED_TRACE(resposta);
        ++vez;
        RodarComRespostaDeSessao(s, pasta, resposta, vez, vez == static_cast<int>(std::size(respostas)), tipo);
        if (HasFatalFailure()) return;
        EXPECT_EQ(CountLines(s.LogMessages(), "Retorno:***"), vez) << "the answer is logged, masked whole";
    }
    for (const std::string& parte : PartesDe(segredo, 8)) EXPECT_EQ(ArquivosCom(s, parte), std::vector<std::string>{});
    EXPECT_EQ(CountLines(s.LogMessages(), " proximo a : ***"), vez);
}

namespace {

// A session answer of 16 MiB whose last string never ends: the service's
// peak resident memory in kB, read once the device report has failed.
long RespostaDeSessaoGrande(StationRun& s) {
    const std::string inicio = R"({"TOK_TX_REFRESH_TOKEN":"SEGREDO-grande","TOK_CD_REDE":3,"DET":")";
    std::string resposta = inicio;
    resposta.resize(16u << 20, 'x');
    testsupport::TempDir pasta;
    const std::string arquivo = pasta.path() + "/token_pdv";
    testsupport::WriteFile(arquivo, resposta);
    PrepararEstacao(s);
    s.StartWebService("path=/MOSKARI_PDV/TOKEN_PDV bodyfile=" + arquivo + "\n");
    s.StartService();
    if (!s.WaitForLog(kFalhaRegistro, 1, 300)) {
        ADD_FAILURE() << s.Diagnostics();
        return -1;
    }
    const long pico = s.ServicePeakKb();
    EXPECT_EQ(s.StopService(), 0);
    return pico;
}

// Both lines that carry the answer are cut at 64 KiB with their full size,
// no line is longer, and the secret stays masked.
void EsperarLinhasCortadas(const StationRun& s) {
    const auto log = s.LogMessages();
    const std::string nota = " ... (" + std::to_string(8 + (16u << 20) - 11) + " bytes)";
    const int retorno = FindLine(log, "Retorno:{\"TOK_TX_REFRESH_TOKEN\":\"***\",\"TOK_CD_REDE\":3,\"DET\":\"xxx");
    ASSERT_GE(retorno, 0) << s.Diagnostics();
    EXPECT_EQ(log[static_cast<size_t>(retorno)].size(), kMaxLinhaLog + nota.size());
    EXPECT_EQ(log[static_cast<size_t>(retorno)].substr(kMaxLinhaLog), nota);
    const int falha = FindLine(log, kFalhaRegistro);
    ASSERT_GE(falha, 0) << s.Diagnostics();
    EXPECT_NE(log[static_cast<size_t>(falha)].find("Unterminated string"), std::string::npos);
    EXPECT_NE(log[static_cast<size_t>(falha)].find(" bytes)"), std::string::npos);
    for (const auto& m : log) EXPECT_LE(m.size(), kMaxLinhaLog + 32) << m.substr(0, 120);
    EXPECT_EQ(ArquivosCom(s, "SEGREDO"), std::vector<std::string>{});
}

}  // namespace

// Run by scripts/release-memory and by a whole scripts/test run: the
// sanitizer build's allocator keeps freed memory, and it reads the 16 MiB
// slower than the session's 5 s time-out allows on a busy machine, so the
// peak and the lines are checked on the release executable.
TEST(DeviceRegistrationEndToEnd, ALargeTokenAnswerPeaksUnder64MBInTheReleaseBuild) {
    const char* exe = std::getenv("PUMPTAGIO_RELEASE_EXE");
    if (!exe || !*exe) GTEST_SKIP() << "PUMPTAGIO_RELEASE_EXE names no release executable";
    StationRun s({}, exe);
    const long pico = RespostaDeSessaoGrande(s);
    ASSERT_GT(pico, 0) << "VmHWM not read";
    RecordProperty("VmHWM_kB", static_cast<int>(pico));
    std::printf("service VmHWM with a 16 MiB session answer: %ld kB\n", pico);
    EXPECT_LT(pico, 64L * 1024) << "VmHWM " << pico << " kB";
    EsperarLinhasCortadas(s);
}

namespace {

using Relogio = std::chrono::steady_clock;

double Segundos(Relogio::duration d) { return std::chrono::duration<double>(d).count(); }

// Starts the service and waits for its first fueling pass: the seconds from
// the start to the pass's first line.
double PrimeiroPasse(StationRun& s) {
    const auto inicio = Relogio::now();
    s.StartService();
    if (!s.WaitForLog("Envio Informacoes")) {
        ADD_FAILURE() << s.Diagnostics();
        return -1;
    }
    return Segundos(Relogio::now() - inicio);
}

// A valid session answer of 16 MiB: the session's members, then `item`
// repeated up to the size, then `fecho`.
std::string RespostaDeSessaoValida(const std::string& abertura, const std::string& item, const std::string& fecho) {
    std::string resposta =
        R"({"TOK_CD_REDE":3,"TOK_CD_UNIDADE_NEGOCIO":1,"TOK_CD_USUARIO":1,"TOK_CD_PERFIL":1,)"
        R"("TOK_CD_PERFIL_SERVIDOR":104,"TOK_CD_BANCO_DADOS":1,"TOK_TX_REFRESH_TOKEN":"SEGREDO-valido",)" +
        abertura;
    const size_t tamanho = 16u << 20;
    resposta.reserve(tamanho);
    std::string numerado = item;
    for (int n = 0; resposta.size() + item.size() + fecho.size() < tamanho; ++n) {
        // "#" in the item becomes a number of seven digits: distinct names.
        if (const size_t at = item.find('#'); at != std::string::npos) {
            char digitos[8];
            std::snprintf(digitos, sizeof digitos, "%07d", n % 10000000);
            numerado.replace(at, 7, digitos);
        }
        resposta += numerado;
    }
    resposta += fecho;
    resposta.resize(tamanho - 1, ' ');  // blanks between the last member and the end
    return resposta + "}";
}

struct Medida {
    long picoKb = -1;
    double segundos = -1;    // from the session request's arrival to the access token request's
    double transporte = -1;  // of which the answer's way to the service: "Pacote:" to "Retorno:"
};

// Seconds between the `vez`-th log lines that start with `de` and with `ate`
// (the log's own time stamps, milliseconds).
double SegundosEntreLinhas(const StationRun& s, const std::string& de, const std::string& ate, int vez) {
    auto instante = [&](const std::string& inicio) {
        int n = 0;
        for (const auto& l : testsupport::ReadLines(s.Root() + "/LOG/Pumptagio/Pumptagio.log")) {
            if (l.size() < 24 || l.compare(24, inicio.size(), inicio) != 0 || ++n < vez) continue;
            std::tm tm{};
            std::istringstream(l.substr(0, 19)) >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
            tm.tm_isdst = -1;
            return static_cast<double>(std::mktime(&tm)) + std::stoi(l.substr(20, 3)) / 1000.0;
        }
        return -1.0;
    };
    return instante(ate) - instante(de);
}

// Serves `resposta` as the session answer (the access token and the
// registration answered by rules) and runs the service until the
// registration arrives, the `vez`-th time.
Medida MedirRespostaDeSessao(StationRun& s, const testsupport::TempDir& pasta, const std::string& resposta, int vez) {
    const std::string arquivo = pasta.path() + "/token_pdv_" + std::to_string(vez);
    testsupport::WriteFile(arquivo, resposta);
    s.StartWebService("path=/MOSKARI_PDV/TOKEN_PDV bodyfile=" + arquivo +
                      "\npath=/access_token body=\"{\\\"access_token\\\":\\\"acesso\\\",\\\"expires_in\\\":3600}\"\n"
                      "path=" +
                      std::string(kRegistro) +
                      " body=\"{\\\"RET\\\":0,\\\"OBJ\\\":{\\\"SID_CD_SISTEMA_DISPOSITIVO\\\":57}}\"\n");
    using Relogio = std::chrono::steady_clock;
    std::optional<Relogio::time_point> sessao, acesso;
    bool registrado = false;
    s.StartService();
    // The requests of earlier runs stay in the record: the `vez`-th of each counts.
    for (int i = 0; i < testsupport::kSafetyNetSeconds * 50 && !registrado; ++i) {
        int sessoes = 0, acessos = 0, registros = 0;
        for (const auto& r : s.WebRequests()) {
            sessoes += r["path"] == "/MOSKARI_PDV/TOKEN_PDV";
            acessos += r["path"] == "/access_token";
            registros += r["path"] == kRegistro;
        }
        if (sessoes >= vez && !sessao) sessao = Relogio::now();
        if (acessos >= vez && !acesso) acesso = Relogio::now();
        registrado = registros >= vez;
        if (!registrado) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Medida m;
    // The row, refreshed before the session, is set reported once the answer came.
    if (!registrado || !sessao || !acesso ||
        !WaitForQuery(s, "select sid_bl_integracao::text from sistema_dispositivo", "true")) {
        ADD_FAILURE() << s.Diagnostics();
        s.KillService();
        return m;
    }
    m.picoKb = s.ServicePeakKb();
    m.segundos = std::chrono::duration<double>(*acesso - *sessao).count();
    m.transporte = SegundosEntreLinhas(s, "Pacote:{\"VERSAO\"", "Retorno:", vez);
    EXPECT_EQ(s.StopService(), 0);
    return m;
}

}  // namespace

// A public-address service that forges a log line, streams without end or
// drips holds neither the report nor the pass: the row keeps an empty
// address, no forged line reaches the log, and the service's memory stays
// that of a service (it once grew by gigabytes).
TEST(DeviceRegistrationEndToEnd, APublicAddressServiceThatForgesStreamsOrDripsHoldsNothing) {
    using testsupport::AddressServer;
    struct Caso {
        const char* nome;
        AddressServer::Kind tipo;
        const char* corpo;
    } casos[] = {
        {"forged line", AddressServer::Kind::Text, "203.0.113.9\r\nERRO->forjado\r\n"},
        {"endless stream", AddressServer::Kind::Endless, ""},
        {"drip", AddressServer::Kind::Drip, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        StationRun s;
        PrepararEstacao(s);
        AddressServer endereco(c.tipo, c.corpo);
        s.SetServiceEnv("PUMPTAGIO_URL_IP_EXTERNO=" + endereco.Url());
        const double passe = PrimeiroPasse(s);
        ASSERT_GE(passe, 0);
        ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
        const long pico = s.ServicePeakKb();
        ASSERT_TRUE(EncerrarExecucao(s, &c == &casos[std::size(casos) - 1])) << s.Diagnostics();
        std::printf("%s: first pass %.1f s after the start, VmHWM %ld kB\n", c.nome, passe, pico);
        EXPECT_EQ(endereco.Requests(), 1);
        EXPECT_EQ(s.Query("select '[' || coalesce(sid_ds_ip_real, 'null') || ']' from sistema_dispositivo"), "[]");
        EXPECT_EQ(ArquivosCom(s, "forjado"), std::vector<std::string>{});
        EXPECT_LT(passe, 20.0);
        EXPECT_GT(pico, 0) << "VmHWM not read";
        EXPECT_LT(pico, 1024L * 1024) << "VmHWM " << pico << " kB";
    }
}

// A resolver that never answers (the system's lookup would wait minutes)
// holds neither the first pass nor a stop: the lookup of the maker's host
// counts against the report's budget and ends on the stop.
TEST(DeviceRegistrationEndToEnd, AResolverThatNeverAnswersHoldsNeitherThePassNorTheStop) {
    testsupport::SilentResolver resolvedor;
    if (!resolvedor.Unavailable().empty()) GTEST_SKIP() << resolvedor.Unavailable();
    // The maker's host goes to the silent resolver; the contingency address
    // (localhost, from the hosts file) stays reachable.
    auto preparar = [&resolvedor](StationRun& s, const std::string& host) {
        PrepararEstacao(s);
        s.StartWebService();
        std::string remoto = s.WebServiceUrl();
        remoto.replace(remoto.find("localhost"), 9, host);
        s.SetServiceEnv("PUMPTAGIO_URL_SERVICO_REMOTO=" + remoto);
        s.SetServiceLauncher(resolvedor.Launcher());
    };
    {
        StationRun s;
        preparar(s, "servicos1.moskari.invalid");
        const double passe = PrimeiroPasse(s);
        ASSERT_GE(passe, 0);
        EXPECT_TRUE(resolvedor.WaitForQuery("servicos1.moskari.invalid", 0)) << "the lookup did not ask the resolver";
        ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
        EXPECT_EQ(s.StopService(), 0);
        std::printf("first pass %.1f s after the start; the maker's service saw %zu requests\n", passe,
                    s.WebRequests().size());
        EXPECT_LT(passe, 20.0);
    }
    {
        StationRun s;
        preparar(s, "servicos2.moskari.invalid");
        s.StartService();
        ASSERT_TRUE(resolvedor.WaitForQuery("servicos2.moskari.invalid")) << s.Diagnostics();
        const auto parada = Relogio::now();
        EXPECT_EQ(s.StopService(), 0);
        const double fim = Segundos(Relogio::now() - parada);
        std::printf("stopped %.1f s after SIGTERM during the lookup\n", fim);
        EXPECT_EQ(CountLines(s.LogMessages(),
                             "SistemaGerenciamento - RegistrarSistemaDispositivo - falha - "
                             "Transferencia interrompida: o servico esta parando"),
                  1)
            << s.Diagnostics();
        EXPECT_LT(fim, 2.0);
    }
}

// Valid session answers of 16 MiB are each held once and read once: a long
// string member and 1.4 million small members peak under 8 times the
// answer plus 32 MB; 5.6 million empty objects are measured. Run on the
// release executable, as the test above.
TEST(DeviceRegistrationEndToEnd, LargeValidTokenAnswersPeakUnderEightTimesTheirSizeInTheReleaseBuild) {
    const char* exe = std::getenv("PUMPTAGIO_RELEASE_EXE");
    if (!exe || !*exe) GTEST_SKIP() << "PUMPTAGIO_RELEASE_EXE names no release executable";
    struct Caso {
        const char* nome;
        std::string resposta;
        bool limitado;
    } casos[] = {
        {"one long string member", RespostaDeSessaoValida(R"("X":")", "x", "\""), true},
        {"1.4 million small members", RespostaDeSessaoValida(R"("A":0)", R"(,"#######":1)", ""), true},
        {"5.6 million empty objects", RespostaDeSessaoValida(R"("L":[{})", ",{}", "]"), false},
    };
    const long limiteKb = static_cast<long>((8 * (16u << 20) + 32'000'000L) / 1024);
    StationRun s({}, exe);
    PrepararEstacao(s);
    testsupport::TempDir pasta;
    int vez = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_EQ(c.resposta.size(), 16u << 20);
        const Medida m = MedirRespostaDeSessao(s, pasta, c.resposta, ++vez);
        if (m.picoKb < 0) return;
        std::printf(
            "%s: service VmHWM %ld kB; %.2f s from the session request to the access token request, "
            "%.2f s of them from the request's log line to the answer's\n",
            c.nome, m.picoKb, m.segundos, m.transporte);
        RecordProperty(std::string("VmHWM_kB_") + std::to_string(vez), static_cast<int>(m.picoKb));
        if (c.limitado) {
            EXPECT_LE(m.picoKb, limiteKb) << "VmHWM " << m.picoKb << " kB";
        }
    }
    EXPECT_EQ(s.Query("select sid_cd_sistema_dispositivo || '|' || sid_bl_integracao from sistema_dispositivo"),
              "57|true");
}

namespace {

// The device report's failure lines, oldest first.
std::vector<std::string> LinhasDeFalha(const StationRun& s) {
    std::vector<std::string> out;
    for (const auto& m : s.LogMessages())
        if (m.rfind(kFalhaRegistro, 0) == 0) out.push_back(m);
    return out;
}

}  // namespace

// A failed answer with nothing in it (a redirect, a bare refusal) is logged
// with its status, for the access token and for the session alike.
TEST(DeviceRegistrationEndToEnd, AFailedAnswerWithoutContentIsLoggedWithItsStatus) {
    struct Caso {
        const char* regra;
        const char* motivo;
    } casos[] = {
        {"path=/access_token status=302 header.Location=https://outro.invalid/access_token", "HTTP 302"},
        {"path=/access_token status=403", "HTTP 403"},
        {"path=/MOSKARI_PDV/TOKEN_PDV status=302 header.Location=https://outro.invalid/", "HTTP 302"},
    };
    StationRun s;
    PrepararEstacao(s);
    int vez = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.regra);
        s.StartWebService(std::string(c.regra) + "\n");
        s.StartService();
        ASSERT_TRUE(s.WaitForLog(kFalhaRegistro, ++vez)) << s.Diagnostics();
        ASSERT_TRUE(EncerrarExecucao(s, &c == &casos[std::size(casos) - 1])) << s.Diagnostics();
        const std::vector<std::string> falhas = LinhasDeFalha(s);
        ASSERT_EQ(falhas.size(), static_cast<size_t>(vez));
        EXPECT_EQ(falhas.back(), std::string(kFalhaRegistro) + c.motivo);
    }
}

// A row that has its central code is set reported also when its request
// fails before any answer (dropped connection, time-out, failed session),
// and the failure is logged; a new row whose request fails stores nothing.
TEST(DeviceRegistrationEndToEnd, ARowWithItsCentralCodeIsSetReportedWhenTheRequestFails) {
    const char* kLinha =
        "select coalesce(sid_cd_sistema_dispositivo::text, 'null') || '|' || coalesce(sid_bl_integracao::text, "
        "'null') from sistema_dispositivo";
    StationRun s;
    PrepararEstacao(s);
    s.Db().Exec(kTabelaComCaptura);
    s.StartWebService(std::string("path=") + kRegistro + " answer=close\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog(kFalhaRegistro)) << s.Diagnostics();
    ASSERT_TRUE(EncerrarExecucao(s, false)) << s.Diagnostics();
    EXPECT_EQ(s.Query(kLinha), "null|null");
    EXPECT_EQ(s.Query(kReportados), "0");

    s.StartWebService();
    s.StartService();
    ASSERT_TRUE(WaitForQuery(s, kLinha, "57|true")) << s.Diagnostics();
    ASSERT_TRUE(EncerrarExecucao(s, false)) << s.Diagnostics();
    const std::string marcar = "update sistema_dispositivo set sid_bl_integracao = true  where sid_cd_codigo = " +
                               s.Query("select sid_cd_codigo from sistema_dispositivo");

    struct Caso {
        const char* nome;
        std::string regra;
    } casos[] = {
        {"dropped connection", std::string("path=") + kRegistro + " answer=close"},
        {"time-out", std::string("path=") + kRegistro + " answer=hang"},
        {"failed session", "path=/MOSKARI_PDV/TOKEN_PDV answer=reset"},
    };
    int falhas = 1, reportados = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        s.StartWebService(c.regra + "\n");
        s.StartService();
        ASSERT_TRUE(s.WaitForLog(kFalhaRegistro, ++falhas)) << s.Diagnostics();
        ASSERT_TRUE(EncerrarExecucao(s, &c == &casos[std::size(casos) - 1])) << s.Diagnostics();
        EXPECT_EQ(s.Query(kLinha), "57|true");
        EXPECT_EQ(s.Query(kReportados), std::to_string(++reportados));
        EXPECT_EQ(s.Query("select texto from captura_sql where texto like '%sid_bl_integracao = true%' order by n "
                          "desc limit 1"),
                  marcar);
        const std::vector<std::string> linhas = LinhasDeFalha(s);
        ASSERT_EQ(linhas.size(), static_cast<size_t>(falhas));
        EXPECT_GT(linhas.back().size(), std::string(kFalhaRegistro).size()) << "the failure with its reason";
    }
}
