/*
 * Holds the rules of a catalogue product that go beyond storing values, and the mapping of its
 * properties to table PRODUTOS. Setters shorten or translate a value and keep a dependent flag or
 * text in step with it; the mapping goes through these same setters, so a loaded row is normalised
 * like one filled in by code. The checks on fuel, negative stock, bar code and registration read
 * the resulting members and change nothing. They compare flags and codes exactly, so they rely on
 * the spelled-out product type that the setter leaves behind.
 */
#include "domain/ucProduto.h"

#include <array>

#include "platform/TextCodec.h"

namespace {

// Shortens a text to at most the given number of characters and returns a shorter or equal one as
// it is. With a limit of 20, a label of 23 characters keeps its first 20. An accented letter
// counts as one character even though UTF-8 stores it in two bytes, which is why std::string::size
// would cut too early.
std::string Cortar(const std::string& valor, size_t caracteres) {
    return plat::Utf8Length(valor) > caracteres ? plat::Utf8Left(valor, caracteres) : valor;
}

}  // namespace

// Only a length of exactly six triggers the cut, and the first character goes whatever it is:
// "012345" becomes "12345", while "1234" and "1234567" stay whole. The result has five characters,
// so setting it again changes nothing, and a value read back and stored once more is stable.
void TProduto::set_pro_ds_referencia(const std::string& valor) {
    // Six-character codes come from an older numbering with a leading digit
    // that the five-character codes of today leave out.
    Fpro_ds_referencia = plat::Utf8Length(valor) == 6 ? plat::Utf8Rest(valor, 1) : valor;
}

// The cut is silent: the caller gets no sign that characters beyond the 35th were dropped, and the
// getter returns the shortened name.
void TProduto::set_pro_ds_produto(const std::string& valor) { Fpro_ds_produto = Cortar(valor, 35); }

// The short description is independent of the full name: setting one never fills or refreshes the
// other.
void TProduto::set_pro_ds_resumido(const std::string& valor) { Fpro_ds_resumido = Cortar(valor, 20); }

// Stores the product type in its spelled-out form and derives pro_fl_possui_lmc from it. "C" is
// stored as "COMBUSTIVEL" with the flag "S"; "P" is stored as "PRODUTO" with the flag "N". A value
// that is already spelled out passes through unchanged, so "COMBUSTIVEL" also gives "S".
void TProduto::set_pro_fl_tipo(const std::string& valor) {
    struct Tipo {
        const char* letra;
        const char* nome;
    };
    // The array size has to match the number of rows. A spare slot would hold null pointers, and
    // comparing a std::string with a null pointer is undefined behaviour.
    static constexpr std::array<Tipo, 7> kTipos{{{"C", "COMBUSTIVEL"},
                                                 {"P", "PRODUTO"},
                                                 {"I", "INSUMO"},
                                                 {"O", "COMPOSTO"},
                                                 {"U", "USO CONSUMO"},
                                                 {"K", "KIT"},
                                                 {"S", "SERVICO"}}};
    // Reset first, so that a product changed from fuel to another type does not keep an "S" from
    // before. It also means that a value put in pro_fl_possui_lmc by hand lasts only until the
    // type is set again.
    pro_fl_possui_lmc = "N";
    // Stored as given before the table is searched, so an unlisted value, an empty one or a
    // lower-case "c" is kept unchanged instead of being rejected.
    Fpro_fl_tipo = valor;
    // The comparison uses the incoming text, not the member being rewritten, and the letters are
    // distinct, so at most one row applies and no break is needed.
    for (const auto& t : kTipos)
        if (valor == t.letra) Fpro_fl_tipo = t.nome;
    // Tested on the stored form, after the translation, so that the letter and the full word lead
    // to the same flag.
    if (Fpro_fl_tipo == "COMBUSTIVEL") pro_fl_possui_lmc = "S";
}

// Keeps the discount percentage and its flag together: 5 gives "S", while 0 or a negative value
// gives "N". The percentage itself is stored unchecked, even when negative.
void TProduto::set_pds_vl_pr_desconto(double valor) {
    Fpds_vl_pr_desconto = valor;
    pro_fl_desconto = valor > 0 ? "S" : "N";
}

