// The real executable under the service harness, against the throwaway
// PostgreSQL and simulated terminals on loopback addresses of each test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "service/ucSemParar.h"
#include "support/StationRun.h"

namespace fs = std::filesystem;
using testsupport::CountLines;
using testsupport::FindLine;
using testsupport::StationRun;

namespace {}  // namespace

// The waits set the order: the payment must be committed and the service must be in its pause
// before the stop is sent. The rest reads the finished run from four sides: harness events, the
// terminal's recorded request, the database rows and the log.
TEST(ServiceEndToEnd, ApprovedFuelingIsPaidOnceThenStopsAfterOneMorePass) {
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    // The leading zeros matter: the NSU is text, and both the payment row and the log must show
    // 000987, not 987.
    s.StartTerminal(2, "answer=approve nsu=000987\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
    // Stopping before the pause would interrupt the first pass, and the second one, which finds
    // nothing pending, could not be told apart in the log.
    ASSERT_TRUE(s.WaitForLog("SistemaGerenciamento - Servico aguardar 30 segundos")) << s.Diagnostics();
    // SIGTERM during the pause: one more pass, then the run record is closed.
    EXPECT_EQ(s.StopService(), 0);
    const std::string events = s.Events();
    EXPECT_NE(events.find("READY"), std::string::npos);
    EXPECT_NE(events.find("code=0"), std::string::npos) << events;
    // A harness restart here would mean the run ended on its own before it was asked to stop.
    EXPECT_EQ(events.find("RESTART"), std::string::npos) << events;

    // The terminal saw exactly one request, as the exchange writes it.
    auto requests = s.Requests(2);
    // ASSERT rather than EXPECT, because requests[0] is read next and would not exist if the list
    // were empty.
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r["method"], "POST");
    EXPECT_EQ(r["target"], "/?WSDL");
    std::string contentType;
    // The recorded headers may be a JSON object (name to value) or an array of name and value
    // pairs. Over an array, items() gives positions as keys, so the name is then looked for in the
    // pair's first place.
    for (const auto& h : r["headers"].items())
        if (h.key() == "Content-Type" || (h.value().is_array() && h.value()[0] == "Content-Type"))
            contentType = h.value().is_array() ? h.value()[1].get<std::string>() : h.value().get<std::string>();
    EXPECT_EQ(contentType, "application/xml") << r["headers"].dump();
    // Numbers travel without padding zeros: 10 litres at 5.05 give 50.5 here, while the payment
    // row below holds the same amount as 50.50.
    std::vector<std::pair<std::string, std::string>> expected = {{"int:codigoEstabelecimento", "77"},
                                                                 {"int:dataFimAbastecimento", "2024-05-01T13:45:10"},
                                                                 {"int:encerranteVolume", "4321.75"},
                                                                 {"int:identificacaoBico", "3"},
                                                                 {"int:identificacaoBomba", "12"},
                                                                 {"int:identificacaoTerminal", "1"},
                                                                 {"int:tipoCombustivel", "320102001"},
                                                                 {"int:validador", "3FEAB921DF8A3A5EDC9CAF6A8CA89D01"},
                                                                 {"int:valorAbastecimento", "50.5"},
                                                                 {"int:valorLitro", "5.05"},
                                                                 {"int:volume", "10"}};
    // Each recorded element is an array: the prefixed name at 0, the namespace at 1 and the text
    // at 2. The rfind call with position 0 is a prefix test, so only names beginning with "int:"
    // are kept.
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& e : r["elements"])
        if (e[0].get<std::string>().rfind("int:", 0) == 0) sent.emplace_back(e[0], e[2]);
    // Comparing whole vectors checks the order too, so a field that is missing, added or moved
    // fails just as a wrong value does.
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(r["validatorOk"], true);

    // One payment exactly as the exchange builds it; the fueling is paid.
    EXPECT_EQ(s.Query("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = 1001"), "1");
    // In SQL, joining with || gives null as soon as one part is null. The coalesce keeps a null
    // discount flag visible as 'null' instead of blanking the whole row. The approved NSU is
    // expected twice, as authorization and as NSU.
    EXPECT_EQ(s.Query("select abp_ds_tipo_pagamento || '|' || abp_ds_autorizacao || '|' || abp_ds_nsu || '|' || "
                      "abp_vl_pagamento || '|' || abp_ds_prazo || '|' || coalesce(abp_bl_desconto::text, 'null') "
                      "from abastecimento_pre_pago where abp_cd_abastecimento = 1001"),
              "SEM_PARAR|000987|000987|50.50|011|false");
    // Status 0 means paid and 1 means still pending; the service picks up a fueling again as long
    // as it stays at 1.
    EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 1001"), "0");

    // The log tells the whole exchange in order.
    auto log = s.LogMessages();
    int i = FindLine(log, "Criou Thread");
    ASSERT_GE(i, 0);
    // The steps must appear in this order, though other lines may stand between them. "Retorno ="
    // is listed twice because two separate lines are expected. "0 abastecimentos pendentes" after
    // the pause belongs to the extra pass made on stopping.
    for (const char* step : {"1 abastecimentos pendentes",
                             "---------------- INICIO ConsultarDadosAbastecimento ----------------",
                             "Controle=1001",
                             "IP SemParar=",
                             "URL SemParar=http://",
                             "Validador MD5=3FEAB921DF8A3A5EDC9CAF6A8CA89D01",
                             "XML Envio =",
                             "REST Execute - inicio",
                             "REST Execute - fim (ms=",
                             "HTTP StatusCode=200",
                             "HTTP StatusText=",
                             "Retorno =",
                             "Retorno =",
                             "codigoResposta=0",
                             "nsuSemParar=000987",
                             "Persistindo pagamento pre-pago",
                             "SQL-INSERT: INSERT INTO abastecimento_pre_pago",
                             "update abastecimentos set abt_cd_status_sem_parar = 0 where controle = 1001",
                             "Commit OK",
                             "---------------- FIM ConsultarDadosAbastecimento ----------------",
                             "Pausa 30 s",
                             "0 abastecimentos pendentes",
                             "SistemaGerenciamento - ServicoFinalizar",
                             "SistemaGerenciamento - sistema_registro - encerrar lancamento - ok"}) {
        // Searching from i + 1 keeps one log line from satisfying two steps, which the repeated
        // "Retorno =" depends on.
        int next = FindLine(log, step, i + 1);
        ASSERT_GE(next, 0) << "missing after line " << i << ": " << step;
        i = next;
    }
    // Two cycles, one device refresh; one run record, closed.
    EXPECT_EQ(CountLines(log, "RegistrarSistemaDispositivo - gerar lancamento"), 1);
    // Two passes share one run record, so a second row would mean the record is opened per cycle
    // rather than per run.
    EXPECT_EQ(s.Query("select count(*) from sistema_registro"), "1");
    EXPECT_EQ(s.Query("select sre_ds_app || '|' || sre_ds_versao || '|' || sre_bl_aplicacao from sistema_registro"),
              "Pumptagio|26.04.5.1|false");
    // The end time is filled when the service stops in an orderly way, so this holds only because
    // the test used StopService and not KillService.
    EXPECT_NE(s.Query("select sre_ts_fim from sistema_registro"), "");
    EXPECT_EQ(s.Query("select count(*) from sistema_dispositivo"), "1");
}

