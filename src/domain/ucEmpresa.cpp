/*
 * Turns the company row into an object through a table of columns and derives small answers from
 * the fields already loaded. Two setters store a value and at once recompute a flag that depends
 * on it; the mapping names those setters, so the flags are tied to the mapped values and not to
 * the raw fields. The other instance methods read the fields without running SQL, and so need a
 * row loaded beforehand. Of these only the version check changes the object: it can replace
 * unn_ds_versao_pdv in memory.
 */
#include "domain/ucEmpresa.h"

#include "framework/ucGlobal.h"
#include "platform/FormatSettings.h"
#include "platform/TextCodec.h"

// Stores the text and derives the flag in one step, so the two cannot drift apart while callers go
// through here. Until the first call AcordoTefAtivo keeps its initial false, although the stored
// text is then empty.
void TEmpresa::Setact_fl_ativo(const std::string& pValor) {
    Fact_fl_ativo = pValor;
    // The test is for "N" alone and is case-sensitive: "S", "n" and an empty text all switch the
    // flag on.
    AcordoTefAtivo = pValor != "N";
}

// Same pairing as in Setact_fl_ativo, but with a flag that is off by default: 3 turns it on, and a
// later call with 0 or 2 turns it off again.
void TEmpresa::Setred_cd_servidor_perfil(int pValor) {
    Fred_cd_servidor_perfil = pValor;
    ReceberAtualizacaoImediata = pValor == 3;
}

// Worked out from the field on each call, so it follows later changes to unn_fl_imposto. A
// lower-case "s" or an empty field gives false.
bool TEmpresa::SimplesNacional() const { return unn_fl_imposto == "S"; }

// Picks the number in two steps: first the argument or its fallback, then a possible override by
// the mobile number. The override wins even over a telephone the caller passed in. Nothing is
// written back to the object.
std::string TEmpresa::telefone_fiscal(const std::string& psTelefone) const {
    // Only a truly empty argument falls back to the stored telephone; one made of blanks counts as
    // given.
    std::string telefone = RemoverMascara(psTelefone.empty() ? unn_ds_telefone : psTelefone);
    // The mask comes off before the test below, so that a mobile field holding nothing but mask
    // characters does not count as a number.
    const std::string celular = RemoverMascara(unn_ds_celular);
    // Both conditions are needed: with contact kind 1 and no mobile stored, the telephone chosen
    // above stays, so the result is not blanked by the override.
    if (pfi_cd_tipo_contato_filial == 1 && !plat::Trim(celular).empty()) telefone = celular;
    return telefone;
}

// Gives an unmasked copy; unn_ds_cnpj itself keeps the form in which it was loaded.
std::string TEmpresa::unn_ds_cnpj_sem_mascara() const { return RemoverMascara(unn_ds_cnpj); }

// The order of the steps matters: the command-line exception first, then the empty version, and
// only then the conversion to numbers, which an empty text would not survive. Both conversions
// finish before the field is assigned, so a version that fails to convert leaves the object as it
// was.
bool TEmpresa::VerificaVersao(const std::string& pVersao_Controle) {
    // Leaves before anything is read or changed, so under this word the recorded version is not
    // brought up to the control version. The comparison is case-sensitive.
    if (ParamStr(1) == "DEBUG") return true;
    // With nothing recorded there is nothing to compare, so the control version is adopted as it
    // stands. It is not converted on this path, and a malformed one is therefore not noticed here.
    if (unn_ds_versao_pdv.empty()) {
        unn_ds_versao_pdv = pVersao_Controle;
        return true;
    }
    const int gravada = plat::StrToInt(RemoverMascara(unn_ds_versao_pdv));
    const int controle = plat::StrToInt(RemoverMascara(pVersao_Controle));
    // Recorded 260451 against control 260452 enters here. The text with its dots is stored, not
    // the integer, so a second call with the same control version finds the two equal and returns
    // true by the last line.
    if (gravada < controle) {
        unn_ds_versao_pdv = pVersao_Controle;
        return true;
    }
    // Only equal or newer recorded versions get this far: 260452 against 260452 is true, 260453
    // against 260452 is false and leaves the field alone.
    return gravada == controle;
}

