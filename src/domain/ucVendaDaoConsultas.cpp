// The sales data-access object's client-dataset queries: a customer's payment
// terms with the card types, and the search screens of service invoices and
// SAT coupons.
#include <cstdint>

#include "domain/ucTipo.h"
#include "domain/ucVendaDao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsSQL.h"
#include "platform/FormatSettings.h"

namespace {

// The letters the payment terms store for each card type, by ordinal.
const TConvertEnum<TTipoCartao>::TFlags kFlagsTipoCartao{"T", "C", "D", "V", "L", "P"};

// The statement ends inside an open WHERE, so each filter can be added as a plain " AND ..."
// clause. The inner join drops a sale whose CLIE has no customer row. The left join keeps a sale
// with no matching FECHACAIXA row and leaves CAIXA_FECHADO null for it.
const char* kSqlRps =
    "SELECT PEDIDO.DTFISCAL,        PEDIDO.SITU,        PEDIDO.CODI,        PEDIDO.CUPOM,        CLIENTES.CLI_NOME_A, "
    "       PEDIDO.VALORTOTAL,        PEDIDO.placa,        FECHACAIXA.fechado as CAIXA_FECHADO,        "
    "PEDIDO.ven_cd_venda FROM PEDIDO INNER JOIN CLIENTES ON CLIENTES.CLI_COD_A = PEDIDO.CLIE LEFT  JOIN FECHACAIXA ON "
    "PEDIDO.dtem = FECHACAIXA.dtmov AND PEDIDO.pdv = FECHACAIXA.codpdv AND PEDIDO.TURNO = FECHACAIXA.TURNO WHERE "
    "PEDIDO.VEN_DS_MODELO = 'SE' ";

// SAT is left-joined because status "N" looks for sales that have no coupon number yet. An inner
// join would remove the sales without a SAT row before that condition could see them.
const char* kSqlSat =
    "SELECT PEDIDO.DTFISCAL,        PEDIDO.SITU,        PEDIDO.CODI,        PEDIDO.CUPOM,        CLIENTES.CLI_NOME_A, "
    "       PEDIDO.VALORTOTAL,        PEDIDO.placa,        FECHACAIXA.fechado as CAIXA_FECHADO,        "
    "sat_cd_numero,        sat_fl_status,        CLIENTES.IDQ as CLI_CD_CLIENTE,        "
    "PEDIDO.ven_cd_pdv_gerou_venda,        PEDIDO.ven_ts_venda,        PEDIDO.ven_cd_venda,        "
    "CLIENTES.cli_fl_cliente_identificado,        SAT.sat_fl_brenquil,        SAT.SAT_CD_SAT,        "
    "SAT.sat_cd_sat_equipamento FROM PEDIDO INNER JOIN CLIENTES    ON CLIENTES.CLI_COD_A = PEDIDO.CLIE LEFT JOIN SAT "
    "         ON SAT.sat_ds_pedido = PEDIDO.CODI LEFT JOIN FUNCIONARIOS ON PEDIDO.VENDEDOR = FUNCIONARIOS.MATR LEFT "
    "JOIN FECHACAIXA   ON PEDIDO.dtem = FECHACAIXA.dtmov AND PEDIDO.pdv = FECHACAIXA.codpdv AND PEDIDO.TURNO = "
    "FECHACAIXA.TURNO WHERE PEDIDO.VEN_DS_MODELO = '59' ";

// The date as the screens show it (the short date format), quoted.
std::string DataSql(plat::TDateTime data) { return QuotedStr(plat::FormatDateTime(plat::ShortDateFormat(), data)); }

// The two searches differ only in their head, the SAT status step and the
// spelling of the customer condition.
struct TBuscaFiscal {
    // Has to stop where another " AND ..." can follow, because the filters are glued straight onto
    // it.
    const char* inicio;
    // True adds a condition on sat_cd_numero, so it belongs with a head that joins SAT.
    bool sat;
    // Has to begin with " AND " and end right before the pattern, which is appended already
    // quoted.
    const char* condicaoCliente;
};

// Builds the statement by appending one clause for each filter that is set. An empty string or a
// zero date leaves its clause out, so a call with no filters returns all sales of the head's
// model, narrowed only by the SAT step where it applies.
std::string SqlBuscaFiscal(const TBuscaFiscal& busca, const std::string& pStatus, const std::string& psNota,
                           const std::string& psCliente, const std::string& psSerie, const std::string& psOperador,
                           plat::TDateTime pdtDataIni, plat::TDateTime pdtDataFim) {
    std::string sql = busca.inicio;
    // A status other than "A" or "C" adds nothing here, so cancelled and uncancelled sales come
    // back together.
    if (pStatus == "A")
        sql += " AND PEDIDO.SITU IS NULL ";
    else if (pStatus == "C")
        sql += " AND PEDIDO.SITU = 'X' ";
    if (busca.sat) {
        // COALESCE makes a missing coupon row and a stored 0 count alike as no number. "N"
        // therefore finds uncancelled sales without a number, while the other statuses demand one:
        // "C" yields SITU = 'X' together with sat_cd_numero above 0.
        if (pStatus == "N")
            sql += " AND (PEDIDO.SITU IS NULL) and (VEN_CD_VENDA IS NULL) and COALESCE(sat_cd_numero, 0) = 0  ";
        else
            sql += " AND COALESCE(sat_cd_numero, 0) > 0  ";
    }
    // The series is matched against the PDV column and the operator against VENDEDOR, both as
    // exact values.
    if (!psSerie.empty()) sql += " AND PEDIDO.PDV = " + QuotedStr(psSerie);
    if (!psOperador.empty()) sql += " AND PEDIDO.VENDEDOR = " + QuotedStr(psOperador);
    // Each bound works alone and is inclusive, so the same day in both selects that single day.
    if (pdtDataIni > 0) sql += " AND PEDIDO.DTFISCAL >= " + DataSql(pdtDataIni) + " ";
    if (pdtDataFim > 0) sql += " AND PEDIDO.DTFISCAL <= " + DataSql(pdtDataFim) + " ";
    if (!psNota.empty()) {
        // Only the number reaches the text: anything else searches for 0.
        std::int32_t nota = 0;
        // Parsing also drops leading zeros: "0012" becomes 12 and the pattern '%12%', which finds
        // coupons 12, 112 and 1234.
        if (!plat::TryStrToInt32(psNota, nota)) nota = 0;
        sql += " AND PEDIDO.CUPOM like " + QuotedStr("%" + std::to_string(nota) + "%");
    }
    if (!psCliente.empty()) sql += busca.condicaoCliente + QuotedStr("%" + psCliente + "%");
    sql += " ORDER BY VEN_TS_VENDA ";
    return sql;
}

}  // namespace