// What the terminal receives for the station's example fueling, byte for
// byte; its elements are the request type's properties as the service's
// description names and orders them.
TEST(ServiceEndToEnd, TheTerminalReceivesTheEnvelopeTheServiceDescriptionNames) {
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    // Any answer would do, since only the request is examined. A refusal code gives a log line to
    // wait for and leaves no payment behind.
    s.StartTerminal(2, "answer=code code=1\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Pagamento nao autorizado / nao pago")) << s.Diagnostics();
    s.KillService();

    const auto requests = s.Requests(2);
    // At least one, not exactly one: the refused fueling stays pending and may be asked about
    // again before the kill. The first request is the one compared.
    ASSERT_GE(requests.size(), 1u);
    // Line breaks and the two-space indentation are part of the comparison, and nothing follows
    // the closing envelope tag.
    EXPECT_EQ(requests[0]["body"],
              "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:tem=\"http://tempuri.org/\" "
              "xmlns:int=\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\">\n"
              "  <soapenv:Header/>\n"
              "  <soapenv:Body>\n"
              "    <tem:statusPagamento>\n"
              "      <tem:request>\n"
              "        <int:codigoEstabelecimento>77</int:codigoEstabelecimento>\n"
              "        <int:dataFimAbastecimento>2024-05-01T13:45:10</int:dataFimAbastecimento>\n"
              "        <int:encerranteVolume>4321.75</int:encerranteVolume>\n"
              "        <int:identificacaoBico>3</int:identificacaoBico>\n"
              "        <int:identificacaoBomba>12</int:identificacaoBomba>\n"
              "        <int:identificacaoTerminal>1</int:identificacaoTerminal>\n"
              "        <int:tipoCombustivel>320102001</int:tipoCombustivel>\n"
              "        <int:validador>3FEAB921DF8A3A5EDC9CAF6A8CA89D01</int:validador>\n"
              "        <int:valorAbastecimento>50.5</int:valorAbastecimento>\n"
              "        <int:valorLitro>5.05</int:valorLitro>\n"
              "        <int:volume>10</int:volume>\n"
              "      </tem:request>\n"
              "    </tem:statusPagamento>\n"
              "  </soapenv:Body>\n"
              "</soapenv:Envelope>");

    // The expected names come from the same description the service code exposes, so a field added
    // there without being sent, or sent in another place, fails here. nsuTerminal is left out
    // because the request type has it but the envelope above does not carry it.
    const TDescricaoServicoSemParar& descricao = DescricaoServicoSemParar();
    std::vector<std::pair<std::string, std::string>> descritos, enviados;
    for (const auto& p : descricao.pedido)
        if (p.membro != TMembroXml<statusPagamentoRequest2>(&statusPagamentoRequest2::nsuTerminal))
            descritos.emplace_back("int:" + p.nome, descricao.namespaceDados);
    // Names and namespaces are compared this time, not texts, and without a prefix filter: the
    // recorded elements must be just the described ones, in the described order.
    for (const auto& e : requests[0]["elements"]) enviados.emplace_back(e[0], e[1]);
    EXPECT_EQ(enviados, descritos);
}

