// The terminal exchange before the payment, run end to end: what the service
// reads from an answer, which addresses and numbers it refuses to send, which
// failures skip a terminal for the pass, and what a flood of large answers
// costs. Each fueling waits at a terminal of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/StationRun.h"

namespace fs = std::filesystem;
using testsupport::CountLines;
using testsupport::FindLine;
using testsupport::StationRun;

namespace {

const std::string kNs = "xmlns:a=\\\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\\\"";

// A rule answering exactly `xml` (a SOAP envelope around it).
std::string Body(const std::string& xml) {
    return "body=\"<s:Envelope xmlns:s=\\\"http://schemas.xmlsoap.org/soap/envelope/\\\"><s:Body><r " + kNs + ">" +
           xml + "</r></s:Body></s:Envelope>\"\n";
}

// A text as an SQL literal, quotes doubled.
std::string Literal(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// A nozzle `bomba` of its own at `ip` and a pending copy `controle` of
// fueling 1001 on it.
void FuelingAt(StationRun& s, int controle, int bomba, const std::string& ip) {
    s.Db().Exec(
        "insert into bombas (codbom, bom_ds_referencia, bic_ds_sensor_idf, codpro, preco, bic_bl_sem_parar, "
        "bic_ds_ip_sem_parar) values (" +
        std::to_string(bomba) + ", '12', null, 'GC', 5.050, true, " + Literal(ip) + ")");
    s.CopyFueling(1001, controle, std::to_string(controle) + ".5", bomba);
}

// The log lines of one fueling's exchange, from its "Controle=" line to its FIM line.
std::vector<std::string> ExchangeOf(const std::vector<std::string>& log, int controle) {
    int i = FindLine(log, "Controle=" + std::to_string(controle));
    if (i < 0) return {};
    int fim = FindLine(log, "FIM ConsultarDadosAbastecimento", i);
    return {log.begin() + i, fim < 0 ? log.end() : log.begin() + fim + 1};
}

std::string Status(StationRun& s, int controle) {
    return s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = " + std::to_string(controle));
}

std::string Payments(StationRun& s, int controle) {
    return s.Query("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = " +
                   std::to_string(controle));
}

}  // namespace

TEST(ExchangeAnswersEndToEnd, AnswersAddressesAndNumbersAreCheckedInOnePass) {
    StationRun s;
    s.KeepPending("0");
    // Answers read from the parsed document.
    FuelingAt(s, 4001, 41, s.Address(11));
    s.StartTerminal(11, Body("<!--<a:codigoResposta>0</a:codigoResposta>--><a:codigoResposta>1</a:codigoResposta>"
                             "<a:nsuSemParar>9</a:nsuSemParar>"));
    FuelingAt(s, 4002, 42, s.Address(12));
    s.StartTerminal(12, Body("<a:codigoResposta>0</a:codigoResposta><a:nsuSemParar>&lt;a&gt;</a:nsuSemParar>"));
    FuelingAt(s, 4003, 43, s.Address(13));
    s.StartTerminal(13, Body("<a:codigoResposta>0</a:codigoResposta><a:nsuSemParar><![CDATA[CD-77]]></a:nsuSemParar>"));
    // Addresses that are not addresses; the terminals behind two of them are
    // listening and must get nothing. "a b" has two fuelings: a refused address
    // never skips the rest of its terminal.
    struct Endereco {
        int controle;
        std::string ip, logged;
    };
    const std::vector<Endereco> enderecos = {{4004, "127.0.1.50:80/x", "127.0.1.50:80/x"},
                                             {4005, "u:p@" + s.Address(14), "u:p@" + s.Address(14)},
                                             {4006, "a b", "a b"},
                                             {4007, "a b", "a b"},
                                             {4008, s.Address(15) + "\r\nFORJADA\x01", s.Address(15) + "??FORJADA?"}};
    for (const auto& e : enderecos) FuelingAt(s, e.controle, e.controle - 4000 + 40, e.ip);
    s.StartTerminal(14, "answer=approve\n");
    s.StartTerminal(15, "answer=approve\n");
    // Numbers and a pump reference that cannot be sent.
    FuelingAt(s, 4009, 49, s.Address(16));
    s.Db().Exec("update abastecimentos set total = null where controle = 4009");
    FuelingAt(s, 4010, 50, s.Address(17));
    s.Db().Exec("update abastecimentos set total = 'NaN' where controle = 4010");
    FuelingAt(s, 4011, 51, s.Address(18));
    s.Db().Exec("update bombas set bom_ds_referencia = null where codbom = 51");
    for (int n : {16, 17, 18}) s.StartTerminal(n, "answer=approve\n");
    // A good terminal, last in the pass.
    FuelingAt(s, 4012, 52, s.Address(19));
    s.StartTerminal(19, "answer=approve nsu=4012\n");

    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Pausa 30 s")) << s.Diagnostics();
    s.KillService();
    const auto log = s.LogMessages();
    EXPECT_EQ(s.Events().find("RESTART"), std::string::npos) << s.Events();

    // A commented-out approval is not an approval.
    EXPECT_EQ(Status(s, 4001), "1");
    EXPECT_EQ(Payments(s, 4001), "0");
    EXPECT_EQ(CountLines(ExchangeOf(log, 4001), "codigoResposta=1"), 1);
    // Entities decoded, CDATA unwrapped.
    EXPECT_EQ(s.Query("select abp_ds_nsu || '|' || abp_ds_autorizacao from abastecimento_pre_pago where "
                      "abp_cd_abastecimento = 4002"),
              "<a>|<a>");
    EXPECT_EQ(s.Query("select abp_ds_nsu || '|' || abp_ds_autorizacao from abastecimento_pre_pago where "
                      "abp_cd_abastecimento = 4003"),
              "CD-77|CD-77");

    for (const auto& e : enderecos) {
        const auto x = ExchangeOf(log, e.controle);
        SCOPED_TRACE(e.logged);
        EXPECT_EQ(CountLines(x, "IP SemParar=" + e.logged), 1);
        EXPECT_EQ(CountLines(x, "URL SemParar=http://" + e.logged + ":1217/?WSDL"), 1);
        EXPECT_EQ(
            CountLines(x, "EXCEPTION REST Execute -> EConvertError: endereco do terminal invalido: '" + e.logged + "'"),
            1);
        EXPECT_EQ(CountLines(x, "REST Execute - inicio"), 0);
        EXPECT_EQ(CountLines(x, "sem resposta nesta passagem"), 0);
        EXPECT_EQ(Status(s, e.controle), "1");
    }
    EXPECT_TRUE(s.Requests(14).empty());
    EXPECT_TRUE(s.Requests(15).empty());
    // The control characters never reached the log file.
    for (const auto& m : log) EXPECT_NE(m.rfind("FORJADA", 0), 0u) << m;

    struct Dados {
        int controle, terminal;
        std::string erro;
    } dados[] = {{4009, 16, "ERRO dados abastecimento -> EConvertError: total nulo"},
                 {4010, 17, "ERRO dados abastecimento -> EConvertError: total nao e um numero decimal: 'NaN'"},
                 {4011, 18, "ERRO dados abastecimento -> EConvertError: "}};
    for (const auto& d : dados) {
        const auto x = ExchangeOf(log, d.controle);
        SCOPED_TRACE(d.erro);
        // The terminal is shown before the row is read.
        const int ip = FindLine(x, "IP SemParar=" + s.Address(d.terminal));
        const int url = FindLine(x, "URL SemParar=http://" + s.Address(d.terminal) + ":1217/?WSDL");
        const int erro = FindLine(x, d.erro);
        EXPECT_GE(ip, 0);
        EXPECT_GT(url, ip);
        EXPECT_GT(erro, url);
        EXPECT_EQ(CountLines(x, "REST Execute - inicio"), 0);
        EXPECT_TRUE(s.Requests(d.terminal).empty());
        EXPECT_EQ(Status(s, d.controle), "1");
    }

    EXPECT_EQ(Status(s, 4012), "0");
    EXPECT_EQ(Payments(s, 4012), "1");
    EXPECT_EQ(CountLines(log, "---------------- FIM ConsultarDadosAbastecimento"), 12);
}

TEST(ExchangeAnswersEndToEnd, OnlyATerminalNeverReachedIsSkippedForThePass) {
    StationRun s;
    s.KeepPending("0");
    struct Case {
        int terminal;
        std::string script;  // empty: nobody listens
        std::string erro;
        bool skipped;
    } cases[] = {
        {21, "answer=approve size=1048577\n",
         "EXCEPTION REST Execute -> ENetHTTPClientException: Resposta maior que o limite de 1048576 bytes", false},
        {22, "answer=close\n", "EXCEPTION REST Execute -> ENetHTTPClientException: ", false},
        {23, "answer=reset\n", "EXCEPTION REST Execute -> ENetHTTPClientException: ", false},
        {24, "answer=code code=0 status=500\n", "EXCEPTION REST Execute -> ERESTException: 500", false},
        {25, "answer=notxml\n", "EXCEPTION REST Execute -> EXmlError: ", false},
        {26, "", "EXCEPTION REST Execute -> ENetHTTPClientException: ", true},
    };
    // Two fuelings per terminal, each on a nozzle of its own.
    for (const auto& c : cases) {
        FuelingAt(s, 5000 + c.terminal * 10, 100 + c.terminal * 2, s.Address(c.terminal));
        FuelingAt(s, 5001 + c.terminal * 10, 101 + c.terminal * 2, s.Address(c.terminal));
        if (!c.script.empty()) s.StartTerminal(c.terminal, c.script);
    }
    FuelingAt(s, 5300, 160, s.Address(30));
    s.StartTerminal(30, "answer=approve nsu=5300\n");

    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Pausa 30 s")) << s.Diagnostics();
    s.KillService();
    const auto log = s.LogMessages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script.empty() ? "refused" : c.script);
        const int primeiro = 5000 + c.terminal * 10, segundo = primeiro + 1;
        EXPECT_EQ(CountLines(ExchangeOf(log, primeiro), c.erro), 1);
        if (c.skipped) {
            EXPECT_EQ(CountLines(ExchangeOf(log, segundo), "REST Execute - inicio"), 0);
            EXPECT_EQ(
                CountLines(ExchangeOf(log, segundo), "Terminal " + s.Address(c.terminal) +
                                                         " sem resposta nesta passagem; abastecimento fica pendente"),
                1);
        } else {
            EXPECT_EQ(s.Requests(c.terminal).size(), 2u);
            EXPECT_EQ(CountLines(ExchangeOf(log, segundo), c.erro), 1);
        }
        EXPECT_EQ(Status(s, primeiro), "1");
        EXPECT_EQ(Status(s, segundo), "1");
        EXPECT_EQ(Payments(s, primeiro) + Payments(s, segundo), "00");
    }
    EXPECT_EQ(Status(s, 5300), "0");
    EXPECT_EQ(s.Events().find("RESTART"), std::string::npos) << s.Events();
}

