#pragma once
// A product of the station's catalogue (table PRODUTOS): fuels, shop items,
// kits and services, with prices, tax codes, stock flags, touch-screen
// positions and the codes of the loyalty and fleet partners. Keyed by IDQ,
// found by its reference CODPRO. The legacy upper-case columns carry
// descriptive property names; mind the crossing pair: pro_ds_referencia is
// CODPRO, while the column pro_ds_referencia is pro_ds_referencia_web.
//
// A few setters normalise what they store, and run on load as well:
// pro_ds_produto (35 characters), pro_ds_resumido (20), pro_ds_referencia
// (a 6-character code loses its first), pro_fl_tipo (the one-letter codes
// spelled out, pro_fl_possui_lmc set), pds_vl_pr_desconto (pro_fl_desconto
// set) and pro_cd_produto_lmc (pro_ds_cod_lmc set). Lengths count
// characters, never bytes: a cut never splits a UTF-8 sequence.
#include <string>

#include "framework/ucEntity.h"

class TProduto : public TEntidade<TProduto> {
public:
    // ---- Normalising setters -------------------------------------------
    const std::string& get_pro_ds_referencia() const { return Fpro_ds_referencia; }
    void set_pro_ds_referencia(const std::string& valor);
    const std::string& get_pro_ds_produto() const { return Fpro_ds_produto; }
    void set_pro_ds_produto(const std::string& valor);
    const std::string& get_pro_ds_resumido() const { return Fpro_ds_resumido; }
    void set_pro_ds_resumido(const std::string& valor);
    const std::string& get_pro_fl_tipo() const { return Fpro_fl_tipo; }
    void set_pro_fl_tipo(const std::string& valor);
    double get_pds_vl_pr_desconto() const { return Fpds_vl_pr_desconto; }
    void set_pds_vl_pr_desconto(double valor);
    int get_pro_cd_produto_lmc() const { return Fpro_cd_produto_lmc; }
    void set_pro_cd_produto_lmc(int valor);