// Returns the active payment terms of one customer, the default ones first. Card terms are
// repeated once per card type, and the amount columns are constants that give the dataset its
// typed fields.
std::string TVendaDao::RetornaPagamentoPrazosCliente(const std::string& codigo) {
    // The join to TIPOS tests only the term's own type, not a column of TIPOS. A 'CARTÃO' or 'TEF'
    // term is thus paired with every row of TIPOS, and TP_ORDEM sorts those rows. Any other term
    // gets one row with nulls, for which the coalesce gives 'T' and the CASE falls to its else
    // branch, a blank description.
    const std::string sql =
        "SELECT CLIENTES_PRAZO.CODPRA as pra_ds_referencia, PRAZOS.NOMPRA as pra_ds_prazo, PRAZOS.TPPRAZO as "
        "pra_fl_tipo, \rcast(coalesce(TIPOS.TIPO_PRAZO, 'T') as varchar(1)) as pra_ds_tipo_cartao,\rcast(case "
        "TIPOS.TIPO_PRAZO " +
        TConvertEnum<TTipoCartao>::CaseWhen(kFlagsTipoCartao) +
        " else '' end as varchar(30)) as pra_ds_descricao_tipo_cartao, "
        "\r"
        "cast(0.00 as NUMERIC(18,9)) as FatorDesconto, "
        "cast(1.00 as NUMERIC(18,9)) as FatorAplicado, "
        "cast(0.00 as NUMERIC(18,4)) as TotalPagar, "
        "cast(0.00 as NUMERIC(18,4)) as TotalVenda, "
        "cast(0.00 as NUMERIC(18,4)) as SaldoPagar, "
        "cast(0.00 as NUMERIC(18,4)) as ValorAplicado, "
        "cast(0.00 as NUMERIC(18,4)) as TotalPago, "
        "cast(0.00 as NUMERIC(18,4)) as TotalPagoAplicado, "
        "cast(0.00 as NUMERIC(18,4)) as DescontoSobreSaldo, "
        "cast(0.00 as NUMERIC(18,4)) as AcrescimoSobreSaldo, "
        "cast(" +
        QuotedStr("N") +
        " as varchar(1)) as PossuiPrecoDiferenciado "
        "FROM CLIENTES_PRAZO "
        "INNER JOIN PRAZOS ON (CLIENTES_PRAZO.CODPRA = PRAZOS.CODPRA) "
        "\r"
        "LEFT JOIN (" +
        TConvertEnum<TTipoCartao>::SqlTabela("TIPO_PRAZO", "TP_ORDEM", "TP_DESCRICAO", kFlagsTipoCartao) +
        ") as TIPOS "
        "\r"
        "     ON ((RTRIM(LTRIM(PRAZOS.TPPRAZO)) = 'CARTÃO') or (RTRIM(LTRIM(PRAZOS.TPPRAZO)) = 'TEF')) "
        "\r"
        "WHERE CLIENTES_PRAZO.CLIENTE = " +
        QuotedStr(codigo) +
        "  AND PRAZOS.ATIVO = 'S' "
        "  AND PRAZOS.CODPRA <> '004' "
        "ORDER BY CLIENTES_PRAZO.PADRAO DESC,CLIENTES_PRAZO.CODPRA, TP_ORDEM";
    plat::RefuseNulBytes(sql);  // before the line: the log never holds the byte
    // Logged before it runs, so a statement the database rejects can still be found in the log.
    GravarLog(sql);
    return ConsultarSql(sql, false, true);
}

