/*
 * Finds the sales, fuelings and sale items that still have to be sent to each integration, by
 * testing the flag columns kept on the rows. Methods built on readList return loaded sales, while
 * those built on executaNativa hand back an open query whose column aliases are what the caller
 * reads. Nothing here changes a flag: a row keeps coming back until one of the class's status
 * updates marks it, so the caller sends first and marks afterwards. The lists capped by a limit
 * depend on that marking to reach the remaining rows.
 */
#include "domain/ucVendaDao.h"
#include "framework/ucUtilsSQL.h"
#include "framework/ucVersaoServico.h"

// Pending sales of the outside integrations, as lists of sales and as open
// queries. The statements are kept as the point of sale writes them, blank
// runs included.

namespace {

// The point of sale asks the same of each loyalty integration that keeps an
// 'N'/'E'/'S' flag of its own; only the flag's column (and, for the cancelled
// ones, the flag's value) differs between them.
std::string AutorizadasPendentes(const std::string& coluna, const std::string& pPdvDsReferencia) {
    // Sales flagged 'N' or 'E' qualify, and a null flag does not. A sale of model '65' must also
    // have an nfce row with status 'A', so it waits until that document exists; other models pass
    // at once. Ordering by the flag puts 'E' before 'N', and within each flag the newest sale
    // comes first.
    return "select *   from TVenda  where TVenda." + coluna + " in (" + QuotedStr("N") + "," + QuotedStr("E") +
           ")"
           "   and TVenda.ven_fl_cancelada is null "
           "   and TVenda.ven_fl_pedido_finalizado =" +
           QuotedStr("S") + "   and TVenda.ven_ds_pdv = " + QuotedStr(pPdvDsReferencia) +
           "  and ( TVenda.ven_ds_modelo <> '65' or "
           "  EXISTS ( select 1 from nfce n where n.nfc_cd_pedido = TVenda.ven_ds_referencia and "
           "nfc_fl_status = 'A' ) )"
           " order by TVenda." +
           coluna + ", ven_ts_venda desc ";
}

// The column name goes into the text unquoted, so it must be a literal from this code, as it is in
// the calls below. The flag value decides which cancelled sales count: with "S" only those already
// marked 'S' are listed. The result has no fixed order.
std::string CanceladasPendentes(const std::string& coluna, const std::string& flag,
                                const std::string& pPdvDsReferencia) {
    return "select *   from TVenda  where TVenda." + coluna + " = " + QuotedStr(flag) +
           "   and TVenda.ven_fl_cancelada = " + QuotedStr("X") +
           "   and TVenda.ven_fl_pedido_finalizado =" + QuotedStr("S") +
           "   and TVenda.ven_ds_pdv = " + QuotedStr(pPdvDsReferencia);
}

}  // namespace

// Takes one sale per call, the newest that qualifies. The sale must carry a loyalty identification
// and be at least 30 minutes old, or have the reference '-1', which lifts the wait. An identified
// sale made 5 minutes ago is therefore held back unless its reference is '-1'.
TVendaDao::ListaVendas TVendaDao::getVendaPendentePremmia() {
    return readList(
        "select * from pedido where ven_bl_integracao_premmia = false   and "
        "(coalesce(ven_ds_identificacao_fidelidade,'') <> ''   and (ven_ts_venda <= (current_timestamp - interval '30 "
        "minutes') or (ven_ds_referencia_premmia = '-1'))) order by ven_ts_venda desc limit 1",
        true);
}

// Here the identification and the 30-minute age are alternatives: an identified sale qualifies at
// once, and one without identification after half an hour. There is no ORDER BY, so which of
// several qualifying sales comes back is up to the database.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteOnFacil() {
    return readList(
        "select * from pedido where ven_bl_integracao_onfacil = false   and "
        "(coalesce(ven_ds_identificacao_fidelidade,'') <> '' or ven_ts_venda <= (current_timestamp - interval '30 "
        "minutes')) limit 1",
        true);
}