// Keeps the number and its text form together. The text is plain decimal without padding, so 7
// becomes "7" and 0 becomes "0", not an empty text. Whatever pro_ds_cod_lmc held before, including
// a value from its column CODLMC, is replaced.
void TProduto::set_pro_cd_produto_lmc(int valor) {
    Fpro_cd_produto_lmc = valor;
    pro_ds_cod_lmc = std::to_string(valor);
}

// Either sign is enough, so a product in group "001" counts as fuel even when its type is empty.
// The group is compared without trimming, and the type in the long form, which works for a stored
// "C" because set_pro_fl_tipo has already expanded it.
bool TProduto::GetGrupoCombustivel() const { return pro_ds_grupo == "001" || Fpro_fl_tipo == "COMBUSTIVEL"; }

// Only an exact "S" permits a negative stock; an empty flag therefore blocks like "N". For
// example, flag "N", group "002", type "PRODUTO" and CST "000" give true, and changing the CST to
// "090" gives false. The CST is compared with all three characters here, unlike in
// VerificaCadastroCorretoProduto, which skips the first.
bool TProduto::BloqueiaEstoqueNegativo() const {
    return pun_fl_vende_estoque_negativo != "S" && !GetGrupoCombustivel() && pti_ds_cst_saida != "090" &&
           pti_ds_cst_saida != "099";
}

// Trimming comes before counting, so surrounding blanks cannot lift a short code over the limit: "
// 1234567 " has seven characters left and gives "SEM GTIN", while "12345678" is returned. Only the
// length is tested, not whether the characters are digits or the check digit fits.
std::string TProduto::getCodigoBarras() const {
    const std::string codigo = plat::Trim(pro_ds_codigo_barra);
    return plat::Utf8Length(codigo) >= 8 ? codigo : "SEM GTIN";
}

// Runs through the conditions in turn and stops at the first that fails; the caller learns only
// that the registration is incomplete, not which part. CST "000" with rate 18, price 5.49 and a
// name passes; the same product with rate 0 passes only when bpSimplesNacional is true.
bool TProduto::VerificaCadastroCorretoProduto(bool bpSimplesNacional) const {
    // As with the type table, the size has to equal the number of entries, because the loop below
    // compares a std::string with each one.
    static constexpr std::array<const char*, 13> kSituacoes{"00", "02", "15", "20", "30", "40", "41",
                                                            "53", "60", "61", "70", "90", "99"};
    // Drops the leading character and takes the next two, so "060" and "160" both give "60". A CST
    // stored with only two characters does not fit this reading: "60" leaves "0", which is not in
    // the list, and the product is refused.
    const std::string situacao = plat::Utf8Left(plat::Utf8Rest(pti_ds_cst_saida, 1), 2);
    bool conhecida = false;
    for (const char* s : kSituacoes)
        if (situacao == s) conhecida = true;
    if (!conhecida) return false;
    // Situation "00" is the only one that asks for a rate; "60" with rate 0 goes on to the next
    // checks. The Simples Nacional flag lifts this condition alone, so the price and the name are
    // still required.
    if (situacao == "00" && !(pti_vl_pr_icms_saida > 0) && !bpSimplesNacional) return false;
    // Written as a negated "greater than" so that zero, negative values and a NaN are all refused.
    if (!(pun_vl_preco_venda > 0)) return false;
    // A name made only of blanks counts as missing.
    return !plat::Trim(Fpro_ds_produto).empty();
}

