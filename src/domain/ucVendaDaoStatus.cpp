/*
 * Writes back to the database what an integration has received, so that the pending queries of the
 * same class stop returning the row. Some methods set a flag to true outright, others store the
 * value the caller has already put in the TVenda object. The key differs as well: some updates
 * find the sale by ven_ds_uuid, others by its reference or code, so the identifier must be the one
 * the matching query delivered. A key that matches no row changes nothing.
 */
#include "domain/ucVendaDao.h"
#include "framework/ucUtilsSQL.h"

// Marking what the outside integrations received.

void TVendaDao::atualizaStatusIntegracaoAgrisal(const std::string& pVenda) {
    executaUpdateInsert(" UPDATE TVenda SET ven_bl_integracao_agrisal = true  WHERE TVenda.ven_ds_referencia = " +
                        QuotedStr(pVenda));
}

void TVendaDao::atualizaStatusIntegracaoClubPetro(const std::string& ven_ds_uuid) {
    executaUpdateInsert(" UPDATE TVenda SET ven_bl_integracao_clubpetro = true  WHERE ven_ds_uuid = " +
                        QuotedStr(ven_ds_uuid));
}

// Also stores the id received for the sale. The overload without it leaves that column untouched.
void TVendaDao::atualizaStatusIntegracaoClubPetro(const std::string& ven_ds_uuid,
                                                  const std::string& ven_ds_sale_id_club_petro) {
    executaUpdateInsert(
        " UPDATE TVenda SET ven_bl_integracao_clubpetro = true,                    ven_ds_global_id_club_petro = " +
        QuotedStr(ven_ds_sale_id_club_petro) + " WHERE ven_ds_uuid = " + QuotedStr(ven_ds_uuid));
}

// Ends the second stage: getVendaCanceladasClubPetroGestaoMeta lists a sale only after the first
// flag is set and until this one is.
void TVendaDao::atualizaStatusIntegracaoCanceladaClubPetro(const std::string& ven_ds_uuid) {
    executaUpdateInsert(" UPDATE TVenda SET ven_bl_cancelada_clubpetro = true  WHERE ven_ds_uuid = " +
                        QuotedStr(ven_ds_uuid));
}

void TVendaDao::atualizaStatusIntegracaoClubPetroFidelidade(const std::string& ven_ds_uuid,
                                                            const std::string& retorno) {
    executaUpdateInsert(
        " UPDATE TVenda SET  ven_bl_integracao_fidelidade_clubpetro = true,  ven_tx_integracao_fidelidade_clubpetro "
        "= " +
        QuotedStr(retorno) + " WHERE ven_ds_uuid = " + QuotedStr(ven_ds_uuid));
}

void TVendaDao::atualizaStatusIntegracaoFarol(const std::string& pVenda) {
    executaUpdateInsert(" UPDATE TVenda SET ven_bl_integracao_farol = true  WHERE TVenda.ven_ds_referencia = " +
                        QuotedStr(pVenda));
}

// The caller sets the new flag in pVenda first. Storing 'N' or 'E' keeps an uncancelled sale in
// the authorised list, and another value takes it out.
void TVendaDao::atualizaStatusIntegracaoMarka(const TVenda& pVenda) {
    executaUpdateInsert(
        " UPDATE TVenda SET TVenda.ven_fl_integracao_marka = " + QuotedStr(pVenda.ven_fl_integracao_marka) +
        " WHERE TVenda.ven_ds_referencia = " + QuotedStr(pVenda.ven_ds_referencia));
}

// Storing 'S' removes the sale from the authorised list and also makes it eligible for the
// cancelled one.
void TVendaDao::atualizaStatusIntegracaoMercaFacil(const TVenda& pVenda) {
    executaUpdateInsert(
        " UPDATE TVenda SET TVenda.ven_fl_integracao_mercafacil = " + QuotedStr(pVenda.ven_fl_integracao_mercafacil) +
        " WHERE TVenda.ven_ds_referencia = " + QuotedStr(pVenda.ven_ds_referencia));
}

// Writing false puts the sale back among the pending ones, which is how a later cancellation can
// be listed again.
void TVendaDao::atualizaStatusIntegracaoSinapseapis(const TVenda& pVenda) {
    executaUpdateInsert(
        " UPDATE TVenda SET TVenda.ven_bl_sinapseapis = " + std::string(pVenda.ven_bl_sinapseapis ? "true" : "false") +
        " WHERE TVenda.ven_ds_referencia = " + QuotedStr(pVenda.ven_ds_referencia));
}

// Expects the controle value returned by getAbastecimentoPendenteXodo.
void TVendaDao::atualizaStatusIntegracaoXodoApp(int id_abast) {
    executaUpdateInsert(" UPDATE abastecimentos SET abt_bl_integracao_xodoapp = true  WHERE controle = " +
                        std::to_string(id_abast));
}

void TVendaDao::atualizaStatusIntegracaoPremmia(const TVenda&) {}

// pCodVenda is the mobile sale's code, and the subquery turns it into the sale's own code. With no
// match the subquery is null and no row is updated. It must not find more than one row, or the
// statement fails.
std::string TVendaDao::setCpfCnpjVendaFidelidade(const std::string& pCpfCnpj, const std::string& pCodVenda) {
    executaUpdateInsert(" UPDATE pedido SET ven_ds_identificacao_fidelidade = " + QuotedStr(pCpfCnpj) +
                        " WHERE CODI = (SELECT vmo_cd_venda_referencia::varchar FROM venda_mobile "
                        " WHERE vmo_cd_venda_mobile = " +
                        QuotedStr(pCodVenda) + " )");
    return "";
}

void TVendaDao::AlteraCampoEnviadoIntegracaoFidelidade(const std::string& pColuna, bool pStatus,
                                                       const std::string& pCodigoVenda) {
    // A column name cannot be bound: it enters the text, and only as a plain name.
    std::string sql = "update pedido set :CAMPO_BOOLEAN_FIDELIDADE = :STATUS_COLUNA where codi = :CODIGO_VENDA";
    const std::string marca = ":CAMPO_BOOLEAN_FIDELIDADE";
    // The marker has to be replaced before ExecSQL, which would otherwise meet a parameter with no
    // value. The status and the sale code stay as bound parameters.
    sql.replace(sql.find(marca), marca.size(), ExigirNomeSql(pColuna, TFormaNomeSql::Simples, kNomeCampoInvalido));
    conexao->ExecSQL(sql, plat::PgParams{{"STATUS_COLUNA", pStatus}, {"CODIGO_VENDA", pCodigoVenda}});
}

std::unique_ptr<plat::PgQuery> TVendaDao::ConsultaNFENaoProcessadas() { return nullptr; }