    // ---- Mapped values stored as they come -----------------------------
    int pro_cd_produto = 0;
    std::string pro_ds_grupo;
    std::string pro_ds_unidade_medida_venda;
    std::string pti_ds_cst_saida;
    double pun_vl_quantidade = 0;
    double pti_vl_pr_icms_saida = 0;
    double ptp_vl_pr_cofins_saida = 0;
    double ptp_vl_pr_pis_saida = 0;
    double pun_vl_preco_venda = 0;
    double pun_vl_preco_custo = 0;
    std::string pro_ds_cod_lmc;
    double pun_vl_preco_compra = 0;
    std::string pro_ds_unidade_medida_compra;
    std::string pun_fl_vende_estoque_negativo;
    std::string pro_fl_estoque;
    std::string pro_ds_ncm;
    std::string pun_fl_ativo;
    std::string pro_fl_participa_premiacao;
    std::string ptp_ds_cst_pis_saida;
    std::string ptp_ds_cst_cofins_saida;
    std::string ptp_ds_cst_pis_entrada;
    std::string ptp_ds_cst_cofins_entrada;
    std::string pro_ds_codigo_receita;
    std::string pro_fl_balanca;
    std::string pro_fl_vende_fracionado;
    std::string pro_fl_possui_lmc;
    std::string pro_fl_desconto;
    std::string prl_fl_tipo;
    std::string ccu_ds_referencia;
    double prc_vl_comissao = 0;
    std::string pro_ds_cest;
    std::string pro_ds_anp;
    int pro_cd_imagem_touch = 0;
    int pro_cd_posicao_touch = 0;
    std::string pti_ds_csosn;
    double pro_vl_preco_minimo = 0;
    std::string pro_ds_codigo_barra;
    double pun_vl_iss_percentual = 0;
    std::string pro_ds_referencia_web;
    std::string pro_fl_usa_codigo_barra;
    std::string PRO_DS_MD5;
    std::string PRO_FL_GERA_PEDIDO;
    std::string pro_ds_cfop_saida;
    std::string pun_fl_tabela_preco;
    std::string pro_ds_cod_abrasf;
    std::string PRO_DS_COD_BENEF;
    std::string pro_fl_destaca_insumos;
    std::string pun_ds_fabricante;
    std::string pro_ds_identificador_tmpay;
    std::string ipp_ds_codigo;
    std::string ipp_fl_estoque;
    std::string ipp_ds_descricao_pro_frotas;
    std::string pro_fl_depto_selcon;
    std::string sel_ds_cod_mix;
    std::string sel_ds_ean_pac;
    std::string sel_ds_cod_produto;
    std::string sel_ds_cod_barra_principal;
    std::string pro_fl_envia_gtin;
    std::string pun_fl_bc_preco_venda;
    std::string pro_ds_codigo_premmia;
    std::string codigo_premmia;
    std::string pro_ds_codigo_externo;
    std::string pro_js_produto_origem;
    std::string ipp_ds_cod_grupo;
    std::string brp_ds_posicao_livre;
    std::string brp_ds_ean_br;
    std::string pun_ds_unidade_tributavel;
    std::string pun_ds_unidade_medida_etiqueta;
    std::string aud_ds_uf;
    std::string aud_ds_ncm;
    std::string aud_ds_descricao_anp;
    double PRO_VL_FATOR_PREMIACAO = 0;
    double PRO_VL_QUANT_MIN_PREMIACAO = 0;
    double pun_vl_tabela_preco = 0;
    double pgl_vl_pr_glp = 0;
    double pgl_vl_pr_gas_natural = 0;
    double pgl_vl_pr_gas_natural_importado = 0;
    double pgl_vl_partida = 0;
    double pti_vl_pr_fcp = 0;
    double pun_vl_preco_venda_c = 0;
    double pun_vl_densidade = 0;
    double pti_vl_pr_red_bc_icms = 0;
    double pti_vl_pr_red_bc_icms_st = 0;
    double pro_Vl_Pr_Mistura_Biodisel = 0;
    double pun_vl_pmpf = 0;
    double pun_vl_pr_pmpf_estadual = 0;
    double pun_vl_pr_pmpf_federal = 0;
    double pro_pr_mono_icms_ret = 0;
    double ptc_vl_pr_ir = 0;
    double ptc_vl_pr_bc_ir = 0;
    double ptc_vl_pr_bc_csll = 0;
    double ptc_vl_pr_csll = 0;
    double pun_vl_conversao_tributavel = 0;
    double ptp_vl_pr_bc_pis_saida = 0;
    double ptp_vl_pr_bc_cofins_saida = 0;
    double pun_vl_preco_unidade_medida = 0;
    double pun_vl_custo_unitario = 0;
    double pun_vl_custo_medio = 0;
    double pun_vl_ad_rem_cbs = 0;
    double pun_vl_ad_rem_ibs = 0;
    int PRO_CD_PRODUTO_SUB_GRUPO = 0;
    int ipp_cd_tipo_componente = 0;
    int ipp_cd_qtd_km = 0;
    int pro_cd_quant_compl_sem_cobr = 0;
    int pti_cd_motivo_desoneracao = 0;
    int gfp_cd_codigo_gasfourus = 0;
    int pro_cd_produto_sub_grupo_b = 0;
    int pro_cd_produto_sub_grupo_c = 0;
    int pti_cd_produto_tribut_icms = 0;
    int ctp_cd_cbs_ibs_classi_trib = 0;
    int aud_cd_versao = 0;
    bool pro_bl_imprimir_expedicao = false;
    TDate bcc_dt_data_final_br;
    double tid_vl_aliquota = 0;  // Currency

    // ---- Working values without a column -------------------------------
    int pro_cd_produto_grupo = 0;
    double QuantidadeDefinida = 0;
    int CodigoAbastecimento = 0;

    // The product is a fuel: its group is "001" or its type "COMBUSTIVEL".
    bool GetGrupoCombustivel() const;
    // Not to be sold without stock: it does not allow a negative stock, is
    // no fuel, and its output CST is neither "090" nor "099".
    bool BloqueiaEstoqueNegativo() const;
    // The trimmed bar code when it has at least 8 characters, else "SEM GTIN".
    std::string getCodigoBarras() const;
    // Registration complete enough to sell: a known ICMS situation (the
    // second and third characters of the output CST), an ICMS rate above 0
    // for situation 00 outside the Simples Nacional, a price above 0 and a name.
    bool VerificaCadastroCorretoProduto(bool bpSimplesNacional) const;

    static TMapaEntidade Mapeamento();

private:
    std::string Fpro_ds_referencia;
    std::string Fpro_ds_produto;
    std::string Fpro_ds_resumido;
    std::string Fpro_fl_tipo;
    double Fpds_vl_pr_desconto = 0;
    int Fpro_cd_produto_lmc = 0;
    // GrupoCombustivel is computed: a write through the mapping changes nothing.
    void set_GrupoCombustivel(bool) {}
};
