/*
 * Gives the sale its calculated amounts, the choice between its two customer references, the list
 * of tables kept as JSON text, and the map that ties its properties to the PEDIDO row. The amounts
 * are worked out from the fields on each call and stored nowhere, so they follow the fields as
 * they stand at that moment. TotalLiquido builds on AcrescimoDescontoAplicado, while
 * AcrescimoFinal and DescontoFinal are separate figures that do not feed it. SetOperadorVendaAtual
 * and setMesa change the object; the calculations are const.
 */
#include "domain/ucVenda.h"

#include "framework/ucLog.h"
#include "framework/ucUtilsJson.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

// Mapeamento passes this setter along with OperadorVendaAtual, so a value written through the map
// under that name is logged like a direct call. Assigning FOperadorVendaAtual elsewhere in the
// class would change the operator with no trace in the log.
void TVenda::SetOperadorVendaAtual(const std::string& pValor) {
    FOperadorVendaAtual = pValor;
    // Logged after the assignment and from the field itself, so the line shows what is now stored.
    // No separator is added: operator 012 gives "setOperador Venda012", and an empty one leaves
    // the bare prefix.
    GravarLog("setOperador Venda" + FOperadorVendaAtual);
}

// Adds the typed surcharge and the system's own: 2.00 and 0.50 give 2.50. AcrescimoSistema counts
// here but not in AcrescimoDescontoAplicado, nor therefore in TotalLiquido, so this figure cannot
// stand in for the surcharge part of the net total.
double TVenda::AcrescimoFinal() const { return AcrescimoDigitado + AcrescimoSistema; }

// Gives the typed discount alone. With 5.00 typed, 1.00 of loyalty discount and 0.50 of TEF
// discount it returns 5.00, not 6.50; the other two are taken off in AcrescimoDescontoAplicado.
double TVenda::DescontoFinal() const { return DescontoDigitado; }

double TVenda::AcrescimoDescontoAplicado() const {
    // The loyalty part is ven_vl_desconto_fidelidade, the property behind the column
    // desconto_fidelidade, and not DescontoFidelidade, which has no column. ven_vl_desconto,
    // ValorDescontoCupom and ValorDescontoCashback take no part, so changing one of them does not
    // move this amount.
    return AcrescimoDigitado - DescontoDigitado - ven_vl_desconto_fidelidade - ValorDescontoTEF;
}

// The adjustment carries its own sign and is therefore added: -4.50 and a TotalPrecoVenda of
// 100.00 give 95.50. TotalPrecoVenda must be filled in before the call; while it is zero the
// result is the bare adjustment, -4.50 in the same example. The result is not written to
// ven_vl_venda, the property behind the column valortotal, so calling this does not change what a
// save would store.
double TVenda::TotalLiquido() const { return AcrescimoDescontoAplicado() + TotalPrecoVenda; }

// Prefers ven_ds_cliente_preco and falls back to the sale's cli_ds_referencia when the first is
// empty or only blanks. With 0007 as the sale's customer, a blank value gives 0007 and 0042 gives
// 0042. When both are empty the result is an empty string rather than an exception, so callers
// have to allow for it.
std::string TVenda::getClientePreco() const {
    // Trim serves the test only: the chosen value is returned as stored, so surrounding blanks
    // stay and can make a comparison with a trimmed code fail.
    return plat::Trim(ven_ds_cliente_preco).empty() ? cli_ds_referencia : ven_ds_cliente_preco;
}

