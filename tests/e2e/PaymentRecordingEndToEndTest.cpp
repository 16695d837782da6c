// Recording approved payments, end to end: the real executable under the
// service harness, each fueling on a simulated terminal of its own, against
// the station schema (abp_ds_autorizacao NOT NULL, abp_ds_nsu varchar(100)).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/StationRun.h"

using testsupport::CountLines;
using testsupport::FindLine;
using testsupport::StationRun;

namespace {

// A fueling copied from 1001 onto a nozzle of its own whose terminal is
// Address(terminal); nothing else of the station stays pending.
void PendingOnOwnTerminal(StationRun& s, int controle, int terminal) {
    const int bico = 100 + terminal;
    s.Db().Exec(
        "insert into bombas (codbom, bom_ds_referencia, codpro, preco, bic_bl_sem_parar, bic_ds_ip_sem_parar) "
        "values (" +
        std::to_string(bico) + ", '12', 'GC', 5.050, true, '" + s.Address(terminal) + "')");
    s.CopyFueling(1001, controle, std::to_string(controle) + ".5", bico);
}

// An approving answer whose NSU part is `nsu` as written.
std::string ApprovingBody(const std::string& nsu) {
    std::string xml =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
        "<statusPagamentoResponse xmlns=\"http://tempuri.org/\">"
        "<a:result xmlns:a=\"http://schemas.datacontract.org/2004/07/IntegracaoSTPService\" "
        "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<a:codigoResposta>0</a:codigoResposta>" +
        nsu + "<a:nsuTerminal i:nil=\"true\"/></a:result></statusPagamentoResponse></s:Body></s:Envelope>";
    std::string quoted = "body=\"";
    for (char c : xml) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"\n";
}

// The log lines of one fueling's exchange, from its "Controle=" line to its FIM line.
std::vector<std::string> Exchange(const std::vector<std::string>& log, int controle) {
    const std::string inicio = "Controle=" + std::to_string(controle);
    auto it = std::find(log.begin(), log.end(), inicio);
    if (it == log.end()) return {};
    auto fim = std::find_if(it, log.end(), [](const std::string& l) {
        return l.find("---------------- FIM ConsultarDadosAbastecimento") != std::string::npos;
    });
    return std::vector<std::string>(it, fim == log.end() ? fim : fim + 1);
}

}  // namespace

// One pass over a table of fuelings: the four ways of sending no NSU are
// paid with '', and what the database refuses for a fueling's own data, or
// a row the insert never writes, leaves that fueling pending while the pass
// goes on to pay the next one, with no restart.
TEST(PaymentRecordingEndToEnd, NoNsuIsPaidAndRefusedPaymentsStayPendingWithoutRestart) {
    StationRun s;
    s.Db().Exec("update abastecimentos set abt_cd_status_sem_parar = 0");
    s.Db().Exec(R"(
        create function teste_engole() returns trigger language plpgsql as $$
        begin if new.abp_ds_nsu = 'ENGOLIR' then return null; end if; return new; end $$;
        create trigger teste_engole before insert on abastecimento_pre_pago
            for each row execute function teste_engole();
        alter table abastecimento_pre_pago add constraint teste_recusa check (abp_ds_nsu <> 'RECUSAR');
    )");
    struct Case {
        int controle;
        std::string script;
        enum { Pago, ErroDb, NaoGravado } fim;
        std::string nsu;  // paid: the NSU recorded; refused: the ERRO DB line
    } cases[] = {
        {5001, ApprovingBody("<a:nsuSemParar></a:nsuSemParar>"), Case::Pago, ""},
        {5002, ApprovingBody("<a:nsuSemParar/>"), Case::Pago, ""},
        {5003, ApprovingBody("<a:nsuSemParar i:nil=\"true\"/>"), Case::Pago, ""},
        {5004, "answer=approve nsu=none\n", Case::Pago, ""},
        {5005, "answer=approve nsu=" + std::string(100, '1') + "2\n", Case::ErroDb,
         "ERRO DB -> EDatabaseError: value too long for type character varying(100)"},
        {5006, "answer=approve nsu=RECUSAR\n", Case::ErroDb,
         "ERRO DB -> EDatabaseError: new row for relation \"abastecimento_pre_pago\" violates check constraint "
         "\"teste_recusa\""},
        {5007, "answer=approve nsu=ENGOLIR\n", Case::NaoGravado, ""},
        {5008, "answer=approve nsu=000555\n", Case::Pago, "000555"},
    };
    int terminal = 10;
    for (const auto& c : cases) PendingOnOwnTerminal(s, c.controle, ++terminal);
    terminal = 10;
    for (const auto& c : cases) s.StartTerminal(++terminal, c.script);

    s.StartService();
    ASSERT_TRUE(s.WaitForLog("Pausa 30 s")) << s.Diagnostics();
    s.KillService();
    EXPECT_EQ(s.Events().find("RESTART"), std::string::npos) << s.Events();

    const auto log = s.LogMessages();
    EXPECT_EQ(CountLines(log, "8 abastecimentos pendentes"), 1);
    EXPECT_EQ(CountLines(log, "Reinicia Processo!"), 0);
    terminal = 10;
    for (const auto& c : cases) {
        const std::string ctl = std::to_string(c.controle);
        SCOPED_TRACE(ctl);
        EXPECT_EQ(s.Requests(++terminal).size(), 1u);
        const auto troca = Exchange(log, c.controle);
        ASSERT_FALSE(troca.empty());
        EXPECT_NE(troca.back().find("FIM ConsultarDadosAbastecimento"), std::string::npos);
        const std::string pagamentos =
            s.Query("select count(*) from abastecimento_pre_pago where abp_cd_abastecimento = " + ctl);
        const std::string status =
            s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = " + ctl);
        switch (c.fim) {
            case Case::Pago:
                EXPECT_EQ(CountLines(troca, "Commit OK"), 1);
                EXPECT_EQ(pagamentos, "1");
                EXPECT_EQ(status, "0");
                EXPECT_EQ(s.Query("select abp_ds_autorizacao || '|' || abp_ds_nsu from abastecimento_pre_pago "
                                  "where abp_cd_abastecimento = " +
                                  ctl),
                          c.nsu + "|" + c.nsu);
                break;
            case Case::ErroDb:
                EXPECT_EQ(CountLines(troca, c.nsu), 1) << testing::PrintToString(troca);
                EXPECT_EQ(CountLines(troca, "Commit OK"), 0);
                EXPECT_EQ(pagamentos, "0");
                EXPECT_EQ(status, "1");
                break;
            case Case::NaoGravado:
                EXPECT_EQ(CountLines(troca, "Pagamento nao gravado para o abastecimento " + ctl +
                                                "; abastecimento fica pendente"),
                          1)
                    << testing::PrintToString(troca);
                EXPECT_EQ(CountLines(troca, "ERRO DB"), 0);
                EXPECT_EQ(CountLines(troca, "Commit OK"), 0);
                EXPECT_EQ(pagamentos, "0");
                EXPECT_EQ(status, "1");
                break;
        }
    }
}