// Two flags work together: the cashback flag says the sale takes part, the sent flag says it is
// still waiting. It covers every point of sale, as no PDV is asked for.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteAutorizadaCibus() {
    return readList(
        "select *   from TVenda  where TVenda.ven_fl_cancelada is null    and TVenda.ven_fl_pedido_finalizado =" +
            QuotedStr("S") +
            "   and TVenda.ven_bl_acumulo_enviado_cibus = false "
            "   and TVenda.ven_bl_acumulo_cashback_cibus = true ",
        true);
}

TVendaDao::ListaVendas TVendaDao::getVendaPendenteCanceladaCibus() {
    return readList("select *   from TVenda  where TVenda.ven_fl_cancelada = " + QuotedStr("X") +
                        "   and TVenda.ven_fl_pedido_finalizado =" + QuotedStr("S") +
                        "   and TVenda.ven_bl_enviado_cancelamento_cibus = false "
                        "   and pedido.ven_ds_voucher_cibus <> ''",
                    true);
}

TVendaDao::ListaVendas TVendaDao::getVendaPendenteAutorizadaMarka(const std::string& pPdvDsReferencia) {
    return readList(AutorizadasPendentes("ven_fl_integracao_marka", pPdvDsReferencia), true);
}

// The cancelled sales looked for here still carry 'N', unlike the two integrations below that pass
// 'S'.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteCanceladaMarka(const std::string& pPdvDsReferencia) {
    return readList(CanceladasPendentes("ven_fl_integracao_marka", "N", pPdvDsReferencia), true);
}

TVendaDao::ListaVendas TVendaDao::getVendaPendenteAutorizadaMercaFacil(const std::string& pPdvDsReferencia) {
    return readList(AutorizadasPendentes("ven_fl_integracao_mercafacil", pPdvDsReferencia), true);
}

// Asks for 'S', so a sale cancelled while its flag was 'N' or 'E' is not listed.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteCanceladaMercaFacil(const std::string& pPdvDsReferencia) {
    return readList(CanceladasPendentes("ven_fl_integracao_mercafacil", "S", pPdvDsReferencia), true);
}

TVendaDao::ListaVendas TVendaDao::getVendaPendenteAutorizadaNoveNove(const std::string& pPdvDsReferencia) {
    return readList(AutorizadasPendentes("ven_fl_integracao_novenove", pPdvDsReferencia), true);
}

// As the flag must be 'S', the caller has to store another value once the cancellation is handled,
// or the sale returns on the next call.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteCanceladaNoveNove(const std::string& pPdvDsReferencia) {
    return readList(CanceladasPendentes("ven_fl_integracao_novenove", "S", pPdvDsReferencia), true);
}

TVendaDao::ListaVendas TVendaDao::getVendaPendenteAutorizadaPontoCash(const std::string& pPdvDsReferencia) {
    // Plain SQL, run as written.
    return readList(
        "select *   from pedido ped  where ped.ven_cd_id_pontocash is not null   and ped.situ is null   and "
        "ped.ven_fl_pedido_finalizado = 'S'   and ped.ven_bl_enviado_pontocash = false   and ped.pdv = " +
            QuotedStr(pPdvDsReferencia) +
            "   and (ped.ven_ds_modelo <> '65' "
            "   or exists( select 1 from nfce nfc"
            " where nfc.nfc_cd_pedido = ped.codi"
            "  and nfc.nfc_fl_status = 'A'))"
            "  and ped.ven_ds_modelo <> '2D'"
            "  order by ped.ven_ts_venda desc ",
        false);
}

// Cancellation has a sent flag of its own, separate from the one the authorised query tests. A
// sale sent first and cancelled later can therefore still be picked up here.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteCanceladaPontoCash(const std::string& pPdvDsReferencia) {
    return readList(
        "select *   from TVenda  where TVenda.ven_cd_id_PontoCash is not null   and TVenda.ven_fl_cancelada = " +
            QuotedStr("X") + "   and TVenda.ven_fl_pedido_finalizado =" + QuotedStr("S") +
            "   and TVenda.ven_ds_pdv = " + QuotedStr(pPdvDsReferencia) +
            "   and TVenda.ven_bl_enviado_cancelado_pontocash = false",
        true);
}