// Appends one table number to the list in ven_js_mesas, in the order of the calls: an empty field
// and 5 give [5], and a later 7 gives [5,7]. The number is not checked against a range or against
// the list, so a second 5 makes [5,7,5]. The field is assigned in the last step, which means that
// an exception while reading the old list leaves it as it was.
void TVenda::setMesa(int pMesa) {
    // Made an array from the start, so that the first table of a sale can be appended without
    // reading anything.
    plat::Json mesas = plat::Json::array();
    // Only a string of length zero counts as "no list yet"; a text made of blanks still goes to
    // the parser and has to pass as JSON.
    if (!ven_js_mesas.empty()) {
        std::optional<plat::Json> lidas;
        try {
            // The two ways of failing arrive differently: JSON that is not a list comes as
            // EInvalidCast, and text that is not JSON comes as an empty optional. lidas is
            // declared outside the try so that the second case can be tested after it.
            lidas = UtilsJson::newJsonArray(ven_js_mesas);
        } catch (const plat::EInvalidCast&) {
            // Thrown again as the same type, so callers that catch EInvalidCast still do, but with
            // the field's name in the message. An object such as {"mesa":5} ends here; other
            // exception types pass through unchanged.
            throw plat::EInvalidCast("ven_js_mesas nao e uma lista JSON");
        }
        // This test has to come before the dereference below, because reading an empty optional is
        // undefined behaviour. A cut-off text such as "[5," ends here, with a different exception
        // type from the not-a-list case, so a caller can tell the two apart.
        if (!lidas) throw plat::EConvertError("ven_js_mesas nao e um JSON valido");
        // Replaces the empty array with the stored one, so the earlier tables keep their places.
        // Moving is fine because lidas is not read again.
        mesas = std::move(*lidas);
    }
    // The table goes in as a JSON number, 5 and not "5", so code that searches the list has to
    // compare numbers. The elements already present are kept without a check of their kind.
    mesas.push_back(pMesa);
    // The whole text is written anew from the parsed list, so the spacing of the earlier text is
    // not preserved. Only the object in memory changes here; the row gets the new list when the
    // sale is saved.
    ven_js_mesas = plat::WriteJson(mesas);
}