// A session the server ends while the payment is written: "ERRO DB -> ..."
// and one restart; the next run asks again and pays.
TEST(PaymentRecordingEndToEnd, LostSessionWhileRecordingRestartsOnce) {
    StationRun s;
    s.Db().Exec("update abastecimentos set abt_cd_status_sem_parar = 0");
    s.Db().Exec(R"(
        create function teste_derruba() returns trigger language plpgsql as $$
        begin if new.abp_ds_nsu = 'DERRUBAR' then perform pg_terminate_backend(pg_backend_pid()); end if;
        return new; end $$;
        create trigger teste_derruba before insert on abastecimento_pre_pago
            for each row execute function teste_derruba();
    )");
    PendingOnOwnTerminal(s, 5101, 21);
    s.StartTerminal(21, "answer=approve nsu=DERRUBAR times=1\nanswer=approve nsu=000777\n");
    auto& harness = s.StartService(1);
    ASSERT_FALSE(harness.WaitForLine("RESTART").empty()) << s.Diagnostics();
    ASSERT_TRUE(s.WaitForLog("Commit OK")) << s.Diagnostics();
    s.KillService();

    const auto log = s.LogMessages();
    const auto erro = std::find_if(log.begin(), log.end(), [](const std::string& l) {
        return l.rfind("ERRO DB -> EDatabaseError: ", 0) == 0 &&
               l.find("terminating connection due to administrator command") != std::string::npos;
    });
    ASSERT_NE(erro, log.end()) << s.Diagnostics();
    // Logged first, then the restart: the exchange does not go on.
    ASSERT_LT(erro + 1, log.end());
    EXPECT_EQ(*(erro + 1), "Reinicia Processo!");
    EXPECT_EQ(CountLines(log, "ERRO DB -> "), 1);
    const std::string events = s.Events();
    EXPECT_EQ(events.find("RESTART"), events.rfind("RESTART")) << events;
    EXPECT_NE(events.find("RESTART"), std::string::npos) << events;
    EXPECT_EQ(s.Requests(21).size(), 2u);
    EXPECT_EQ(s.Query("select string_agg(abp_ds_nsu, ',') from abastecimento_pre_pago where abp_cd_abastecimento = "
                      "5101"),
              "000777");
    EXPECT_EQ(s.Query("select abt_cd_status_sem_parar from abastecimentos where controle = 5101"), "0");
}