// For model '65' either an nfce row or a sat row with status 'A' is enough, where the shared
// builder accepts only the nfce one.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteAutorizadaSinapseapis(const std::string& pPdvDsReferencia) {
    return readList(
        "select *   from TVenda  where TVenda.ven_bl_sinapseapis = false   and TVenda.ven_fl_cancelada is null    and "
        "TVenda.ven_fl_pedido_finalizado =" +
            QuotedStr("S") + "   and TVenda.ven_ds_pdv = " + QuotedStr(pPdvDsReferencia) +
            "  and ( TVenda.ven_ds_modelo <> '65' or "
            "  EXISTS ( select 1 from nfce n where n.nfc_cd_pedido = TVenda.ven_ds_referencia and nfc_fl_status = 'A' "
            ") or "
            "  EXISTS ( select 1 from sat s where s.sat_ds_pedido = TVenda.ven_ds_referencia and sat_fl_status = 'A' ) "
            ")"
            " order by TVenda.ven_bl_sinapseapis, ven_ts_venda desc ",
        true);
}

// Tests the same flag as the authorised list, so a sale already marked true is not reported here
// when it is cancelled afterwards, unless the flag is set back to false.
TVendaDao::ListaVendas TVendaDao::getVendaPendenteCanceladaSinapseapis(const std::string& pPdvDsReferencia) {
    return readList("select *   from TVenda  where TVenda.ven_bl_sinapseapis = false   and TVenda.ven_fl_cancelada = " +
                        QuotedStr("X") + "   and TVenda.ven_fl_pedido_finalizado =" + QuotedStr("S") +
                        "   and TVenda.ven_ds_pdv = " + QuotedStr(pPdvDsReferencia),
                    true);
}

// Picks sales with a filled CPF whose stored status code lies in the 500 range and which have no
// origin NSU, the ones to try again. The window starts three days before the current date, so
// older failures drop out. A null CPF fails the comparison and is left out as well.
TVendaDao::ListaVendas TVendaDao::consultaVendaPendenteKMV() {
    return readList(
        "select *   from TVenda  where trim ( TVenda.ven_ds_cpf_kmv ) <> ''    and TVenda.ven_ds_statuscode_kmv "
        "between '500' and '599'    and TVenda.ven_ds_nsu_origem_kmv is null    and TVenda.ven_dt_fiscal  >= "
        "current_date  -3 ",
        true);
}

// The pdv table is joined twice: pdv_venda by the id of the point of sale that generated the sale,
// pdv_caixa by the code stored on the sale. Both matches are required. The regexp keeps only the
// digits of the CNPJ.
std::unique_ptr<plat::PgQuery> TVendaDao::getVendaPendenteClubPetroGestaoMeta() {
    return executaNativa(" select     regexp_replace(unn.cnpj,'\\D','','g') as store_number,     'Vorantel'||" +
                         QuotedStr(VersaoServico) +
                         " as provider_info, "
                         "    pdv_venda.codpdv as pdv, "
                         "    ven.ven_ds_uuid as tax_code, "
                         "    ven.ven_ts_venda as sale_date,  "
                         "    ven_ds_identificacao_fidelidade as customer_number, "
                         "    pdv_caixa.tipo as tipo_pdv "
                         "from "
                         "    pedido ven, "
                         "    empresa unn, "
                         "    pdv pdv_venda,    "
                         "    pdv pdv_caixa "
                         "where ven.ven_bl_integracao_clubpetro = false "
                         "  and ven.ven_cd_pdv_gerou_venda = pdv_venda.idq "
                         "  and ven.pdv = pdv_caixa.codpdv "
                         "  and ven.situ is null "
                         "  order by ven.ven_ts_venda desc "
                         "limit 100 ");
}