// Six properties go through a getter and setter pair rather than a plain member: the reference,
// the name, the short description, the type, the discount percentage and the LMC product. Binding
// one of them directly to its field would bypass the normalisation on load. GrupoCombustivel also
// has a pair, but its value is computed on each read.
TMapaEntidade TProduto::Mapeamento() {
    using T = TProduto;
    // The names need care where property and column differ: pro_fl_usa_codigo_barra is stored in
    // pro_fl_usa_codigo_barras, with a final s. pro_fl_possui_lmc and pro_fl_desconto have columns
    // of their own, yet the setters of pro_fl_tipo and pds_vl_pr_desconto also write them and are
    // listed after them; if entries are applied in list order, the derived flag replaces the one
    // from the column. The last five entries have no FieldName, since they are working values
    // without a column.
    return TMapa<T>("TProduto", TableName("PRODUTOS"), KeyField("IDQ"), ReferenceField("CODPRO"))
        .Prop("pro_cd_produto", &T::pro_cd_produto, FieldName("IDQ"))
        .Prop("pro_ds_referencia", &T::get_pro_ds_referencia, &T::set_pro_ds_referencia, FieldName("CODPRO"))
        .Prop("pro_ds_produto", &T::get_pro_ds_produto, &T::set_pro_ds_produto, FieldName("NOMPRO"))
        .Prop("pro_ds_resumido", &T::get_pro_ds_resumido, &T::set_pro_ds_resumido, FieldName("DESCRICAO_RESUMIDA"))
        .Prop("pro_ds_grupo", &T::pro_ds_grupo, FieldName("CODGRU"))
        .Prop("pro_ds_unidade_medida_venda", &T::pro_ds_unidade_medida_venda, FieldName("UNI"))
        .Prop("pti_ds_cst_saida", &T::pti_ds_cst_saida, FieldName("CSTSAI"))
        .Prop("pun_vl_quantidade", &T::pun_vl_quantidade, FieldName("QTDEAT"))
        .Prop("pti_vl_pr_icms_saida", &T::pti_vl_pr_icms_saida, FieldName("PERICMSE"))
        .Prop("ptp_vl_pr_cofins_saida", &T::ptp_vl_pr_cofins_saida, FieldName("PERCOF"))
        .Prop("ptp_vl_pr_pis_saida", &T::ptp_vl_pr_pis_saida, FieldName("PERPIS"))
        .Prop("pun_vl_preco_venda", &T::pun_vl_preco_venda, FieldName("VALVENDA"))
        .Prop("pun_vl_preco_custo", &T::pun_vl_preco_custo, FieldName("CUSTO"))
        .Prop("pro_ds_cod_lmc", &T::pro_ds_cod_lmc, FieldName("CODLMC"))
        .Prop("pun_vl_preco_compra", &T::pun_vl_preco_compra, FieldName("PRECO_COMPRA"))
        .Prop("pro_ds_unidade_medida_compra", &T::pro_ds_unidade_medida_compra, FieldName("UNICOMPRA"))
        .Prop("pun_fl_vende_estoque_negativo", &T::pun_fl_vende_estoque_negativo, FieldName("VENDEESTOQUENEGATIVO"))
        .Prop("pro_fl_estoque", &T::pro_fl_estoque, FieldName("POSSUI_ESTOQUE"))
        .Prop("pro_ds_ncm", &T::pro_ds_ncm, FieldName("NCM"))
        .Prop("pun_fl_ativo", &T::pun_fl_ativo, FieldName("ATIVO"))
        .Prop("pro_fl_participa_premiacao", &T::pro_fl_participa_premiacao, FieldName("PRO_PARTICIPAPREMIACAO"))
        .Prop("ptp_ds_cst_pis_saida", &T::ptp_ds_cst_pis_saida, FieldName("CST_PIS_SAI"))
        .Prop("ptp_ds_cst_cofins_saida", &T::ptp_ds_cst_cofins_saida, FieldName("CST_COFINS_SAI"))
        .Prop("ptp_ds_cst_pis_entrada", &T::ptp_ds_cst_pis_entrada, FieldName("CST_PIS_ENT"))
        .Prop("ptp_ds_cst_cofins_entrada", &T::ptp_ds_cst_cofins_entrada, FieldName("CST_COFINS_ENT"))
        .Prop("pro_ds_codigo_receita", &T::pro_ds_codigo_receita, FieldName("CODIGO_NATUREZA_RECEITA"))
        .Prop("pro_fl_balanca", &T::pro_fl_balanca, FieldName("BALANCA"))
        .Prop("pro_fl_vende_fracionado", &T::pro_fl_vende_fracionado, FieldName("VENDEFRACIONADO"))
        .Prop("pro_fl_possui_lmc", &T::pro_fl_possui_lmc, FieldName("POSSUI_LMC"))
        .Prop("pro_fl_tipo", &T::get_pro_fl_tipo, &T::set_pro_fl_tipo, FieldName("TPPROD"))
        .Prop("pro_fl_desconto", &T::pro_fl_desconto, FieldName("DESCONTO"))
        .Prop("pds_vl_pr_desconto", &T::get_pds_vl_pr_desconto, &T::set_pds_vl_pr_desconto, FieldName("PERDESCONTO"))
        .Prop("prl_fl_tipo", &T::prl_fl_tipo, FieldName("TPCOMBUSTIVEL"))
        .Prop("ccu_ds_referencia", &T::ccu_ds_referencia, FieldName("CODCCU"))
        .Prop("prc_vl_comissao", &T::prc_vl_comissao, FieldName("PERCOM"))
        .Prop("pro_ds_cest", &T::pro_ds_cest, FieldName("CEST"))
        .Prop("pro_ds_anp", &T::pro_ds_anp, FieldName("CODIGO_ANP"))
        .Prop("pro_cd_imagem_touch", &T::pro_cd_imagem_touch, FieldName("IMAGEMTOUCH"))
        .Prop("pro_cd_posicao_touch", &T::pro_cd_posicao_touch, FieldName("POSICAOTOUCH"))
        .Prop("pti_ds_csosn", &T::pti_ds_csosn, FieldName("CSOSN"))
        .Prop("pro_vl_preco_minimo", &T::pro_vl_preco_minimo, FieldName("PRECO_MINIMO"))
        .Prop("pro_ds_codigo_barra", &T::pro_ds_codigo_barra, FieldName("codbar"))
        .Prop("pun_vl_iss_percentual", &T::pun_vl_iss_percentual, FieldName("periss"))
        .Prop("pro_ds_referencia_web", &T::pro_ds_referencia_web, FieldName("pro_ds_referencia"))
        .Prop("pro_fl_usa_codigo_barra", &T::pro_fl_usa_codigo_barra, FieldName("pro_fl_usa_codigo_barras"))
        .Prop("PRO_DS_MD5", &T::PRO_DS_MD5, FieldName("PRO_DS_MD5"))
        .Prop("PRO_FL_GERA_PEDIDO", &T::PRO_FL_GERA_PEDIDO, FieldName("PRO_FL_GERA_PEDIDO"))
        .Prop("pro_ds_cfop_saida", &T::pro_ds_cfop_saida, FieldName("pro_ds_cfop_saida"))
        .Prop("pun_fl_tabela_preco", &T::pun_fl_tabela_preco, FieldName("pun_fl_tabela_preco"))
        .Prop("pro_ds_cod_abrasf", &T::pro_ds_cod_abrasf, FieldName("pro_ds_cod_abrasf"))
        .Prop("PRO_DS_COD_BENEF", &T::PRO_DS_COD_BENEF, FieldName("PRO_DS_COD_BENEF"))
        .Prop("pro_fl_destaca_insumos", &T::pro_fl_destaca_insumos, FieldName("pro_fl_destaca_insumos"))
        .Prop("pun_ds_fabricante", &T::pun_ds_fabricante, FieldName("pun_ds_fabricante"))
        .Prop("pro_ds_identificador_tmpay", &T::pro_ds_identificador_tmpay, FieldName("pro_ds_identificador_tmpay"))
        .Prop("ipp_ds_codigo", &T::ipp_ds_codigo, FieldName("ipp_ds_codigo"))
        .Prop("ipp_fl_estoque", &T::ipp_fl_estoque, FieldName("ipp_fl_estoque"))
        .Prop("ipp_ds_descricao_pro_frotas", &T::ipp_ds_descricao_pro_frotas, FieldName("ipp_ds_descricao_pro_frotas"))
        .Prop("pro_fl_depto_selcon", &T::pro_fl_depto_selcon, FieldName("pro_fl_depto_selcon"))
        .Prop("sel_ds_cod_mix", &T::sel_ds_cod_mix, FieldName("sel_ds_cod_mix"))
        .Prop("sel_ds_ean_pac", &T::sel_ds_ean_pac, FieldName("sel_ds_ean_pac"))
        .Prop("sel_ds_cod_produto", &T::sel_ds_cod_produto, FieldName("sel_ds_cod_produto"))
        .Prop("sel_ds_cod_barra_principal", &T::sel_ds_cod_barra_principal, FieldName("sel_ds_cod_barra_principal"))
        .Prop("pro_fl_envia_gtin", &T::pro_fl_envia_gtin, FieldName("pro_fl_envia_gtin"))
        .Prop("pun_fl_bc_preco_venda", &T::pun_fl_bc_preco_venda, FieldName("pun_fl_bc_preco_venda"))
        .Prop("pro_ds_codigo_premmia", &T::pro_ds_codigo_premmia, FieldName("pro_ds_codigo_premmia"))
        .Prop("codigo_premmia", &T::codigo_premmia, FieldName("codigo_premmia"))
        .Prop("pro_ds_codigo_externo", &T::pro_ds_codigo_externo, FieldName("pro_ds_codigo_externo"))
        .Prop("pro_js_produto_origem", &T::pro_js_produto_origem, FieldName("pro_js_produto_origem"))
        .Prop("ipp_ds_cod_grupo", &T::ipp_ds_cod_grupo, FieldName("ipp_ds_cod_grupo"))
        .Prop("brp_ds_posicao_livre", &T::brp_ds_posicao_livre, FieldName("brp_ds_posicao_livre"))
        .Prop("brp_ds_ean_br", &T::brp_ds_ean_br, FieldName("brp_ds_ean_br"))
        .Prop("pun_ds_unidade_tributavel", &T::pun_ds_unidade_tributavel, FieldName("pun_ds_unidade_tributavel"))
        .Prop("pun_ds_unidade_medida_etiqueta", &T::pun_ds_unidade_medida_etiqueta,
              FieldName("pun_ds_unidade_medida_etiqueta"))
        .Prop("aud_ds_uf", &T::aud_ds_uf, FieldName("aud_ds_uf"))
        .Prop("aud_ds_ncm", &T::aud_ds_ncm, FieldName("aud_ds_ncm"))
        .Prop("aud_ds_descricao_anp", &T::aud_ds_descricao_anp, FieldName("aud_ds_descricao_anp"))
        .Prop("PRO_VL_FATOR_PREMIACAO", &T::PRO_VL_FATOR_PREMIACAO, FieldName("PRO_VL_FATOR_PREMIACAO"))
        .Prop("PRO_VL_QUANT_MIN_PREMIACAO", &T::PRO_VL_QUANT_MIN_PREMIACAO, FieldName("PRO_VL_QUANT_MIN_PREMIACAO"))
        .Prop("pun_vl_tabela_preco", &T::pun_vl_tabela_preco, FieldName("pun_vl_tabela_preco"))
        .Prop("pgl_vl_pr_glp", &T::pgl_vl_pr_glp, FieldName("pgl_vl_pr_glp"))
        .Prop("pgl_vl_pr_gas_natural", &T::pgl_vl_pr_gas_natural, FieldName("pgl_vl_pr_gas_natural"))
        .Prop("pgl_vl_pr_gas_natural_importado", &T::pgl_vl_pr_gas_natural_importado,
              FieldName("pgl_vl_pr_gas_natural_importado"))
        .Prop("pgl_vl_partida", &T::pgl_vl_partida, FieldName("pgl_vl_partida"))
        .Prop("pti_vl_pr_fcp", &T::pti_vl_pr_fcp, FieldName("pti_vl_pr_fcp"))
        .Prop("pun_vl_preco_venda_c", &T::pun_vl_preco_venda_c, FieldName("pun_vl_preco_venda_c"))
        .Prop("pun_vl_densidade", &T::pun_vl_densidade, FieldName("pun_vl_densidade"))
        .Prop("pti_vl_pr_red_bc_icms", &T::pti_vl_pr_red_bc_icms, FieldName("pti_vl_pr_red_bc_icms"))
        .Prop("pti_vl_pr_red_bc_icms_st", &T::pti_vl_pr_red_bc_icms_st, FieldName("pti_vl_pr_red_bc_icms_st"))
        .Prop("pro_Vl_Pr_Mistura_Biodisel", &T::pro_Vl_Pr_Mistura_Biodisel, FieldName("pro_Vl_Pr_Mistura_Biodisel"))
        .Prop("pun_vl_pmpf", &T::pun_vl_pmpf, FieldName("pun_vl_pmpf"))
        .Prop("pun_vl_pr_pmpf_estadual", &T::pun_vl_pr_pmpf_estadual, FieldName("pun_vl_pr_pmpf_estadual"))
        .Prop("pun_vl_pr_pmpf_federal", &T::pun_vl_pr_pmpf_federal, FieldName("pun_vl_pr_pmpf_federal"))
        .Prop("pro_pr_mono_icms_ret", &T::pro_pr_mono_icms_ret, FieldName("pro_pr_mono_icms_ret"))
        .Prop("ptc_vl_pr_ir", &T::ptc_vl_pr_ir, FieldName("ptc_vl_pr_ir"))
        .Prop("ptc_vl_pr_bc_ir", &T::ptc_vl_pr_bc_ir, FieldName("ptc_vl_pr_bc_ir"))
        .Prop("ptc_vl_pr_bc_csll", &T::ptc_vl_pr_bc_csll, FieldName("ptc_vl_pr_bc_csll"))
        .Prop("ptc_vl_pr_csll", &T::ptc_vl_pr_csll, FieldName("ptc_vl_pr_csll"))
        .Prop("pun_vl_conversao_tributavel", &T::pun_vl_conversao_tributavel, FieldName("pun_vl_conversao_tributavel"))
        .Prop("ptp_vl_pr_bc_pis_saida", &T::ptp_vl_pr_bc_pis_saida, FieldName("ptp_vl_pr_bc_pis_saida"))
        .Prop("ptp_vl_pr_bc_cofins_saida", &T::ptp_vl_pr_bc_cofins_saida, FieldName("ptp_vl_pr_bc_cofins_saida"))
        .Prop("pun_vl_preco_unidade_medida", &T::pun_vl_preco_unidade_medida, FieldName("pun_vl_preco_unidade_medida"))
        .Prop("pun_vl_custo_unitario", &T::pun_vl_custo_unitario, FieldName("pun_vl_custo_unitario"))
        .Prop("pun_vl_custo_medio", &T::pun_vl_custo_medio, FieldName("pun_vl_custo_medio"))
        .Prop("pun_vl_ad_rem_cbs", &T::pun_vl_ad_rem_cbs, FieldName("pun_vl_ad_rem_cbs"))
        .Prop("pun_vl_ad_rem_ibs", &T::pun_vl_ad_rem_ibs, FieldName("pun_vl_ad_rem_ibs"))
        .Prop("PRO_CD_PRODUTO_SUB_GRUPO", &T::PRO_CD_PRODUTO_SUB_GRUPO, FieldName("PRO_CD_PRODUTO_SUB_GRUPO"))
        .Prop("ipp_cd_tipo_componente", &T::ipp_cd_tipo_componente, FieldName("ipp_cd_tipo_componente"))
        .Prop("ipp_cd_qtd_km", &T::ipp_cd_qtd_km, FieldName("ipp_cd_qtd_km"))
        .Prop("pro_cd_quant_compl_sem_cobr", &T::pro_cd_quant_compl_sem_cobr, FieldName("pro_cd_quant_compl_sem_cobr"))
        .Prop("pti_cd_motivo_desoneracao", &T::pti_cd_motivo_desoneracao, FieldName("pti_cd_motivo_desoneracao"))
        .Prop("gfp_cd_codigo_gasfourus", &T::gfp_cd_codigo_gasfourus, FieldName("gfp_cd_codigo_gasfourus"))
        .Prop("pro_cd_produto_sub_grupo_b", &T::pro_cd_produto_sub_grupo_b, FieldName("pro_cd_produto_sub_grupo_b"))
        .Prop("pro_cd_produto_sub_grupo_c", &T::pro_cd_produto_sub_grupo_c, FieldName("pro_cd_produto_sub_grupo_c"))
        .Prop("pti_cd_produto_tribut_icms", &T::pti_cd_produto_tribut_icms, FieldName("pti_cd_produto_tribut_icms"))
        .Prop("ctp_cd_cbs_ibs_classi_trib", &T::ctp_cd_cbs_ibs_classi_trib, FieldName("ctp_cd_cbs_ibs_classi_trib"))
        .Prop("aud_cd_versao", &T::aud_cd_versao, FieldName("aud_cd_versao"))
        .Prop("pro_bl_imprimir_expedicao", &T::pro_bl_imprimir_expedicao, FieldName("pro_bl_imprimir_expedicao"))
        .Prop("bcc_dt_data_final_br", &T::bcc_dt_data_final_br, FieldName("bcc_dt_data_final_br"))
        .Prop("tid_vl_aliquota", &T::tid_vl_aliquota, FieldName("tid_vl_aliquota"))
        .Prop("pro_cd_produto_grupo", &T::pro_cd_produto_grupo)
        .Prop("pro_cd_produto_lmc", &T::get_pro_cd_produto_lmc, &T::set_pro_cd_produto_lmc)
        .Prop("GrupoCombustivel", &T::GetGrupoCombustivel, &T::set_GrupoCombustivel)
        .Prop("QuantidadeDefinida", &T::QuantidadeDefinida)
        .Prop("CodigoAbastecimento", &T::CodigoAbastecimento);
}