std::unique_ptr<plat::MemDataset> TVendaDao::ConsultaRPS(const std::string& pStatus, const std::string& psNota,
                                                         const std::string& psCliente, const std::string& psSerie,
                                                         const std::string& psOperador, plat::TDateTime pdtDataIni,
                                                         plat::TDateTime pdtDataFim) {
    const std::string sql = SqlBuscaFiscal({kSqlRps, false, " AND CLIENTES.CLI_NOME_A ILIKE "}, pStatus, psNota,
                                           psCliente, psSerie, psOperador, pdtDataIni, pdtDataFim);
    // Saved before execution, which keeps the text available when the query itself fails.
    SalvarDadosDebug("ConsultaRPS", sql);
    return CriaCdsSql(sql);
}

std::unique_ptr<plat::MemDataset> TVendaDao::ConsultaSAT(const std::string& pStatus, const std::string& psNota,
                                                         const std::string& psCliente, const std::string& psSerie,
                                                         const std::string& psOperador, plat::TDateTime pdtDataIni,
                                                         plat::TDateTime pdtDataFim) {
    // The true switches on the coupon-number step, so even an empty status lists only sales that
    // have a coupon number.
    const std::string sql = SqlBuscaFiscal({kSqlSat, true, " AND CLIENTES.CLI_NOME_A ilike "}, pStatus, psNota,
                                           psCliente, psSerie, psOperador, pdtDataIni, pdtDataFim);
    SalvarDadosDebug("ConsultaSAT", sql);
    return CriaCdsSql(sql);
}