namespace {

// 200 approved answers of 1,048,000 bytes in one pass: half one long text
// element, half 12-byte elements. Returns the service's peak resident memory
// in kB, read while it waits after the pass.
long FloodPass(StationRun& s) {
    s.KeepPending("0");
    s.Db().Exec(
        "insert into bombas (codbom, bom_ds_referencia, bic_ds_sensor_idf, codpro, preco, bic_bl_sem_parar, "
        "bic_ds_ip_sem_parar) values (61, '12', null, 'GC', 5.050, true, " +
        Literal(s.Address(31)) + "), (62, '12', null, 'GC', 5.050, true, " + Literal(s.Address(32)) + ")");
    s.Db().Exec(
        "create temp table copia as select * from abastecimentos where controle = 1001; "
        "do $$ begin for g in 1..200 loop "
        "update copia set controle = 6000 + g, bomba = case when g <= 100 then 61 else 62 end, "
        "encerrante_automacao = 5000 + g, abt_ts_abastecimento = now() - interval '1 minute', "
        "abt_cd_status_sem_parar = 1, imprimiu = null; "
        "insert into abastecimentos select * from copia; end loop; end $$; drop table copia;");
    s.StartTerminal(31, "answer=approve size=1048000 fill=text\n");
    s.StartTerminal(32, "answer=approve size=1048000 fill=elements\n");
    s.StartService();
    if (!s.WaitForLog("Pausa 30 s", 1, 900)) {
        ADD_FAILURE() << s.Diagnostics();
        return -1;
    }
    const std::string events = s.Events();
    const long pico = s.ServicePeakKb();
    s.KillService();
    EXPECT_EQ(events.find("RESTART"), std::string::npos) << events;
    EXPECT_EQ(s.Query("select count(*) from abastecimentos where controle > 6000 and abt_cd_status_sem_parar = 0"),
              "200");
    EXPECT_EQ(s.Requests(31).size(), 100u);
    EXPECT_EQ(s.Requests(32).size(), 100u);
    return pico;
}

// Every log file, current or rotated, stays within 10 MiB and one line.
void ExpectSmallLogFiles(StationRun& s) {
    const uintmax_t umaLinha = 24 + 65536 + 32 + 2;  // time stamp, cut answer, its size, CR LF
    int arquivos = 0;
    for (const auto& e : fs::recursive_directory_iterator(s.Root() + "/LOG")) {
        if (!e.is_regular_file()) continue;
        ++arquivos;
        EXPECT_LE(e.file_size(), 10u * 1024 * 1024 + umaLinha) << e.path();
    }
    EXPECT_GT(arquivos, 0);
    // The answers were logged cut, each with its full size.
    const auto log = s.LogMessages();
    EXPECT_GT(CountLines(log, " ... (1048009 bytes)"), 0);
    for (const auto& m : log) EXPECT_LE(m.size(), 65536u + 32u);
}

}  // namespace

TEST(ExchangeAnswersEndToEnd, FloodOfLargeAnswersKeepsLogFilesSmall) {
    StationRun s;
    FloodPass(s);
    ExpectSmallLogFiles(s);
}

// Run by scripts/release-memory: the sanitizer build's allocator keeps freed
// memory, so the peak is measured on the release executable.
TEST(ExchangeAnswersEndToEnd, FloodOfLargeAnswersPeaksUnder64MBInTheReleaseBuild) {
    const char* exe = std::getenv("PUMPTAGIO_RELEASE_EXE");
    if (!exe || !*exe) GTEST_SKIP() << "PUMPTAGIO_RELEASE_EXE names no release executable";
    StationRun s({}, exe);
    const long pico = FloodPass(s);
    ASSERT_GT(pico, 0) << "VmHWM not read";
    RecordProperty("VmHWM_kB", static_cast<int>(pico));
    std::printf("service VmHWM over the pass: %ld kB\n", pico);
    EXPECT_LT(pico, 64L * 1024) << "VmHWM " << pico << " kB";
    ExpectSmallLogFiles(s);
}
