/*
 * Checks three sale queries twice over: the exact SQL they send, and the rows that SQL finds in a
 * PostgreSQL test database. The payment-terms query returns XML, which is loaded into a
 * MemDataset, while the RPS and SAT searches return the dataset directly. Both searches take the
 * same arguments, held in Busca, so the case tables can run either one through a common signature.
 * The expected statements are built from a fixed beginning, the optional conditions and the
 * ordering, and they are compared character by character, blanks included.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "domain/ucVendaDao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/DateTime.h"
#include "platform/MemDataset.h"
#include "platform/Paths.h"
#include "support/DadosDebugLock.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

namespace {

// Each row of a dataset as its named fields' texts joined by '|'.
std::vector<std::string> Linhas(plat::MemDataset& cds, const std::vector<std::string>& campos) {
    std::vector<std::string> linhas;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        std::string linha;
        // The separator depends on the text gathered so far, so the first field asked for should
        // be one that is not blank; with an empty first value its bar would be missing. A blank
        // later field stays visible, as in R2| for a sale without a shift.
        for (const auto& c : campos) linha += (linha.empty() ? "" : "|") + cds.FieldByName(c).AsString();
        linhas.push_back(linha);
    }
    return linhas;
}

plat::TDateTime Dia(int ano, int mes, int dia) { return plat::EncodeDateTime({ano, mes, dia}); }

// The customer is an inner join, so a sale without one is not listed. The shift is a left join, so
// a sale whose shift has no row still appears, with CAIXA_FECHADO empty. The runs of blanks belong
// to the expected text.
const std::string kInicioRps =
    "SELECT PEDIDO.DTFISCAL,        PEDIDO.SITU,        PEDIDO.CODI,        PEDIDO.CUPOM,        CLIENTES.CLI_NOME_A,  "
    "      PEDIDO.VALORTOTAL,        PEDIDO.placa,        FECHACAIXA.fechado as CAIXA_FECHADO,        "
    "PEDIDO.ven_cd_venda FROM PEDIDO INNER JOIN CLIENTES ON CLIENTES.CLI_COD_A = PEDIDO.CLIE LEFT  JOIN FECHACAIXA ON "
    "PEDIDO.dtem = FECHACAIXA.dtmov AND PEDIDO.pdv = FECHACAIXA.codpdv AND PEDIDO.TURNO = FECHACAIXA.TURNO WHERE "
    "PEDIDO.VEN_DS_MODELO = 'SE' ";
// Differs from the RPS beginning in the model and in the extra columns and joins. SAT is a left
// join on the sale's CODI, so sales without a coupon survive the join and the number is null for
// them; the status conditions then keep or drop them.
const std::string kInicioSat =
    "SELECT PEDIDO.DTFISCAL,        PEDIDO.SITU,        PEDIDO.CODI,        PEDIDO.CUPOM,        CLIENTES.CLI_NOME_A,  "
    "      PEDIDO.VALORTOTAL,        PEDIDO.placa,        FECHACAIXA.fechado as CAIXA_FECHADO,        sat_cd_numero,  "
    "      sat_fl_status,        CLIENTES.IDQ as CLI_CD_CLIENTE,        PEDIDO.ven_cd_pdv_gerou_venda,        "
    "PEDIDO.ven_ts_venda,        PEDIDO.ven_cd_venda,        CLIENTES.cli_fl_cliente_identificado,        "
    "SAT.sat_fl_brenquil,        SAT.SAT_CD_SAT,        SAT.sat_cd_sat_equipamento FROM PEDIDO INNER JOIN CLIENTES    "
    "ON CLIENTES.CLI_COD_A = PEDIDO.CLIE LEFT JOIN SAT          ON SAT.sat_ds_pedido = PEDIDO.CODI LEFT JOIN "
    "FUNCIONARIOS ON PEDIDO.VENDEDOR = FUNCIONARIOS.MATR LEFT JOIN FECHACAIXA   ON PEDIDO.dtem = FECHACAIXA.dtmov AND "
    "PEDIDO.pdv = FECHACAIXA.codpdv AND PEDIDO.TURNO = FECHACAIXA.TURNO WHERE PEDIDO.VEN_DS_MODELO = '59' ";

// The arguments of a search screen.
struct Busca {
    // The cases fill this by position, so the order of the members matters: {"", "15"} is an empty
    // status and coupon number 15. An empty text or a zero date adds no condition to the search.
    std::string status = "", nota = "", cliente = "", serie = "", operador = "";
    plat::TDateTime ini = 0, fim = 0;
};

// Rps and Sat give the two DAO methods one signature, so a case can hold either as its operation.
std::unique_ptr<plat::MemDataset> Rps(TVendaDao& dao, const Busca& b) {
    return dao.ConsultaRPS(b.status, b.nota, b.cliente, b.serie, b.operador, b.ini, b.fim);
}
std::unique_ptr<plat::MemDataset> Sat(TVendaDao& dao, const Busca& b) {
    return dao.ConsultaSAT(b.status, b.nota, b.cliente, b.serie, b.operador, b.ini, b.fim);
}

}  // namespace

// Customers 000001 (CONSUMIDOR) and 000002 (TRANSPORTADORA TESTE) come with
// the seed; one O'BRIEN is added. Sales of fiscal models SE and 59 on point
// of sale 01, a SAT coupon for some of the 59 ones, a closed shift.
class VendaDaoConsultasTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    testsupport::PgTestDatabase db;
    // Opened from db and then used by dao, so the three must stay declared in this order.
    std::unique_ptr<plat::PgConnection> con = db.Connect();
    TVendaDao dao{*con, false};
};

// ---- Payment terms of a customer ------------------------------------------------

TEST_F(VendaDaoConsultasTest, PaymentTermsStatementLoggedThenSentAsWritten) {
    // The join to TIPOS tests only PRAZOS.TPPRAZO and no column of TIPOS, so it holds for all six
    // card types or for none. A card or TEF term is therefore repeated six times, while another
    // term comes once with nulls, which coalesce and the else branch turn into T and an empty
    // description. The customer is written into the text with its quote doubled, O''B.
    const std::string esperado =
        "SELECT CLIENTES_PRAZO.CODPRA as pra_ds_referencia, PRAZOS.NOMPRA as pra_ds_prazo, PRAZOS.TPPRAZO as "
        "pra_fl_tipo, \rcast(coalesce(TIPOS.TIPO_PRAZO, 'T') as varchar(1)) as pra_ds_tipo_cartao,\rcast(case "
        "TIPOS.TIPO_PRAZO  when 'T' then 'TODOS'\r\n when 'C' then 'CREDITO'\r\n when 'D' then 'DEBITO'\r\n when 'V' "
        "then 'VALE'\r\n when 'L' then 'CARTEIRA_DIGITAL'\r\n when 'P' then 'PIX' else '' end as varchar(30)) as "
        "pra_ds_descricao_tipo_cartao, \rcast(0.00 as NUMERIC(18,9)) as FatorDesconto, cast(1.00 as NUMERIC(18,9)) as "
        "FatorAplicado, cast(0.00 as NUMERIC(18,4)) as TotalPagar, cast(0.00 as NUMERIC(18,4)) as TotalVenda, "
        "cast(0.00 as NUMERIC(18,4)) as SaldoPagar, cast(0.00 as NUMERIC(18,4)) as ValorAplicado, cast(0.00 as "
        "NUMERIC(18,4)) as TotalPago, cast(0.00 as NUMERIC(18,4)) as TotalPagoAplicado, cast(0.00 as NUMERIC(18,4)) "
        "as DescontoSobreSaldo, cast(0.00 as NUMERIC(18,4)) as AcrescimoSobreSaldo, cast('N' as varchar(1)) as "
        "PossuiPrecoDiferenciado FROM CLIENTES_PRAZO INNER JOIN PRAZOS ON (CLIENTES_PRAZO.CODPRA = PRAZOS.CODPRA) "
        "\rLEFT JOIN ( SELECT 'T' as TIPO_PRAZO , 0 as TP_ORDEM , 'TODOS' as TP_DESCRICAO UNION ALL  SELECT 'C' as "
        "TIPO_PRAZO , 1 as TP_ORDEM , 'CREDITO' as TP_DESCRICAO UNION ALL  SELECT 'D' as TIPO_PRAZO , 2 as TP_ORDEM , "
        "'DEBITO' as TP_DESCRICAO UNION ALL  SELECT 'V' as TIPO_PRAZO , 3 as TP_ORDEM , 'VALE' as TP_DESCRICAO UNION "
        "ALL  SELECT 'L' as TIPO_PRAZO , 4 as TP_ORDEM , 'CARTEIRA_DIGITAL' as TP_DESCRICAO UNION ALL  SELECT 'P' as "
        "TIPO_PRAZO , 5 as TP_ORDEM , 'PIX' as TP_DESCRICAO) as TIPOS \r     ON ((RTRIM(LTRIM(PRAZOS.TPPRAZO)) = "
        "'CARTÃO') or (RTRIM(LTRIM(PRAZOS.TPPRAZO)) = 'TEF')) \rWHERE CLIENTES_PRAZO.CLIENTE = 'O''B'  AND "
        "PRAZOS.ATIVO = 'S'   AND PRAZOS.CODPRA <> '004' ORDER BY CLIENTES_PRAZO.PADRAO DESC,CLIENTES_PRAZO.CODPRA, "
        "TP_ORDEM";
    // Has to exist before the call, so that the statement is captured.
    testsupport::StatementLog sent(*con);
    dao.RetornaPagamentoPrazosCliente("O'B");
    ASSERT_EQ(sent.sent.size(), 1u);
    EXPECT_EQ(sent.sent[0].sql, esperado);
    // The customer code is already in the text, so nothing is bound.
    EXPECT_TRUE(sent.sent[0].params.empty());
    // The log line carries the same text (the log's own accent removal applied).
    EXPECT_NE(log.Text().find(RemoverAcentos(esperado)), std::string::npos);
}

TEST_F(VendaDaoConsultasTest, PaymentTermsOfferACardTermOncePerCardType) {
    // C01 a card term (padded, as some programs store it), D01 cash, T01 a
    // TEF term of another customer; I01 inactive and 004 are never listed.
    db.Exec(
        "INSERT INTO prazos (codpra, nompra, tpprazo, ativo) VALUES ('C01', 'CARTAO', ' CARTÃO ', 'S'), "
        "('D01', 'A VISTA', 'DINHEIRO', 'S'), ('I01', 'INATIVO', 'CARTÃO', 'N'), ('004', 'QUATRO', 'DINHEIRO', 'S'), "
        "('T01', 'TEF', 'TEF', 'S');"
        "INSERT INTO clientes_prazo (cliente, codpra, padrao) VALUES ('000002', 'C01', 'N'), ('000002', 'D01', 'S'), "
        "('000002', 'I01', 'N'), ('000002', '004', 'N'), ('000001', 'T01', 'S');");
    plat::MemDataset cds;
    // The result arrives as XML and is loaded into the dataset before its rows can be read.
    cds.SetXMLData(dao.RetornaPagamentoPrazosCliente("000002"));
    // The last two names are in lower case because PostgreSQL folds unquoted aliases, so
    // FatorAplicado comes back as fatoraplicado.
    const std::vector<std::string> campos{"pra_ds_referencia",  "pra_ds_prazo",
                                          "pra_ds_tipo_cartao", "pra_ds_descricao_tipo_cartao",
                                          "fatoraplicado",      "possuiprecodiferenciado"};
    // D01 has padrao S and C01 has N, so the descending order puts D01 first although its code is
    // higher. The six C01 rows then follow TP_ORDEM. C01 counts as a card because the query trims
    // the blanks stored around its type.
    EXPECT_EQ(Linhas(cds, campos), (std::vector<std::string>{
                                       "D01|A VISTA|T||1|N",  // the default term first; not a card
                                       "C01|CARTAO|T|TODOS|1|N",
                                       "C01|CARTAO|C|CREDITO|1|N",
                                       "C01|CARTAO|D|DEBITO|1|N",
                                       "C01|CARTAO|V|VALE|1|N",
                                       "C01|CARTAO|L|CARTEIRA_DIGITAL|1|N",
                                       "C01|CARTAO|P|PIX|1|N",
                                   }));
    cds.SetXMLData(dao.RetornaPagamentoPrazosCliente("000001"));
    EXPECT_EQ(cds.RecordCount(), 6);  // a TEF term is a card term too
    // An unknown customer still gives XML that loads, with no rows in it.
    cds.SetXMLData(dao.RetornaPagamentoPrazosCliente("099999"));
    EXPECT_EQ(cds.RecordCount(), 0);
}

// ---- Service-invoice and SAT searches ---------------------------------------------

// Each step of the searches as the statement reaches the server: every caller
// value quoted, nothing bound, the conditions in their fixed order.
TEST_F(VendaDaoConsultasTest, FiscalSearchStatementsAsSent) {
    const std::string ordem = " ORDER BY VEN_TS_VENDA ";
    // The conditions of a full search in their fixed order: point of sale, seller, start date, end
    // date, coupon. Each date condition ends with a blank and the next one starts with a blank,
    // hence the double blanks. Dates are written day first.
    const std::string todos =
        " AND PEDIDO.PDV = '01' AND PEDIDO.VENDEDOR = '0007' AND PEDIDO.DTFISCAL >= '05/03/2024'  AND "
        "PEDIDO.DTFISCAL <= '31/03/2024'  AND PEDIDO.CUPOM like '%15%'";
    // Every argument but the status is filled. The serie argument becomes PEDIDO.PDV and operador
    // becomes PEDIDO.VENDEDOR.
    const Busca cheia{"", "15", "O'B", "01", "0007", Dia(2024, 3, 5), Dia(2024, 3, 31)};
    // Takes the search by value, so cheia keeps its empty status for the other cases.
    auto com = [](Busca b, const std::string& status) {
        b.status = status;
        return b;
    };
    // For RPS only A and C add a status condition; N and a lower-case a add none. For SAT, N asks
    // for sales with no coupon number and no VEN_CD_VENDA, while the other statuses, the empty one
    // included, ask for a number above zero. The status part comes before all other conditions. A
    // coupon text that is not a number is searched as 0, while -7 is kept.
    struct Caso {
        std::function<std::unique_ptr<plat::MemDataset>(TVendaDao&, const Busca&)> operacao;
        Busca busca;
        std::string esperado;
    } casos[] = {
        {Rps, {"", "12a"}, kInicioRps + " AND PEDIDO.CUPOM like '%0%'" + ordem},  // not a number: 0
        {Rps, {}, kInicioRps + ordem},
        {Rps, {"A"}, kInicioRps + " AND PEDIDO.SITU IS NULL " + ordem},
        {Rps, {"C"}, kInicioRps + " AND PEDIDO.SITU = 'X' " + ordem},
        {Rps, {"N"}, kInicioRps + ordem},
        {Rps, {"a"}, kInicioRps + ordem},
        {Rps, cheia, kInicioRps + todos + " AND CLIENTES.CLI_NOME_A ILIKE '%O''B%'" + ordem},
        {Rps, {"", "", "", "", "", 0, Dia(2024, 3, 31)}, kInicioRps + " AND PEDIDO.DTFISCAL <= '31/03/2024' " + ordem},
        {Rps, {"", "-7"}, kInicioRps + " AND PEDIDO.CUPOM like '%-7%'" + ordem},
        {Sat, {"A"}, kInicioSat + " AND PEDIDO.SITU IS NULL  AND COALESCE(sat_cd_numero, 0) > 0  " + ordem},
        {Sat,
         {"N"},
         kInicioSat + " AND (PEDIDO.SITU IS NULL) and (VEN_CD_VENDA IS NULL) and COALESCE(sat_cd_numero, 0) = 0  " +
             ordem},
        {Sat, {"C"}, kInicioSat + " AND PEDIDO.SITU = 'X'  AND COALESCE(sat_cd_numero, 0) > 0  " + ordem},
        {Sat, {}, kInicioSat + " AND COALESCE(sat_cd_numero, 0) > 0  " + ordem},
        {Sat, com(cheia, "A"),
         kInicioSat + " AND PEDIDO.SITU IS NULL  AND COALESCE(sat_cd_numero, 0) > 0  " + todos +
             " AND CLIENTES.CLI_NOME_A ilike '%O''B%'" + ordem},
    };
    for (const auto& c : casos) {
        // A new capture per case keeps the statements of earlier cases out of the count.
        testsupport::StatementLog sent(*con);
        c.operacao(dao, c.busca);
        // Stops the test here on a wrong count, since the next lines read the first entry.
        ASSERT_EQ(sent.sent.size(), 1u) << c.esperado;
        EXPECT_EQ(sent.sent[0].sql, c.esperado);
        EXPECT_TRUE(sent.sent[0].params.empty());
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{});  // neither search is logged
}

// With the debugger seam on, each search leaves its statement under _Dados
// for the developer; off, it leaves nothing.
TEST_F(VendaDaoConsultasTest, FiscalSearchesLeaveTheirStatementForTheDebugger) {
    // Held to the end of the test, because the files have fixed names in one folder beside the
    // executable.
    testsupport::DadosDebugLock vez;
    const std::filesystem::path pasta = plat::ExecutableFolder() + "/_Dados";
    struct Caso {
        const char* arquivo;
        std::function<std::unique_ptr<plat::MemDataset>(TVendaDao&, const Busca&)> operacao;
        std::string sql;
    } casos[] = {
        {"ConsultaRPS.sql", Rps, kInicioRps + " AND PEDIDO.CUPOM like '%0%' ORDER BY VEN_TS_VENDA "},
        {"ConsultaSAT.sql", Sat,
         kInicioSat + " AND COALESCE(sat_cd_numero, 0) > 0   AND PEDIDO.CUPOM like '%0%' ORDER BY VEN_TS_VENDA "},
    };
    for (const auto& c : casos) {
        // Removes what an earlier run may have left; otherwise the check that nothing was written
        // could fail for an old file. Removing a file that is not there is no error.
        std::filesystem::remove(pasta / c.arquivo);
        // The same search runs twice, first with saving forced off and then forced on, so the
        // setting alone explains whether the file appears.
        SetDepuradorSalvarDadosParaTeste(false);
        c.operacao(dao, {"", "12a"});
        EXPECT_FALSE(std::filesystem::exists(pasta / c.arquivo)) << c.arquivo;
        SetDepuradorSalvarDadosParaTeste(true);
        c.operacao(dao, {"", "12a"});
        // Drops the forced setting before the file is read, so a failed read does not leave it on
        // for later tests.
        SetDepuradorSalvarDadosParaTeste(std::nullopt);
        // The file holds the statement as sent, with one line break added at the end.
        EXPECT_EQ(testsupport::ReadFile((pasta / c.arquivo).string()), c.sql + "\r\n");
        std::filesystem::remove(pasta / c.arquivo);
    }
}

TEST_F(VendaDaoConsultasTest, FiscalSearchesFindTheirSales) {
    // SE: R1 valid, R2 cancelled, R3 valid in April. 59: S1 valid with a SAT
    // number, S2 valid and not sent, S3 cancelled with a number, S4 valid,
    // without a number but already integrated. F1 is of another model.
    db.Exec(
        "INSERT INTO clientes (cli_cod_a, cli_nome_a) VALUES ('000003', 'O''BRIEN');"
        "INSERT INTO pedido (codi, clie, situ, cupom, dtfiscal, dtem, pdv, turno, vendedor, ven_ds_modelo, "
        "ven_ts_venda, valortotal, ven_cd_venda) VALUES "
        "('R1', '000002', NULL, '15', '2024-03-05', '2024-03-05', '01', '1', '0007', 'SE', '2024-03-05 10:00', 10, "
        "NULL), "
        "('R2', '000003', 'X', '115', '2024-03-20', '2024-03-20', '01', '1', '0008', 'SE', '2024-03-20 09:00', 20, "
        "NULL), "
        "('R3', '000002', NULL, '7', '2024-04-01', '2024-04-01', '01', '2', '0007', 'SE', '2024-04-01 08:00', 30, "
        "NULL), "
        "('S1', '000001', NULL, '1', '2024-03-05', '2024-03-05', '01', '1', '0007', '59', '2024-03-05 11:00', 1, "
        "NULL), "
        "('S2', '000001', NULL, '2', '2024-03-05', '2024-03-05', '01', '1', '0007', '59', '2024-03-05 12:00', 2, "
        "NULL), "
        "('S3', '000003', 'X', '3', '2024-03-05', '2024-03-05', '01', '1', '0007', '59', '2024-03-05 13:00', 3, "
        "NULL), "
        "('S4', '000001', NULL, '4', '2024-03-05', '2024-03-05', '01', '1', '0007', '59', '2024-03-05 14:00', 4, 5), "
        "('F1', '000002', NULL, '15', '2024-03-05', '2024-03-05', '01', '1', '0007', '65', '2024-03-05 15:00', 5, "
        "NULL);"
        "INSERT INTO sat (sat_ds_pedido, sat_fl_status, sat_cd_numero) VALUES ('S1', 'A', 101), ('S3', 'C', 102);"
        "INSERT INTO fechacaixa (dtmov, codpdv, turno, fechado) VALUES ('2024-03-05', '01', '1', 'S');");
    // Rows are expected in order of sale time, and S appears only for the shift of 5 March, the
    // one with a fechacaixa row. S4 is in no SAT result: it has no coupon number, and its
    // ven_cd_venda of 5 keeps it out of N as well. Coupon 15 finds R1 and also R2, whose number is
    // 115, but not F1, which has model 65.
    struct Caso {
        std::function<std::unique_ptr<plat::MemDataset>(TVendaDao&, const Busca&)> operacao;
        Busca busca;
        std::vector<std::string> linhas;  // codi|caixa_fechado
    } casos[] = {
        {Rps, {}, {"R1|S", "R2|", "R3|"}},
        {Rps, {"A"}, {"R1|S", "R3|"}},
        {Rps, {"C"}, {"R2|"}},
        {Rps, {"", "15"}, {"R1|S", "R2|"}},  // a part of the coupon number
        {Rps, {"", "", "o'bri"}, {"R2|"}},   // a part of the name, any case
        {Rps, {"", "", "", "", "0008"}, {"R2|"}},
        {Rps, {"", "", "", "02"}, {}},
        // Dates day first: 06/03 is the sixth of March.
        {Rps, {"", "", "", "", "", Dia(2024, 3, 6), Dia(2024, 3, 31)}, {"R2|"}},
        {Rps, {"", "", "", "", "", Dia(2024, 3, 5), Dia(2024, 3, 5)}, {"R1|S"}},
        {Sat, {"A"}, {"S1|S"}},
        {Sat, {"N"}, {"S2|S"}},
        {Sat, {"C"}, {"S3|S"}},
        {Sat, {}, {"S1|S", "S3|S"}},
        {Sat, {"", "", "brien"}, {"S3|S"}},
    };
    for (const auto& c : casos) {
        auto cds = c.operacao(dao, c.busca);
        // Empty fields are compared too, so R2| also states that this sale has no closed shift.
        // The message shows only the status and the coupon number, so cases that differ in another
        // argument print alike.
        EXPECT_EQ(Linhas(*cds, {"codi", "caixa_fechado"}), c.linhas) << c.busca.status << "/" << c.busca.nota;
    }
    // The SAT search also brings the coupon's number and the customer's id.
    auto sat = Sat(dao, {"A"});
    // With status A only S1 remains, so the single row carries its coupon number 101, the coupon's
    // own status A, and id 1 of customer 000001.
    EXPECT_EQ(Linhas(*sat, {"sat_cd_numero", "sat_fl_status", "cli_cd_cliente"}), std::vector<std::string>{"101|A|1"});
}