TEST(ServiceEndToEnd, NoPendingFuelingMakesNoRequest) {
    StationRun s;
    s.MoveSeedTerminals();
    // No fueling has the number 0, so this leaves nothing pending.
    s.KeepPending("0");
    // The terminal is started although no call is expected, so that a stray request would be
    // recorded and fail the last check.
    s.StartTerminal(2, "");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("0 abastecimentos pendentes")) << s.Diagnostics();
    // That no request was made can only be judged once the pass is over, hence the wait for the
    // pause.
    ASSERT_TRUE(s.WaitForLog("Pausa 30 s")) << s.Diagnostics();
    s.KillService();
    EXPECT_TRUE(s.Requests(2).empty());
}

// Only the exact text "0" approves. " 0" and "00" would pass if the code were trimmed or read as a
// number, so they stand beside a plain refusal and an answer with no code at all.
TEST(ServiceEndToEnd, RefusedAnswersWriteNothingAndAreAskedAgain) {
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("0");
    struct Case {
        int controle;
        const char* encerrante;
        const char* rule;
    } cases[] = {{2001, "1001.5", "answer=code code=\" 0\""},
                 {2002, "1002.5", "answer=code code=00"},
                 {2003, "1003.5", "answer=code code=1"},
                 {2004, "1004.5", "answer=nocode"}};
    std::string script;
    for (const auto& c : cases) {
        s.CopyFueling(1001, c.controle, c.encerrante, 3);
        // All four fuelings share terminal 2, so each rule is tied to its fueling by the totalizer
        // reading. The second line becomes "when.encerranteVolume=1002.5 answer=code code=00",
        // whatever order the service asks in.
        script += std::string("when.encerranteVolume=") + c.encerrante + " " + c.rule + "\n";
    }
    s.StartTerminal(2, script);
    s.StartService();
    // Eight refusals are four fuelings over two passes; the second pass proves that a refused
    // fueling is asked about again.
    ASSERT_TRUE(s.WaitForLog("Pagamento nao autorizado / nao pago", 8)) << s.Diagnostics();
    s.KillService();
    EXPECT_EQ(s.Query("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento > 2000"), "0");
    EXPECT_EQ(s.Query("select count(*) from abastecimentos where controle > 2000 and abt_cd_status_sem_parar = 1"),
              "4");
    auto log = s.LogMessages();
    for (const char* code : {"codigoResposta= 0", "codigoResposta=00", "codigoResposta=1"})
        EXPECT_GE(CountLines(log, code), 2) << code;
    // Over two passes the three codes above account for six of these lines. The other two come
    // from the answer without a code, which is logged with this label as well.
    EXPECT_GE(CountLines(log, "codigoResposta="), 8);
}