// In declaration order (the header's). Legacy columns keep their upper-case
// names; the mapping stores them lower-cased.
TMapaEntidade TEmpresa::Mapeamento() {
    using T = TEmpresa;
    // Each entry ties a property name, used in statements written against TEmpresa, to a member
    // and its column. The two often differ: unn_fl_imposto lives in SUPERSIMPLES, and
    // pfi_bl_cod_externo_nfe in a column with the prefix unn. No KeyField is given, in line with a
    // table of one row. The entries for red_cd_servidor_perfil and act_fl_ativo pass a getter and
    // a setter, since their members are private and the setter also refreshes a flag. The last six
    // entries carry no FieldName because no column stands behind them. A new column needs its
    // entry at the place its member has in the header.
    return TMapa<T>("TEmpresa", TableName("EMPRESA"))
        .Prop("unn_cd_unidade_negocio", &T::unn_cd_unidade_negocio, FieldName("IDQ"))
        .Prop("unn_ds_cnpj", &T::unn_ds_cnpj, FieldName("CNPJ"))
        .Prop("unn_ds_inscricao_estadual", &T::unn_ds_inscricao_estadual, FieldName("INSCRICAO_ESTADUAL"))
        .Prop("unn_ds_inscricao_municipal", &T::unn_ds_inscricao_municipal, FieldName("INSCRICAO_MUNICIPAL"))
        .Prop("unn_ds_razao_social", &T::unn_ds_razao_social, FieldName("RAZAO_SOCIAL"))
        .Prop("unn_ds_fantasia", &T::unn_ds_fantasia, FieldName("NOME"))
        .Prop("unn_fl_usa_conexao_web", &T::unn_fl_usa_conexao_web, FieldName("USA_CONEXAO_MOSKARI_WEB"))
        .Prop("unn_ds_versao_pdv", &T::unn_ds_versao_pdv, FieldName("VERSAO_MOSKARIPDV"))
        .Prop("unn_ds_logradouro", &T::unn_ds_logradouro, FieldName("ENDERECO"))
        .Prop("unn_ds_bairro", &T::unn_ds_bairro, FieldName("BAIRRO"))
        .Prop("cid_ds_cidade", &T::cid_ds_cidade, FieldName("CIDADE"))
        .Prop("unn_ds_uf", &T::unn_ds_uf, FieldName("ESTADO"))
        .Prop("unn_ds_cep", &T::unn_ds_cep, FieldName("CEP"))
        .Prop("unn_ds_proprietario", &T::unn_ds_proprietario, FieldName("PROPRIETARIO"))
        .Prop("cid_cd_cidade", &T::cid_cd_cidade, FieldName("COD_CIDADE"))
        .Prop("unn_cd_numero", &T::unn_cd_numero, FieldName("NUMERO"))
        .Prop("unn_ds_nfe_certificado", &T::unn_ds_nfe_certificado, FieldName("UNN_DS_NFE_CERTIFICADO"))
        .Prop("unn_ds_nfe_pin", &T::unn_ds_nfe_pin, FieldName("UNN_DS_NFE_PIN"))
        .Prop("unn_ds_versao_ibpt", &T::unn_ds_versao_ibpt, FieldName("UNN_DS_VERSAO_IBPT"))
        .Prop("unn_ds_telefone", &T::unn_ds_telefone, FieldName("FONE"))
        .Prop("rep_ds_nome", &T::rep_ds_nome, FieldName("rep_ds_nome"))
        .Prop("rep_ds_telefone", &T::rep_ds_telefone, FieldName("rep_ds_telefone"))
        .Prop("unn_ds_mfe_estabelecimento", &T::unn_ds_mfe_estabelecimento, FieldName("unn_ds_mfe_estabelecimento"))
        .Prop("unn_ds_hash_csrt", &T::unn_ds_hash_csrt, FieldName("unn_ds_hash_csrt"))
        .Prop("unn_fl_placa_sem_mascara", &T::unn_fl_placa_sem_mascara, FieldName("UNN_FL_PLACA_SEM_MASCARA"))
        .Prop("unn_fl_imposto", &T::unn_fl_imposto, FieldName("SUPERSIMPLES"))
        .Prop("unn_bl_desc_icms_base_piscofins", &T::unn_bl_desc_icms_base_piscofins,
              FieldName("UNN_BL_DESC_ICMS_BASE_PISCOFINS"))
        .Prop("pfi_bl_cod_externo_nfce_sat", &T::pfi_bl_cod_externo_nfce_sat, FieldName("unn_bl_cod_externo_nfce_sat"))
        .Prop("pfi_bl_cod_externo_nfe", &T::pfi_bl_cod_externo_nfe, FieldName("unn_bl_cod_externo_nfe"))
        .Prop("red_cd_servidor_perfil", &T::red_cd_servidor_perfil, &T::Setred_cd_servidor_perfil,
              FieldName("red_cd_servidor_perfil"))
        .Prop("plano_conta_despesa_uso_consumo", &T::plano_conta_despesa_uso_consumo,
              FieldName("PLANO_CONTA_DESPESA_USO_CONSUMO"))
        .Prop("unn_cd_prefixo_vale", &T::unn_cd_prefixo_vale, FieldName("unn_cd_prefixo_vale"))
        .Prop("unn_cd_csrt", &T::unn_cd_csrt, FieldName("unn_cd_csrt"))
        .Prop("unn_cd_tabela_preco_cortesia", &T::unn_cd_tabela_preco_cortesia,
              FieldName("unn_cd_tabela_preco_cortesia"))
        .Prop("scn_cd_id_empresa", &T::scn_cd_id_empresa, FieldName("scn_cd_id_empresa"))
        .Prop("scn_cd_id_filial", &T::scn_cd_id_filial, FieldName("scn_cd_id_filial"))
        .Prop("unn_cd_prazo_dinheiro_premmia", &T::unn_cd_prazo_dinheiro_premmia,
              FieldName("unn_cd_prazo_dinheiro_premmia"))
        .Prop("pfi_cd_tipo_contato_filial", &T::pfi_cd_tipo_contato_filial, FieldName("pfi_cd_tipo_contato_filial"))
        .Prop("pfi_cd_crt", &T::pfi_cd_crt, FieldName("pfi_cd_crt"))
        .Prop("pfi_cd_prazo_rod", &T::pfi_cd_prazo_rod, FieldName("pfi_cd_prazo_rod"))
        .Prop("pfi_cd_cliente_rod", &T::pfi_cd_cliente_rod, FieldName("pfi_cd_cliente_rod"))
        .Prop("rep_ds_contato_suporte", &T::rep_ds_contato_suporte, FieldName("REP_DS_CONTATO_SUPORTE"))
        .Prop("unn_fl_data_base_bom_para", &T::unn_fl_data_base_bom_para, FieldName("unn_fl_data_base_bom_para"))
        .Prop("tlo_ds_usuario", &T::tlo_ds_usuario, FieldName("tlo_ds_usuario"))
        .Prop("tlo_ds_senha", &T::tlo_ds_senha, FieldName("tlo_ds_senha"))
        .Prop("tlo_fl_preco_ticketlog", &T::tlo_fl_preco_ticketlog, FieldName("tlo_fl_preco_ticketlog"))
        .Prop("unn_ds_tef_cnpj", &T::unn_ds_tef_cnpj, FieldName("unn_ds_tef_cnpj"))
        .Prop("unn_ds_pagpix_cnpj", &T::unn_ds_pagpix_cnpj, FieldName("unn_ds_pagpix_cnpj"))
        .Prop("scn_js_promocoes", &T::scn_js_promocoes, FieldName("scn_js_promocoes"))
        .Prop("act_fl_ativo", &T::act_fl_ativo, &T::Setact_fl_ativo, FieldName("act_fl_ativo"))
        .Prop("sel_ds_ibm", &T::sel_ds_ibm, FieldName("sel_ds_ibm"))
        .Prop("rep_ds_link_suporte", &T::rep_ds_link_suporte, FieldName("rep_ds_link_suporte"))
        .Prop("ipp_js_component", &T::ipp_js_component, FieldName("ipp_js_component"))
        .Prop("unn_ds_token_club_petro", &T::unn_ds_token_club_petro, FieldName("unn_ds_token_club_petro"))
        .Prop("unn_ds_client_id_club_petro", &T::unn_ds_client_id_club_petro, FieldName("unn_ds_client_id_club_petro"))
        .Prop("unn_ds_client_secret_club_petro", &T::unn_ds_client_secret_club_petro,
              FieldName("unn_ds_client_secret_club_petro"))
        .Prop("unn_ds_premmia", &T::unn_ds_premmia, FieldName("unn_ds_premmia"))
        .Prop("unn_ds_zandoro_token", &T::unn_ds_zandoro_token, FieldName("unn_ds_zandoro_token"))
        .Prop("unn_fl_ativo", &T::unn_fl_ativo, FieldName("unn_fl_ativo"))
        .Prop("gfu_ds_idaplicativo", &T::gfu_ds_idaplicativo, FieldName("gfu_ds_idaplicativo"))
        .Prop("gfu_ds_identificador", &T::gfu_ds_identificador, FieldName("gfu_ds_identificador"))
        .Prop("unn_ds_cibus_token", &T::unn_ds_cibus_token, FieldName("unn_ds_cibus_token"))
        .Prop("unn_tx_certificado", &T::unn_tx_certificado, FieldName("unn_tx_certificado"))
        .Prop("mpr_ds_url", &T::mpr_ds_url, FieldName("mpr_ds_url"))
        .Prop("mpr_ds_company_id", &T::mpr_ds_company_id, FieldName("mpr_ds_company_id"))
        .Prop("cha_ds_email", &T::cha_ds_email, FieldName("cha_ds_email"))
        .Prop("cha_ds_senha", &T::cha_ds_senha, FieldName("cha_ds_senha"))
        .Prop("brc_ds_zbrm", &T::brc_ds_zbrm, FieldName("brc_ds_zbrm"))
        .Prop("unn_tx_certificado_instalado", &T::unn_tx_certificado_instalado,
              FieldName("unn_tx_certificado_instalado"))
        .Prop("unn_ds_celular", &T::unn_ds_celular, FieldName("unn_ds_celular"))
        .Prop("itk_ds_token_rti_gotas", &T::itk_ds_token_rti_gotas, FieldName("itk_ds_token_rti_gotas"))
        .Prop("unn_fl_premiacao_cliente", &T::unn_fl_premiacao_cliente, FieldName("unn_fl_premiacao_cliente"))
        .Prop("unn_ds_token_premmia", &T::unn_ds_token_premmia, FieldName("unn_ds_token_premmia"))
        .Prop("unn_bl_primeiro_vencimento", &T::unn_bl_primeiro_vencimento, FieldName("unn_bl_primeiro_vencimento"))
        .Prop("unn_bl_integra_por_pdv", &T::unn_bl_integra_por_pdv, FieldName("unn_bl_integra_por_pdv"))
        .Prop("unn_bl_enviar_venda_premmia", &T::unn_bl_enviar_venda_premmia, FieldName("unn_bl_enviar_venda_premmia"))
        .Prop("unn_bl_enviar_abastecimento_club_petro", &T::unn_bl_enviar_abastecimento_club_petro,
              FieldName("unn_bl_enviar_abastecimento_club_petro"))
        .Prop("pcx_bl_abastecimento_mesa", &T::pcx_bl_abastecimento_mesa, FieldName("pcx_bl_abastecimento_mesa"))
        .Prop("zap_bl_envia_resgate_brinde", &T::zap_bl_envia_resgate_brinde, FieldName("zap_bl_envia_resgate_brinde"))
        .Prop("pcx_bl_bloq_bico_qtd_aberto", &T::pcx_bl_bloq_bico_qtd_aberto, FieldName("pcx_bl_bloq_bico_qtd_aberto"))
        .Prop("pcx_bl_pontua_resgate", &T::pcx_bl_pontua_resgate, FieldName("pcx_bl_pontua_resgate"))
        .Prop("scn_ts_ultimo_envio", &T::scn_ts_ultimo_envio, FieldName("scn_ts_ultimo_envio"))
        .Prop("scn_tm_hora_envio", &T::scn_tm_hora_envio, FieldName("scn_tm_hora_envio"))
        .Prop("unn_ts_bloqueio_consumo_indevido", &T::unn_ts_bloqueio_consumo_indevido,
              FieldName("unn_ts_bloqueio_consumo_indevido"))
        .Prop("unn_ts_token_premmia", &T::unn_ts_token_premmia, FieldName("unn_ts_token_premmia"))
        .Prop("pfi_vl_por_litro_rod", &T::pfi_vl_por_litro_rod, FieldName("pfi_vl_por_litro_rod"))
        .Prop("unn_bl_juros_cheque_ao_mes", &T::unn_bl_juros_cheque_ao_mes)
        .Prop("unn_vl_pr_juros_cheque", &T::unn_vl_pr_juros_cheque)
        .Prop("AcordoTefAtivo", &T::AcordoTefAtivo)
        .Prop("ReceberAtualizacaoImediata", &T::ReceberAtualizacaoImediata)
        .Prop("NomeRede", &T::NomeRede)
        .Prop("BandeiraConecta", &T::BandeiraConecta);
}