// Requires the first flag to be true, so a cancellation is reported only for a sale that was
// marked as sent before. The second flag takes it off the list once the cancellation is marked
// too.
std::unique_ptr<plat::PgQuery> TVendaDao::getVendaCanceladasClubPetroGestaoMeta() {
    return executaNativa(
        " select     ven.ven_ds_uuid as tax_code from     pedido ven where ven.ven_bl_integracao_clubpetro = true   "
        "and ven.ven_bl_cancelada_clubpetro = false   and ven.situ is not null   order by ven.ven_ts_venda desc limit "
        "100 ");
}

// The seller is the employee's card, or the MATR when the card is null. The match on funcionarios
// is required, so a sale whose seller has no row there is not returned.
std::unique_ptr<plat::PgQuery> TVendaDao::getVendaPendenteClubPetroFidelidade(bool abastecimentos) {
    std::string sql =
        " select     'venda' as operacao,     regexp_replace(pdv_caixa.pdv_ds_loja_club_petro,'\\D','','g') as "
        "cod_loja,     cast(ven.ven_ts_venda as date) as data,     cast(ven.ven_ts_venda as time) as hora,     "
        "pdv_venda.codpdv as pdv,     ven.ven_ds_uuid as id_venda,     ven_ds_identificacao_fidelidade as cartao,     "
        "coalesce(fun.cartaoidentfid,fun.matr) as vendedor from     pedido ven,     empresa unn,     pdv pdv_venda,    "
        "    pdv pdv_caixa,     funcionarios fun where ven.ven_bl_integracao_fidelidade_clubpetro = false   and "
        "ven.ven_cd_pdv_gerou_venda = pdv_venda.idq   and ven.pdv = pdv_caixa.codpdv   and fun.matr = ven.vendedor    "
        "and ven.situ is null ";
    // Without fuelings, a sale needs at least one item whose idabast is null. A sale with one
    // fueling and one shop item stays, and a sale of fuelings alone is skipped. Pass the same
    // switch to getItensVendaGestaoClubPetroFidelidade so the items agree with this choice.
    if (!abastecimentos)
        sql += "  and exists ( select 1 from itemped i where i.pedido = ven.codi and i.idabast is null) ";
    sql +=
        "  order by ven.ven_ts_venda desc "
        "limit 100 ";
    return executaNativa(sql);
}

// The inner join limits the list to sales that have a sat row, since the XML and the coupon
// numbers come from it. The address is optional, and without one custumer_fiscal is null.
std::unique_ptr<plat::PgQuery> TVendaDao::getVendaPendenteAgrisal() {
    return executaNativa(
        " select     ven.codi as idVenda,     sat.sat_tx_xml as file,     sat.sat_cd_numero_serie as nserieSat,     "
        "sat.sat_cd_numero as nCfe,     sat.sat_dt_recibo as dEmi,     ven.valortotal as total,     "
        "ven.ven_ds_identificacao_fidelidade  as customer,     ped.pee_ds_cnpj_cpf as custumer_fiscal from     pedido "
        "ven     inner join sat sat on sat.sat_ds_pedido = ven.codi     left join pedido_endereco ped on "
        "ped.pee_ds_pedido = ven.codi where ven.ven_bl_integracao_agrisal = false   order by ven.ven_ts_venda desc "
        "limit 100 ");
}

// The cupom value joins the first five CNPJ digits, the PDV code and the coupon: digits
// 12345678000190, PDV 01 and coupon 77 give 12345_01_77. A sale whose identification holds no
// digit is left out. The seller code must be numeric, because the cast to integer fails the whole
// query otherwise.
std::unique_ptr<plat::PgQuery> TVendaDao::getVendaPendenteFarol() {
    return executaNativa(
        " select     ven.codi as idVenda,     ven.ven_ds_identificacao_fidelidade as clientCpf,     "
        "SUBSTRING(regexp_replace(unn.cnpj,'\\D','','g'),1,5)||'_'||p.codpdv||'_'||ven.cupom as cupom,      "
        "cast(ven.vendedor as integer) as sellerCod from     pedido ven,     empresa unn,     pdv p    where "
        "ven.ven_bl_integracao_farol = false   and ven.ven_cd_pdv_gerou_venda = p.idq   and "
        "regexp_replace(coalesce(ven.ven_ds_identificacao_fidelidade,''),'\\D','','g') <> ''    and ven.situ is null   "
        "order by ven.ven_ts_venda desc limit 100 ");
}

