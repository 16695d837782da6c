#pragma once
// The station's one company row (table EMPRESA): business unit, names, tax
// registrations, address, the point-of-sale version and the settings of the
// outside integrations. The entity has no key: a read loads the table's
// single row, whatever value it is given. Nothing writes the row through it.
#include <string>

#include "framework/ucEntity.h"

class TEmpresa : public TEntidade<TEmpresa> {
public:
    // Mapped, in declaration order: the order of every generated select list.
    int unn_cd_unidade_negocio = 0;
    std::string unn_ds_cnpj;
    std::string unn_ds_inscricao_estadual;
    std::string unn_ds_inscricao_municipal;
    std::string unn_ds_razao_social;
    std::string unn_ds_fantasia;
    std::string unn_fl_usa_conexao_web;
    std::string unn_ds_versao_pdv;
    std::string unn_ds_logradouro;
    std::string unn_ds_bairro;
    std::string cid_ds_cidade;
    std::string unn_ds_uf;
    std::string unn_ds_cep;
    std::string unn_ds_proprietario;
    int cid_cd_cidade = 0;
    std::string unn_cd_numero;
    std::string unn_ds_nfe_certificado;
    std::string unn_ds_nfe_pin;
    std::string unn_ds_versao_ibpt;
    std::string unn_ds_telefone;
    std::string rep_ds_nome;
    std::string rep_ds_telefone;
    std::string unn_ds_mfe_estabelecimento;
    std::string unn_ds_hash_csrt;
    std::string unn_fl_placa_sem_mascara;
    std::string unn_fl_imposto;
    bool unn_bl_desc_icms_base_piscofins = false;
    bool pfi_bl_cod_externo_nfce_sat = false;
    bool pfi_bl_cod_externo_nfe = false;
    // red_cd_servidor_perfil: accessor below
    int plano_conta_despesa_uso_consumo = 0;
    int unn_cd_prefixo_vale = 0;
    int unn_cd_csrt = 0;
    int unn_cd_tabela_preco_cortesia = 0;
    int scn_cd_id_empresa = 0;
    int scn_cd_id_filial = 0;
    int unn_cd_prazo_dinheiro_premmia = 0;
    int pfi_cd_tipo_contato_filial = 0;
    int pfi_cd_crt = 0;
    int pfi_cd_prazo_rod = 0;
    int pfi_cd_cliente_rod = 0;
    std::string rep_ds_contato_suporte;
    std::string unn_fl_data_base_bom_para;
    std::string tlo_ds_usuario;
    std::string tlo_ds_senha;
    std::string tlo_fl_preco_ticketlog;
    std::string unn_ds_tef_cnpj;
    std::string unn_ds_pagpix_cnpj;
    std::string scn_js_promocoes;
    // act_fl_ativo: accessor below
    std::string sel_ds_ibm;
    std::string rep_ds_link_suporte;
    std::string ipp_js_component;
    std::string unn_ds_token_club_petro;
    std::string unn_ds_client_id_club_petro;
    std::string unn_ds_client_secret_club_petro;
    std::string unn_ds_premmia;
    std::string unn_ds_zandoro_token;
    std::string unn_fl_ativo;
    std::string gfu_ds_idaplicativo;
    std::string gfu_ds_identificador;
    std::string unn_ds_cibus_token;
    std::string unn_tx_certificado;
    std::string mpr_ds_url;
    std::string mpr_ds_company_id;
    std::string cha_ds_email;
    std::string cha_ds_senha;
    std::string brc_ds_zbrm;
    std::string unn_tx_certificado_instalado;
    std::string unn_ds_celular;
    std::string itk_ds_token_rti_gotas;
    std::string unn_fl_premiacao_cliente;
    std::string unn_ds_token_premmia;
    bool unn_bl_primeiro_vencimento = false;
    bool unn_bl_integra_por_pdv = false;
    bool unn_bl_enviar_venda_premmia = false;
    bool unn_bl_enviar_abastecimento_club_petro = false;
    bool pcx_bl_abastecimento_mesa = false;
    bool zap_bl_envia_resgate_brinde = false;
    bool pcx_bl_bloq_bico_qtd_aberto = false;
    bool pcx_bl_pontua_resgate = false;
    TDateTime scn_ts_ultimo_envio;
    TDateTime scn_tm_hora_envio;
    TDateTime unn_ts_bloqueio_consumo_indevido;
    TDateTime unn_ts_token_premmia;
    double pfi_vl_por_litro_rod = 0;
    // Working values without a column
    bool unn_bl_juros_cheque_ao_mes = false;
    double unn_vl_pr_juros_cheque = 0;
    bool AcordoTefAtivo = false;
    bool ReceberAtualizacaoImediata = false;
    std::string NomeRede;
    std::string BandeiraConecta;

    // Also sets AcordoTefAtivo: true unless the value is exactly "N".
    const std::string& act_fl_ativo() const { return Fact_fl_ativo; }
    void Setact_fl_ativo(const std::string& pValor);
    // Also sets ReceberAtualizacaoImediata: true exactly for profile 3.
    int red_cd_servidor_perfil() const { return Fred_cd_servidor_perfil; }
    void Setred_cd_servidor_perfil(int pValor);

    // unn_fl_imposto is exactly "S".
    bool SimplesNacional() const;
    // The telephone for fiscal documents: the given one (else the stored one)
    // unmasked; the stored mobile number instead when the branch's contact
    // kind is 1 and one is stored.
    std::string telefone_fiscal(const std::string& psTelefone) const;
    std::string unn_ds_cnpj_sem_mascara() const;
    // Compares the recorded point-of-sale version with a control version as
    // the integers of their digits (26.04.5.1 is 260451). Older or empty:
    // takes the control version (in the object only) and true; equal: true;
    // newer: false. Always true when the first command-line word is "DEBUG".
    // A version that is not a whole number unmasked throws EConvertError.
    bool VerificaVersao(const std::string& pVersao_Controle);

    static TMapaEntidade Mapeamento();

private:
    std::string Fact_fl_ativo;
    int Fred_cd_servidor_perfil = 0;
};