// Columns in declaration order: the generated statements list them so.
TMapaEntidade TVenda::Mapeamento() {
    using T = TVenda;
    // Properties with a FieldName belong to the PEDIDO row; from TotalPrecoBruto on they have a
    // name but no column, and their values last only as long as the object. The property name can
    // differ from the column: ven_vl_venda is valortotal, cli_ds_referencia is clie and
    // ven_fl_cancelada is situ. The key CODI is the column of ven_ds_referencia, so that property
    // must hold the sale's code before a generic update. Giving a working value a FieldName puts
    // it into the generated statements, so the table needs that column first.
    return TMapa<T>("TVenda", TableName("PEDIDO"), KeyField("CODI"))
        .Prop("ven_ds_referencia", &T::ven_ds_referencia, FieldName("codi"))
        .Prop("ven_vl_venda", &T::ven_vl_venda, FieldName("valortotal"))
        .Prop("ven_cd_km", &T::ven_cd_km, FieldName("km"))
        .Prop("ven_tm_venda", &T::ven_tm_venda, FieldName("hsmov"))
        .Prop("ven_dt_fiscal", &T::ven_dt_fiscal, FieldName("dtfiscal"))
        .Prop("ven_ds_ordem_abastecimento", &T::ven_ds_ordem_abastecimento, FieldName("ordemabastecimento"))
        .Prop("ven_fl_cancelada", &T::ven_fl_cancelada, FieldName("situ"))
        .Prop("ven_ds_placa", &T::ven_ds_placa, FieldName("placa"))
        .Prop("ven_ds_cupom", &T::ven_ds_cupom, FieldName("cupom"))
        .Prop("fun_ds_referencia", &T::fun_ds_referencia, FieldName("vendedor"))
        .Prop("ecf_cd_referencia", &T::ecf_cd_referencia, FieldName("idecf"))
        .Prop("cli_ds_referencia", &T::cli_ds_referencia, FieldName("clie"))
        .Prop("ven_ds_turno", &T::ven_ds_turno, FieldName("turno"))
        .Prop("ven_ds_pdv", &T::ven_ds_pdv, FieldName("pdv"))
        .Prop("ven_dt_movimento", &T::ven_dt_movimento, FieldName("dtem"))
        .Prop("ven_cd_desconto_fidelidade", &T::ven_cd_desconto_fidelidade, FieldName("ped_cd_desconto_fidelidade"))
        .Prop("ven_vl_desconto", &T::ven_vl_desconto, FieldName("desconto"))
        .Prop("ven_vl_desconto_fidelidade", &T::ven_vl_desconto_fidelidade, FieldName("desconto_fidelidade"))
        .Prop("ven_fl_tipo", &T::ven_fl_tipo, FieldName("integracaoweb"))
        .Prop("ven_fl_situ_fiscal", &T::ven_fl_situ_fiscal, FieldName("situfiscal"))
        .Prop("ven_ds_prazo", &T::ven_ds_prazo, FieldName("formapg"))
        .Prop("vmo_cd_motorista", &T::vmo_cd_motorista, FieldName("codigo_motorista"))
        .Prop("ven_vl_acrescimo", &T::ven_vl_acrescimo, FieldName("acrescimo"))
        .Prop("ven_ds_chave_acesso", &T::ven_ds_chave_acesso, FieldName("chave_acesso"))
        .Prop("ven_ds_modelo", &T::ven_ds_modelo, FieldName("ven_ds_modelo"))
        .Prop("ven_ds_cartao", &T::ven_ds_cartao, FieldName("ven_ds_cartao"))
        .Prop("ven_tx_observacao", &T::ven_tx_observacao, FieldName("ven_tx_observacao"))
        .Prop("ven_tx_motivo_cancelamento", &T::ven_tx_motivo_cancelamento, FieldName("ven_tx_motivo_cancelamento"))
        .Prop("ven_tx_inf_complementar", &T::ven_tx_inf_complementar, FieldName("ven_tx_inf_complementar"))
        .Prop("ven_ds_cnpj_cpf", &T::ven_ds_cnpj_cpf, FieldName("ven_ds_cnpj_cpf"))
        .Prop("ven_fl_integracao_marka", &T::ven_fl_integracao_marka, FieldName("ven_fl_integracao_marka"))
        .Prop("ven_ds_identificacao_fidelidade", &T::ven_ds_identificacao_fidelidade,
              FieldName("ven_ds_identificacao_fidelidade"))
        .Prop("ven_fl_pedido_finalizado", &T::ven_fl_pedido_finalizado, FieldName("ven_fl_pedido_finalizado"))
        .Prop("ven_fl_autorizado_biometria", &T::ven_fl_autorizado_biometria, FieldName("ven_fl_autorizado_biometria"))
        .Prop("ven_js_mesas", &T::ven_js_mesas, FieldName("ven_js_mesas"))
        .Prop("voa_cd_ordem_abastecimento", &T::voa_cd_ordem_abastecimento, FieldName("voa_cd_ordem_abastecimento"))
        .Prop("ven_ds_uuid_motorista", &T::ven_ds_uuid_motorista, FieldName("ven_ds_uuid_motorista"))
        .Prop("ven_ds_cpf_cnpj_abastece", &T::ven_ds_cpf_cnpj_abastece, FieldName("ven_ds_cpf_cnpj_abastece"))
        .Prop("lcm_ds_cupom", &T::lcm_ds_cupom, FieldName("lcm_ds_cupom"))
        .Prop("ven_ds_cupom_gaspass", &T::ven_ds_cupom_gaspass, FieldName("ven_ds_cupom_gaspass"))
        .Prop("ven_ds_chave_value4u", &T::ven_ds_chave_value4u, FieldName("ven_ds_chave_value4u"))
        .Prop("ven_ds_chave_integracao", &T::ven_ds_chave_integracao, FieldName("ven_ds_chave_integracao"))
        .Prop("ven_ds_chave_promoflex", &T::ven_ds_chave_promoflex, FieldName("ven_ds_chave_promoflex"))
        .Prop("ven_ds_chave_fidelimax", &T::ven_ds_chave_fidelimax, FieldName("ven_ds_chave_fidelimax"))
        .Prop("ven_ds_chave_weboil", &T::ven_ds_chave_weboil, FieldName("ven_ds_chave_weboil"))
        .Prop("ven_ds_chave_gasforus", &T::ven_ds_chave_gasforus, FieldName("ven_ds_chave_gasforus"))
        .Prop("ven_ds_chave_pontuax", &T::ven_ds_chave_pontuax, FieldName("ven_ds_chave_pontuax"))
        .Prop("ven_ds_cpf_kmv", &T::ven_ds_cpf_kmv, FieldName("ven_ds_cpf_kmv"))
        .Prop("ven_ds_voucher_digital", &T::ven_ds_voucher_digital, FieldName("ven_ds_voucher_digital"))
        .Prop("ven_ds_nsu_origem_kmv", &T::ven_ds_nsu_origem_kmv, FieldName("ven_ds_nsu_origem_kmv"))
        .Prop("ven_ds_nsu_kmv", &T::ven_ds_nsu_kmv, FieldName("ven_ds_nsu_kmv"))
        .Prop("ven_ds_statuscode_kmv", &T::ven_ds_statuscode_kmv, FieldName("ven_ds_statuscode_kmv"))
        .Prop("ven_ds_telefone_kmv", &T::ven_ds_telefone_kmv, FieldName("ven_ds_telefone_kmv"))
        .Prop("ven_ds_cliente_preco", &T::ven_ds_cliente_preco, FieldName("ven_ds_cliente_preco"))
        .Prop("ven_ds_id_bonus", &T::ven_ds_id_bonus, FieldName("ven_ds_id_bonus"))
        .Prop("ven_ds_uuid", &T::ven_ds_uuid, FieldName("ven_ds_uuid"))
        .Prop("ven_js_atendimento_jetoil", &T::ven_js_atendimento_jetoil, FieldName("ven_js_atendimento_jetoil"))
        .Prop("ven_js_validacao_voucher", &T::ven_js_validacao_voucher, FieldName("ven_js_validacao_voucher"))
        .Prop("ven_ds_codigo_voucher", &T::ven_ds_codigo_voucher, FieldName("ven_ds_codigo_voucher"))
        .Prop("ven_js_queima_voucher", &T::ven_js_queima_voucher, FieldName("ven_js_queima_voucher"))
        .Prop("ven_ds_mercafacil", &T::ven_ds_mercafacil, FieldName("ven_ds_mercafacil"))
        .Prop("ven_ds_motorista_abastece", &T::ven_ds_motorista_abastece, FieldName("ven_ds_motorista_abastece"))
        .Prop("ven_ds_mercafacil_id", &T::ven_ds_mercafacil_id, FieldName("ven_ds_mercafacil_id"))
        .Prop("ven_fl_integracao_mercafacil", &T::ven_fl_integracao_mercafacil,
              FieldName("ven_fl_integracao_mercafacil"))
        .Prop("ven_ds_voucher_novenovepop", &T::ven_ds_voucher_novenovepop, FieldName("ven_ds_voucher_novenovepop"))
        .Prop("ven_fl_integracao_novenove", &T::ven_fl_integracao_novenove, FieldName("ven_fl_integracao_novenove"))
        .Prop("ven_tx_url_qrcode", &T::ven_tx_url_qrcode, FieldName("ven_tx_url_qrcode"))
        .Prop("ven_ds_codigo_posto_aki", &T::ven_ds_codigo_posto_aki, FieldName("ven_ds_codigo_posto_aki"))
        .Prop("ven_ds_servidor_posto_aki", &T::ven_ds_servidor_posto_aki, FieldName("ven_ds_servidor_posto_aki"))
        .Prop("ven_ds_codigo_unico_pontoCash", &T::ven_ds_codigo_unico_pontoCash,
              FieldName("ven_ds_codigo_unico_pontoCash"))
        .Prop("ven_ds_voucher_cibus", &T::ven_ds_voucher_cibus, FieldName("ven_ds_voucher_cibus"))
        .Prop("ven_ds_geracao_voucher_novenovepop", &T::ven_ds_geracao_voucher_novenovepop,
              FieldName("ven_ds_geracao_voucher_novenovepop"))
        .Prop("ven_ds_fidelidade_voucher", &T::ven_ds_fidelidade_voucher, FieldName("ven_ds_fidelidade_voucher"))
        .Prop("ven_ds_fidelidade", &T::ven_ds_fidelidade, FieldName("ven_ds_fidelidade"))
        .Prop("ven_ds_transacao_premmia", &T::ven_ds_transacao_premmia, FieldName("ven_ds_transacao_premmia"))
        .Prop("ven_ds_codigo_unico_supertroco", &T::ven_ds_codigo_unico_supertroco,
              FieldName("ven_ds_codigo_unico_supertroco"))
        .Prop("ven_fl_nota_status", &T::ven_fl_nota_status, FieldName("ven_fl_nota_status"))
        .Prop("vmp_ds_id_transacao", &T::vmp_ds_id_transacao, FieldName("vmp_ds_id_transacao"))
        .Prop("vmp_ds_id_transacao_cancelada", &T::vmp_ds_id_transacao_cancelada,
              FieldName("vmp_ds_id_transacao_cancelada"))
        .Prop("ven_ds_transacao_poshcash", &T::ven_ds_transacao_poshcash, FieldName("ven_ds_transacao_poshcash"))
        .Prop("ven_cd_id_venda_charrua", &T::ven_cd_id_venda_charrua, FieldName("ven_cd_id_venda_charrua"))
        .Prop("ven_js_voucher_charrua", &T::ven_js_voucher_charrua, FieldName("ven_js_voucher_charrua"))
        .Prop("ven_js_pro_frotas", &T::ven_js_pro_frotas, FieldName("ven_js_pro_frotas"))
        .Prop("ven_cd_nota_saida", &T::ven_cd_nota_saida, ForeingKey(), FieldName("ven_cd_nota_saida"))
        .Prop("ven_cd_pdv_gerou_venda", &T::ven_cd_pdv_gerou_venda, FieldName("ven_cd_pdv_gerou_venda"))
        .Prop("ven_cd_sinaliza_acres_desc", &T::ven_cd_sinaliza_acres_desc, FieldName("ven_cd_sinaliza_acres_desc"))
        .Prop("ven_cd_registro", &T::ven_cd_registro, FieldName("ven_cd_registro"))
        .Prop("ven_cd_caixa_funcionario", &T::ven_cd_caixa_funcionario, FieldName("ven_cd_caixa_funcionario"))
        .Prop("ven_cd_caixa", &T::ven_cd_caixa, FieldName("ven_cd_caixa"))
        .Prop("ven_cd_prevenda", &T::ven_cd_prevenda, FieldName("ven_cd_prevenda"))
        .Prop("ven_cd_km_troca_oleo", &T::ven_cd_km_troca_oleo, FieldName("ven_cd_km_troca_oleo"))
        .Prop("ven_cd_simples_faturamento", &T::ven_cd_simples_faturamento, FieldName("ven_cd_simples_faturamento"))
        .Prop("ven_cd_pre_pago_pro_frotas", &T::ven_cd_pre_pago_pro_frotas, FieldName("ven_cd_pre_pago_pro_frotas"))
        .Prop("ven_cd_id_PontoCash", &T::ven_cd_id_PontoCash, FieldName("ven_cd_id_PontoCash"))
        .Prop("ven_cd_tipo_fidelidade", &T::ven_cd_tipo_fidelidade, FieldName("ven_cd_tipo_fidelidade"))
        .Prop("vna_cd_venda_atual", &T::vna_cd_venda_atual, FieldName("vna_cd_venda_atual"))
        .Prop("ven_cd_id_venda_gasfourus", &T::ven_cd_id_venda_gasfourus, FieldName("ven_cd_id_venda_gasfourus"))
        .Prop("ven_cd_delivery_venda", &T::ven_cd_delivery_venda, FieldName("ven_cd_delivery_venda"))
        .Prop("ven_bl_funcao_moskaripdv", &T::ven_bl_funcao_moskaripdv, FieldName("ven_bl_funcao_moskaripdv"))
        .Prop("ven_bl_sinapseapis", &T::ven_bl_sinapseapis, FieldName("ven_bl_sinapseapis"))
        .Prop("ven_bl_gerar_cashback", &T::ven_bl_gerar_cashback, FieldName("ven_bl_gerar_cashback"))
        .Prop("ven_bl_enviado_pontocash", &T::ven_bl_enviado_pontocash, FieldName("ven_bl_enviado_pontocash"))
        .Prop("ven_bl_enviado_cancelado_pontocash", &T::ven_bl_enviado_cancelado_pontocash,
              FieldName("ven_bl_enviado_cancelado_pontocash"))
        .Prop("ven_bl_acumulo_cashback_cibus", &T::ven_bl_acumulo_cashback_cibus,
              FieldName("ven_bl_acumulo_cashback_cibus"))
        .Prop("ven_bl_resgate_cashback_cibus", &T::ven_bl_resgate_cashback_cibus,
              FieldName("ven_bl_resgate_cashback_cibus"))
        .Prop("ven_bl_acumulo_enviado_cibus", &T::ven_bl_acumulo_enviado_cibus,
              FieldName("ven_bl_acumulo_enviado_cibus"))
        .Prop("ven_bl_enviado_cancelamento_cibus", &T::ven_bl_enviado_cancelamento_cibus,
              FieldName("ven_bl_enviado_cancelamento_cibus"))
        .Prop("venda_resgate_pontos", &T::venda_resgate_pontos, FieldName("venda_resgate_pontos"))
        .Prop("ven_vl_horimetro", &T::ven_vl_horimetro, FieldName("ven_vl_horimetro"))
        .Prop("ven_vl_couvert", &T::ven_vl_couvert, FieldName("ven_vl_couvert"))
        .Prop("ven_vl_cashback", &T::ven_vl_cashback, FieldName("ven_vl_cashback"))
        .Prop("ven_vl_iss", &T::ven_vl_iss, FieldName("ven_vl_iss"))
        .Prop("ven_vl_acrescimo_supertroco", &T::ven_vl_acrescimo_supertroco, FieldName("ven_vl_acrescimo_supertroco"))
        .Prop("ven_vl_pontos_premmia", &T::ven_vl_pontos_premmia, FieldName("ven_vl_pontos_premmia"))
        .Prop("ven_ts_venda", &T::ven_ts_venda, FieldName("ven_ts_venda"))
        .Prop("ven_ts_cancelamento", &T::ven_ts_cancelamento, FieldName("ven_ts_cancelamento"))
        .Prop("ven_dt_troca_oleo", &T::ven_dt_troca_oleo, FieldName("ven_dt_troca_oleo"))
        .Prop("TotalPrecoBruto", &T::TotalPrecoBruto)
        .Prop("TotalPrecoVenda", &T::TotalPrecoVenda)
        .Prop("TotalPrecoFinal", &T::TotalPrecoFinal)
        .Prop("DescontoDigitado", &T::DescontoDigitado)
        .Prop("AcrescimoDigitado", &T::AcrescimoDigitado)
        .Prop("DescontoFidelidade", &T::DescontoFidelidade)
        .Prop("Troco", &T::Troco)
        .Prop("TrocoLancado", &T::TrocoLancado)
        .Prop("TotalPago", &T::TotalPago)
        .Prop("TotalDescontoMaximo", &T::TotalDescontoMaximo)
        .Prop("ValorDescontoTEF", &T::ValorDescontoTEF)
        .Prop("ValorDescontoCupom", &T::ValorDescontoCupom)
        .Prop("ValorDescontoCashback", &T::ValorDescontoCashback)
        .Prop("ValorTrocoVale", &T::ValorTrocoVale)
        .Prop("ValorTrocoCheque", &T::ValorTrocoCheque)
        .Prop("AcrescimoSistema", &T::AcrescimoSistema)
        .Prop("ven_vl_desconto_resgate_cashback", &T::ven_vl_desconto_resgate_cashback)
        .Prop("ven_cd_origem_placa", &T::ven_cd_origem_placa)
        .Prop("ven_cd_campanha_kmv", &T::ven_cd_campanha_kmv)
        .Prop("ven_cd_funcionario", &T::ven_cd_funcionario)
        .Prop("ven_cd_ecf", &T::ven_cd_ecf)
        .Prop("ven_cd_cliente", &T::ven_cd_cliente)
        .Prop("ccc_cd_centro_custo", &T::ccc_cd_centro_custo)
        .Prop("Sequencia", &T::Sequencia)
        .Prop("TipoDeTransferenciaPermitida", &T::TipoDeTransferenciaPermitida)
        .Prop("nem_cd_nota_empenho", &T::nem_cd_nota_empenho)
        .Prop("ven_cd_integracao", &T::ven_cd_integracao)
        .Prop("ven_cd_avaliacao", &T::ven_cd_avaliacao)
        .Prop("ven_charrua_cd_tentativa", &T::ven_charrua_cd_tentativa)
        .Prop("sys_cd_produto_tabela", &T::sys_cd_produto_tabela)
        .Prop("ven_cd_venda", &T::ven_cd_venda)
        .Prop("ven_bl_identificacao_fidelidade_lancado", &T::ven_bl_identificacao_fidelidade_lancado)
        .Prop("ven_bl_kmv_lancado", &T::ven_bl_kmv_lancado)
        .Prop("ven_bl_pontuaX", &T::ven_bl_pontuaX)
        .Prop("ven_bl_recusa_telefone_kmv", &T::ven_bl_recusa_telefone_kmv)
        .Prop("TipoDeCartaoObrigatorio", &T::TipoDeCartaoObrigatorio)
        .Prop("VendaComPromocao", &T::VendaComPromocao)
        .Prop("VendaVirtual", &T::VendaVirtual)
        .Prop("ResgateCashBack", &T::ResgateCashBack)
        .Prop("BloqueioPrecoEspecialIntegracao", &T::BloqueioPrecoEspecialIntegracao)
        .Prop("ClienteSuspensoAutorizado", &T::ClienteSuspensoAutorizado)
        .Prop("RegistrouTefNaVenda", &T::RegistrouTefNaVenda)
        .Prop("VendaAutomatica", &T::VendaAutomatica)
        .Prop("Restaurante", &T::Restaurante)
        .Prop("ven_bl_promocao_vorantel_abastece", &T::ven_bl_promocao_vorantel_abastece)
        .Prop("ven_bl_premmia_processado", &T::ven_bl_premmia_processado)
        .Prop("PossuiOrdemWebFrota", &T::PossuiOrdemWebFrota)
        .Prop("BloqueiaTransferencia", &T::BloqueiaTransferencia)
        .Prop("BloqueiaCarteiraDigital", &T::BloqueiaCarteiraDigital)
        .Prop("UtilizaTabelaPrecoFidelidade", &T::UtilizaTabelaPrecoFidelidade)
        .Prop("IntegracoesFinalizacaoProcessada", &T::IntegracoesFinalizacaoProcessada)
        .Prop("permitePagamentoTef", &T::permitePagamentoTef)
        .Prop("ven_ds_chave_value4u_autenticacao", &T::ven_ds_chave_value4u_autenticacao)
        .Prop("ven_ds_cpf_funcionario", &T::ven_ds_cpf_funcionario)
        .Prop("ven_ds_nota_base64", &T::ven_ds_nota_base64)
        .Prop("ven_ds_chave_pontuacao_meuposto", &T::ven_ds_chave_pontuacao_meuposto)
        .Prop("ven_ds_voucher_jet_oil", &T::ven_ds_voucher_jet_oil)
        .Prop("ven_js_venda_abasteceai", &T::ven_js_venda_abasteceai)
        .Prop("ven_ds_envio_orquestrador", &T::ven_ds_envio_orquestrador)
        .Prop("ven_ds_codigo_apetrus", &T::ven_ds_codigo_apetrus)
        .Prop("PrazoInicialDaVenda", &T::PrazoInicialDaVenda)
        .Prop("TipoPagamentoForma", &T::TipoPagamentoForma)
        .Prop("TipoPagamento", &T::TipoPagamento)
        .Prop("TipoDeCartaoPagamento", &T::TipoDeCartaoPagamento)
        .Prop("TipoDeCartaoPagamentoCabecalho", &T::TipoDeCartaoPagamentoCabecalho)
        .Prop("TipoDeCartaoAbastecimento", &T::TipoDeCartaoAbastecimento)
        .Prop("TipoDeCartaoPermitido", &T::TipoDeCartaoPermitido)
        .Prop("TipoDeChequePermitido", &T::TipoDeChequePermitido)
        .Prop("ClienteLiberado", &T::ClienteLiberado)
        .Prop("ListaChequeTroco", &T::ListaChequeTroco)
        .Prop("VoucherIntegracaoUtilizado", &T::VoucherIntegracaoUtilizado)
        .Prop("PossuiPrecoEspecialEmDiversos", &T::PossuiPrecoEspecialEmDiversos)
        .Prop("OperadorVendaAtual", &T::OperadorVendaAtual, &T::SetOperadorVendaAtual)
        .Prop("NomeMotorista", &T::NomeMotorista)
        .Prop("NomeVeiculo", &T::NomeVeiculo)
        .Prop("lista_prazos", &T::lista_prazos)
        .Prop("lista_codigo_prazos", &T::lista_codigo_prazos)
        .Prop("printer_lines", &T::printer_lines)
        .Prop("pacoteVorantelAbastece", &T::pacoteVorantelAbastece)
        .Prop("ven_ds_vorantelpromo_uuid", &T::ven_ds_vorantelpromo_uuid)
        .Prop("ChaveAtualizacaoKit", &T::ChaveAtualizacaoKit)
        .Prop("ven_ds_cod_administracao", &T::ven_ds_cod_administracao)
        .Prop("ven_ds_autorizacao", &T::ven_ds_autorizacao)
        .Prop("ven_charrua_id_emrpesa", &T::ven_charrua_id_emrpesa)
        .Prop("documentoFidelidade", &T::documentoFidelidade);
}