// Lists fuelings rather than sales, without order or limit, so the first run can return a long
// result. The date and time are added into one timestamp and printed with a literal -03:00; that
// suffix is fixed text and no time zone conversion takes place. The caller marks each row by its
// controle value.
std::unique_ptr<plat::PgQuery> TVendaDao::getAbastecimentoPendenteXodo() {
    return executaNativa(
        " select     regexp_replace(unn.cnpj, '\\D', '', 'g') as cnpj,     abt.controle as controle,     abt.regcbc as "
        "id_erp,     abt.total as total,     abt.litros as volume,     abt.pu as preco_unitario,     abt.abt_ds_tempo "
        "as temp_abast,     to_char(cast(abt.data + abt.hora as timestamp) ,'YYYY-MM-DD\"T\"HH24:MI:SS-03:00') as "
        "data_hora,     abt.ei as encerrante_inicial,     abt.encerrante as encerrante_final,     abt.codcb as "
        "cod_bico,     abt.codpro as cod_produto,     abt.abt_ds_cartao_1 as identfid_frentista,     "
        "abt.abt_ds_cartao_preco as identfid_preco from     abastecimentos abt,     empresa unn where "
        "abt.abt_bl_integracao_xodoapp = false ");
}

std::unique_ptr<plat::PgQuery> TVendaDao::getItensVendaGestaoClubPetroFidelidade(const std::string& vVen_ds_uuid,
                                                                                 bool abastecimentos) {
    std::string sql =
        "select      pro.pro_ds_referencia as codigoproduto,      pro.nompro as produto,      gru.grupo as "
        "grupoproduto,     vei.valitem as valor,      vei.quant as quantidade,      vei.idabast as idAbastecimento "
        "from      pedido ped      inner join itemped vei on vei.pedido = ped.codi      inner join produtos pro on "
        "pro.codpro = vei.codpec      inner join grupos gru on gru.codi = pro.codgru where      ped.ven_ds_uuid = " +
        QuotedStr(vVen_ds_uuid);
    // Drops the fueling items, matching the sale filter of getVendaPendenteClubPetroFidelidade.
    // For a sale with one of each kind, false returns one row and true returns both.
    if (!abastecimentos) sql += "   and  vei.idabast is  null";
    return executaNativa(sql);
}

// The employee is left-joined, so an item with no matching employee still appears, with null
// attendant columns. Fuelings are not filtered out but marked through isAbastecimento.
std::unique_ptr<plat::PgQuery> TVendaDao::getItensVendaGestaoMetaClubPetro(const std::string& vVen_ds_uuid) {
    return executaNativa(
        "select      fun.cartaoidentfid as attendant_rfid,      fun.matr as attendant_code,      pro.pro_ds_referencia "
        "as cod,      pro.nompro as name_product,      vei.valitem as total_price,      vei.valunit as unit_price,     "
        " vei.quant as quant,      vei.idabast is not null as isAbastecimento  from      pedido ped      inner join "
        "itemped vei on vei.pedido = ped.codi      inner join produtos pro on pro.codpro = vei.codpec      left outer "
        "join funcionarios fun on fun.matr = vei.vei_ds_funcionario  where      ped.ven_ds_uuid = " +
        QuotedStr(vVen_ds_uuid));
}

// Casting the product code to integer and back removes leading zeros, so '00123' is returned as
// '123'. A code that is not numeric makes the query fail.
std::unique_ptr<plat::PgQuery> TVendaDao::getItensVendaFarol(const std::string& vVenda) {
    return executaNativa(
        " select     cast(cast(vei.codpec as integer) as varchar) as prodCode,     vei.valitem as price,     vei.quant "
        "as quantity from     itemped vei where vei.ven_ds_uuid = " +
        QuotedStr(vVenda));
}