// Fuelings 3001 and 3002 wait at terminal 2, 3003 at terminal 3.
class UnreachableTerminal : public ::testing::TestWithParam<const char*> {};

// The parameter sets how terminal 2 behaves while terminal 3 approves. Whatever happens at
// terminal 2, fueling 3003 must be paid before the first pause.
TEST_P(UnreachableTerminal, OtherTerminalsArePaidInTheSamePass) {
    const std::string mode = GetParam();
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("0");
    s.CopyFueling(1001, 3001, "3001.5", 3);
    s.CopyFueling(1001, 3002, "3002.5", 4);
    s.CopyFueling(1003, 3003, "3003.5", 5);
    // In "off" mode neither condition holds, so nothing listens at terminal 2 and the connection
    // itself fails.
    if (mode == "approving") s.StartTerminal(2, "answer=approve\n");
    if (mode == "hanging") s.StartTerminal(2, "answer=hang\n");
    s.StartTerminal(3, "answer=approve nsu=333\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Pausa 30 s")) << s.Diagnostics();
    s.KillService();
    EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 3003"), "0");
    auto on3 = s.Requests(3);
    ASSERT_EQ(on3.size(), 1u) << "terminal 3 gets only its own fueling";
    auto log = s.LogMessages();
    if (mode == "approving") {
        EXPECT_EQ(s.Requests(2).size(), 2u);
        EXPECT_EQ(s.Query("select count(*) from abastecimentos where controle in (3001, 3002) and "
                          "abt_cd_status_sem_parar = 0"),
                  "2");
    } else {
        if (mode == "hanging") {
            // Two fuelings wait at terminal 2, yet only the first is sent: after one failure the
            // terminal is left alone for the rest of the pass, so 3002 does not cost a second
            // timeout.
            EXPECT_EQ(s.Requests(2).size(), 1u) << "one request per pass";
        }
        EXPECT_EQ(CountLines(log, "EXCEPTION REST Execute -> ENetHTTPClientException"), 1);
        EXPECT_EQ(s.Query("select count(*) from abastecimentos where controle in (3001, 3002) and "
                          "abt_cd_status_sem_parar = 1"),
                  "2");
        // The fueling skipped without a request still closes its exchange in the log, so there are
        // three FIM lines for one exception.
        EXPECT_EQ(CountLines(log, "---------------- FIM ConsultarDadosAbastecimento"), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal2, UnreachableTerminal, ::testing::Values("approving", "off", "hanging"));

// An exception raised by the trigger ends the run, unlike a value that is too long or breaks a
// check constraint, which only leaves its fueling pending.
TEST(ServiceEndToEnd, DatabaseErrorWhileRecordingRollsBackAndRestarts) {
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    s.Db().Exec(
        "create function recusa() returns trigger language plpgsql as $$ begin raise exception 'gravacao recusada'; "
        "end $$; create trigger recusa before insert on abastecimento_pre_pago for each row execute function recusa()");
    s.StartTerminal(2, "answer=approve nsu=000987\n");
    // The 1 allows a single restart, so the harness cannot loop on a trigger that refuses each
    // insert.
    auto& harness = s.StartService(1);
    ASSERT_FALSE(harness.WaitForLine("RESTART").empty()) << s.Diagnostics();
    s.KillService();
    EXPECT_TRUE(s.WaitForLog("ERRO DB -> EDatabaseError: gravacao recusada"));
    EXPECT_TRUE(s.WaitForLog("Reinicia Processo!"));
    EXPECT_EQ(s.Query("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = 1001"), "0");
    // Still 1 with no payment row: neither half of the recording survived. The restarted run may
    // have tried again, but the trigger is still there, so the result is the same.
    EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 1001"), "1");
}

TEST(ServiceEndToEnd, InstallWritesAUnitThatSystemdAccepts) {
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    const std::string exe = testsupport::CopyExecutable(dir.path());
    const std::string units = dir.path() + "/units";
    fs::create_directories(units);
    // The unit directory is a temporary one and systemctl is replaced by /bin/true, which just
    // succeeds, so the machine's own systemd is not touched.
    std::map<std::string, std::string> env = {
        {"MOSKARI_ROOT", root.path()}, {"PUMPTAGIO_SYSTEMD_UNIT_DIR", units}, {"PUMPTAGIO_SYSTEMCTL", "/bin/true"}};
    auto r = testsupport::RunProcess({exe, "/INSTALL", "/SILENT"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string unit = units + "/ServicoSemParar.service";
    const std::string text = testsupport::ReadFile(unit);
    for (const char* line :
         {"Description=Pumptagio", "Type=notify", "Restart=always", "RestartSec=500ms", "StartLimitIntervalSec=0",
          "TimeoutStartSec=180", "TimeoutStopSec=infinity", "WantedBy=multi-user.target"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("ExecStart=" + exe), std::string::npos) << text;
    // The check by systemd itself runs only where the tool is installed; elsewhere the text checks
    // above stand alone.
    if (fs::exists("/usr/bin/systemd-analyze")) {
        auto v = testsupport::RunProcess({"/usr/bin/systemd-analyze", "verify", unit});
        EXPECT_EQ(v.exitCode, 0) << v.err;
        // The verifier can also complain about other units on the machine, so only output naming
        // this unit counts as a failure.
        EXPECT_EQ(v.err.find("ServicoSemParar.service"), std::string::npos) << v.err;
    }
    // Installing used the slash form in capitals and removal uses the dash form in lower case, so
    // both spellings of the switches are exercised.
    r = testsupport::RunProcess({exe, "-uninstall", "-silent"}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(unit));
}

TEST(ServiceEndToEnd, WithoutAServiceManagerItLogsAndEnds) {
    testsupport::TempRoot root;
    testsupport::TempDir dir;
    const std::string exe = testsupport::CopyExecutable(dir.path());
    // Started directly, with no harness around it and no switch, the program must not run on
    // unattended: it ends with a nonzero code and leaves the reason in the log under the given
    // root.
    auto r = testsupport::RunProcess({exe}, {{"MOSKARI_ROOT", root.path()}});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(testsupport::ReadFile(root.path() + "/LOG/Pumptagio/Pumptagio.log").find("nenhum controlador de servico"),
              std::string::npos);
}

TEST(ServiceEndToEnd, FuelingListedTwiceIsPaidOnce) {
    StationRun s;
    s.MoveSeedTerminals();
    s.KeepPending("1001");
    // A second company row lists every pending fueling twice.
    s.Db().Exec("create temp table e as select * from empresa; insert into empresa select * from e; drop table e");
    s.StartTerminal(2, "answer=approve nsu=000987\n");
    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Pausa 30 s")) << s.Diagnostics();
    s.KillService();
    auto log = s.LogMessages();
    EXPECT_EQ(CountLines(log, "2 abastecimentos pendentes"), 1);
    EXPECT_EQ(CountLines(log, "Commit OK"), 1);
    // The second listing of 1001 meets a fueling already paid in the same pass. The list was read
    // before that payment, so the status has to be checked again when recording.
    EXPECT_EQ(CountLines(log, "Abastecimento 1001 ja nao esta pendente; pagamento nao gravado"), 1);
    EXPECT_EQ(s.Query("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = 1001"), "1");
}
