/*
 * Queries the payments recorded ahead of a sale, either as entities or as a single total or flag.
 * Queries read through readList name the entity class as their table, while the native ones name
 * abastecimento_pre_pago itself. Values reach the SQL as text: authorisations through QuotedStr,
 * lists of codes through ExigirListaCodigos, and numbers through std::to_string. The discount flag
 * separates discounts from payments, but what its argument means differs from method to method.
 */
#include "domain/ucAbastecimentoPrePagoDao.h"

#include "domain/ucSqlSeguro.h"
#include "framework/ucLog.h"
#include "framework/ucUtilsSQL.h"

namespace {

// The fuelings are named by their own table and columns (controle, total,
// abt_cd_reg_automacao, data): no fueling entity is mapped in this system.
const char* kSqlBuscaAbastecimentoPrePago =
    "select   coalesce( CLUB_PETRO_TRANSACAO.clp_Ds_Voucher, abp_ds_nsu ) as abp_ds_nsu,   coalesce( "
    "CLUB_PETRO_TRANSACAO.clp_Vl_Desconto, abp_vl_pagamento ) as abp_vl_pagamento,   case when "
    "CLUB_PETRO_TRANSACAO.clp_Ds_Voucher is not null then 'FideliCash'   else abp_ds_tipo_pagamento end as "
    "abp_ds_tipo_pagamento,   case when CLUB_PETRO_TRANSACAO.clp_Ds_Voucher is not null then 25 else "
    "abp_cd_integracao end as abp_cd_integracao,  abastecimento_pre_pago.*  from abastecimento_pre_pago    left "
    "join abastecimentos on abp_Cd_Abastecimento = abastecimentos.controle   left join CLUB_PETRO_TRANSACAO on "
    "CLUB_PETRO_TRANSACAO.clp_Vl_Total = abastecimentos.total and                                     "
    "CLUB_PETRO_TRANSACAO.clp_Cd_Id_Automacao = abastecimentos.abt_cd_reg_automacao and "
    "CLUB_PETRO_TRANSACAO.clp_Dt_Abastecimento = abastecimentos.data where "
    "abastecimento_pre_pago.abp_cd_abastecimento = ";

}  // namespace

// Returns discounts and payments alike. An empty authorisation matches the rows of that
// integration recorded with '' for want of an NSU.
TAbastecimentoPrePagoDao::TLista TAbastecimentoPrePagoDao::BuscaPorAutorizacao(const std::string& pAutorizacao,
                                                                               int pCodigoIntegracao) {
    return readList("select * from TAbastecimentoPrePago where TAbastecimentoPrePago.abp_ds_autorizacao =" +
                        QuotedStr(pAutorizacao) + " and TAbastecimentoPrePago.abp_cd_integracao = " +
                        QuotedStr(std::to_string(pCodigoIntegracao)),
                    true);
}

TAbastecimentoPrePagoDao::TLista TAbastecimentoPrePagoDao::consultarPorAbastecimentos(const std::string& pLista,
                                                                                      const std::string& psDesconto) {
    // ExigirListaCodigos raises while the text is being put together, so a malformed list never
    // reaches the database.
    std::string sql =
        "select abp_cd_abastecimento_pre_pago, abp_cd_abastecimento, abp_ds_tipo_pagamento, abp_ds_autorizacao, "
        "abp_ds_nsu, abp_vl_pagamento, abp_ds_prazo, abp_bl_desconto, abp_cd_integracao, abp_ds_placa, abp_cd_km, "
        "abp_ds_cpf_cnpj from TAbastecimentoPrePago  where TAbastecimentoPrePago.abp_cd_abastecimento in (" +
        ExigirListaCodigos(pLista) + ")";
    // The comparison is exact: "s" or an empty text adds no filter and brings both kinds.
    if (psDesconto == "S")
        sql += " and abp_Bl_Desconto = true ";
    else if (psDesconto == "N")
        sql += " and abp_Bl_Desconto = false ";
    return readList(sql, true);
}

// The exists query answers one row even for an empty table, so the field is read without testing
// for the end of the result; the database can stop at the first row it finds.
bool TAbastecimentoPrePagoDao::usaAbastecimentoPrePago() {
    auto qry = executaNativa("select exists (select 1 from abastecimento_pre_pago ) as usa_abastecimento_pre_pago");
    return qry->FieldByName("usa_abastecimento_pre_pago").AsBoolean();
}

// Without a group by, sum gives one row even when no fueling matches; its value is then NULL,
// which is read as 0. With pbDesconto false the total includes discounts as well as payments.
double TAbastecimentoPrePagoDao::totalAbastecimentoPrePago(const std::string& pLista, bool pbDesconto) {
    std::string sql =
        "select sum(abp_vl_pagamento) as abp_vl_pagamento from abastecimento_pre_pago  where "
        "abastecimento_pre_pago.abp_cd_abastecimento in (" +
        ExigirListaCodigos(pLista) + ")";
    if (pbDesconto) sql += " and abp_Bl_Desconto = true ";
    auto qry = executaNativa(sql);
    return qry->FieldByName("abp_vl_pagamento").AsFloat();
}

std::unique_ptr<TAbastecimentoPrePago> TAbastecimentoPrePagoDao::BuscaAbastecimentoPrePago(int pCdAbastecimento,
                                                                                           bool pbDesconto) {
    // The constant ends in an open comparison, so the code must come right after it: fueling 123
    // without discount ends in "= 123 and abp_Bl_Desconto = false ". Here false means payments
    // only, unlike in totalAbastecimentoPrePago.
    const std::string sql = kSqlBuscaAbastecimentoPrePago + std::to_string(pCdAbastecimento) +
                            (pbDesconto ? " and abp_Bl_Desconto = true " : " and abp_Bl_Desconto = false ");
    GravarLog(sql);
    return ReadObject(sql, true);
}
