/*
 * Carries one sale through the point of sale: TVendaDao fills it from PEDIDO, screens and
 * integrations change it, and the generated statements write back the first two groups of members.
 * The last group lives as long as the object and is lost with it. The derived amounts, from
 * AcrescimoFinal to TotalLiquido, are functions of plain members rather than stored results, so
 * the typed amounts, the loyalty discount and TotalPrecoVenda have to be filled before they are
 * asked for. The operator is the one value behind a setter, because changing it leaves a log
 * entry.
 */
#pragma once
// The sale of the station's point of sale: one row of PEDIDO (header values
// and what each outside integration leaves on the sale) plus the working
// values the point of sale keeps while a sale is built, which are never
// stored. The key column codi is written from ven_ds_referencia; no key is
// generated on insert.
#include <string>

#include "framework/ucEntity.h"

// Passing TVenda to its own base lets TEntidade name the concrete type at compile time. A class
// derived from TVenda would still be seen there as TVenda.
class TVenda : public TEntidade<TVenda> {
public:
    // ---- Columns of pedido under another name
    std::string ven_ds_referencia;
    // Numbers and flags carry initializers because C++ leaves plain ones undefined in a new
    // object; give any added member one too. A 0 therefore does not tell a value never filled from
    // a real zero.
    double ven_vl_venda = 0;
    // Held with decimals, while the km look-ups of TVendaDao return truncated whole numbers: a
    // stored 1234.7 comes back from them as 1234, so compare whole kilometres.
    double ven_cd_km = 0;
    TTime ven_tm_venda;
    TDate ven_dt_fiscal;
    std::string ven_ds_ordem_abastecimento;
    std::string ven_fl_cancelada;
    std::string ven_ds_placa;
    std::string ven_ds_cupom;
    std::string fun_ds_referencia;
    int ecf_cd_referencia = 0;
    std::string cli_ds_referencia;
    std::string ven_ds_turno;
    std::string ven_ds_pdv;
    TDate ven_dt_movimento;
    int ven_cd_desconto_fidelidade = 0;
    // Stored on the row but absent from the derived amounts: changing it does not move
    // TotalLiquido, which works from DescontoDigitado.
    double ven_vl_desconto = 0;
    // Subtracted in AcrescimoDescontoAplicado, and so part of TotalLiquido. The similarly named
    // working value DescontoFidelidade enters neither.
    double ven_vl_desconto_fidelidade = 0;
    std::string ven_fl_tipo;
    std::string ven_fl_situ_fiscal;
    std::string ven_ds_prazo;
    int vmo_cd_motorista = 0;
    double ven_vl_acrescimo = 0;
    std::string ven_ds_chave_acesso;

    // ---- Columns of pedido under their own name
    std::string ven_ds_modelo;
    std::string ven_ds_cartao;
    std::string ven_tx_observacao;
    std::string ven_tx_motivo_cancelamento;
    std::string ven_tx_inf_complementar;
    std::string ven_ds_cnpj_cpf;
    std::string ven_fl_integracao_marka;
    std::string ven_ds_identificacao_fidelidade;
    std::string ven_fl_pedido_finalizado;
    std::string ven_fl_autorizado_biometria;
    // Best extended through setMesa: other text assigned here directly makes the next setMesa
    // throw.
    std::string ven_js_mesas;
    std::string voa_cd_ordem_abastecimento;
    std::string ven_ds_uuid_motorista;
    std::string ven_ds_cpf_cnpj_abastece;
    std::string lcm_ds_cupom;
    std::string ven_ds_cupom_gaspass;
    std::string ven_ds_chave_value4u;
    std::string ven_ds_chave_integracao;
    std::string ven_ds_chave_promoflex;
    std::string ven_ds_chave_fidelimax;
    std::string ven_ds_chave_weboil;
    std::string ven_ds_chave_gasforus;
    std::string ven_ds_chave_pontuax;
    std::string ven_ds_cpf_kmv;
    std::string ven_ds_voucher_digital;
    std::string ven_ds_nsu_origem_kmv;
    std::string ven_ds_nsu_kmv;
    std::string ven_ds_statuscode_kmv;
    std::string ven_ds_telefone_kmv;
    std::string ven_ds_cliente_preco;
    std::string ven_ds_id_bonus;
    std::string ven_ds_uuid;
    std::string ven_js_atendimento_jetoil;
    std::string ven_js_validacao_voucher;
    std::string ven_ds_codigo_voucher;
    std::string ven_js_queima_voucher;
    std::string ven_ds_mercafacil;
    std::string ven_ds_motorista_abastece;
    std::string ven_ds_mercafacil_id;
    std::string ven_fl_integracao_mercafacil;
    std::string ven_ds_voucher_novenovepop;
    std::string ven_fl_integracao_novenove;
    std::string ven_tx_url_qrcode;
    std::string ven_ds_codigo_posto_aki;
    std::string ven_ds_servidor_posto_aki;
    std::string ven_ds_codigo_unico_pontoCash;
    std::string ven_ds_voucher_cibus;
    std::string ven_ds_geracao_voucher_novenovepop;
    std::string ven_ds_fidelidade_voucher;
    std::string ven_ds_fidelidade;
    std::string ven_ds_transacao_premmia;
    std::string ven_ds_codigo_unico_supertroco;
    std::string ven_fl_nota_status;
    std::string vmp_ds_id_transacao;
    std::string vmp_ds_id_transacao_cancelada;
    std::string ven_ds_transacao_poshcash;
    // Text, although neighbouring cd members are integers, so leading zeros survive: "007" stays
    // "007".
    std::string ven_cd_id_venda_charrua;
    std::string ven_js_voucher_charrua;
    std::string ven_js_pro_frotas;
    int ven_cd_nota_saida = 0;
    int ven_cd_pdv_gerou_venda = 0;
    int ven_cd_sinaliza_acres_desc = 0;
    int ven_cd_registro = 0;
    int ven_cd_caixa_funcionario = 0;
    int ven_cd_caixa = 0;
    int ven_cd_prevenda = 0;
    int ven_cd_km_troca_oleo = 0;
    int ven_cd_simples_faturamento = 0;
    int ven_cd_pre_pago_pro_frotas = 0;
    int ven_cd_id_PontoCash = 0;
    int ven_cd_tipo_fidelidade = 0;
    int vna_cd_venda_atual = 0;
    int ven_cd_id_venda_gasfourus = 0;
    // The number readPedidoDelivery searches by.
    int ven_cd_delivery_venda = 0;
    bool ven_bl_funcao_moskaripdv = false;
    bool ven_bl_sinapseapis = false;
    bool ven_bl_gerar_cashback = false;
    bool ven_bl_enviado_pontocash = false;
    bool ven_bl_enviado_cancelado_pontocash = false;
    bool ven_bl_acumulo_cashback_cibus = false;
    bool ven_bl_resgate_cashback_cibus = false;
    bool ven_bl_acumulo_enviado_cibus = false;
    bool ven_bl_enviado_cancelamento_cibus = false;
    bool venda_resgate_pontos = false;
    double ven_vl_horimetro = 0;
    double ven_vl_couvert = 0;
    double ven_vl_cashback = 0;
    double ven_vl_iss = 0;
    double ven_vl_acrescimo_supertroco = 0;
    double ven_vl_pontos_premmia = 0;
    // Date and time together, which the look-ups depend on: the km queries use it to find the sale
    // before another one, and the SAT query to leave out sales younger than 30 minutes. The
    // separate ven_tm_venda does not serve there.
    TDateTime ven_ts_venda;
    TDateTime ven_ts_cancelamento;
    TDate ven_dt_troca_oleo;

    // ---- Working values, never read or written by the generated statements
    double TotalPrecoBruto = 0;
    // The base of TotalLiquido. TotalPrecoBruto and TotalPrecoFinal are separate values that do
    // not follow when this one changes.
    double TotalPrecoVenda = 0;
    double TotalPrecoFinal = 0;
    // Entered as a positive amount, since the formulas subtract it; a negative value would raise
    // the total.
    double DescontoDigitado = 0;
    double AcrescimoDigitado = 0;
    double DescontoFidelidade = 0;
    double Troco = 0;
    double TrocoLancado = 0;
    double TotalPago = 0;
    double TotalDescontoMaximo = 0;
    // The TEF discount lowers TotalLiquido. The coupon and cashback discounts below are not terms
    // of that formula.
    double ValorDescontoTEF = 0;
    double ValorDescontoCupom = 0;
    double ValorDescontoCashback = 0;
    double ValorTrocoVale = 0;
    double ValorTrocoCheque = 0;
    // Counted in AcrescimoFinal but not in AcrescimoDescontoAplicado: going from 0 to 2 raises the
    // former by 2 and leaves TotalLiquido as it was.
    double AcrescimoSistema = 0;
    double ven_vl_desconto_resgate_cashback = 0;
    int ven_cd_origem_placa = 0;
    int ven_cd_campanha_kmv = 0;
    int ven_cd_funcionario = 0;
    int ven_cd_ecf = 0;
    int ven_cd_cliente = 0;
    int ccc_cd_centro_custo = 0;
    int Sequencia = 0;
    int TipoDeTransferenciaPermitida = 0;
    int nem_cd_nota_empenho = 0;
    int ven_cd_integracao = 0;
    int ven_cd_avaliacao = 0;
    int ven_charrua_cd_tentativa = 0;
    int sys_cd_produto_tabela = 0;
    // The table has a column of this name, which readVenCdVenda filters on, but setting this
    // member does not change the row.
    int ven_cd_venda = 0;
    bool ven_bl_identificacao_fidelidade_lancado = false;
    bool ven_bl_kmv_lancado = false;
    bool ven_bl_pontuaX = false;
    bool ven_bl_recusa_telefone_kmv = false;
    bool TipoDeCartaoObrigatorio = false;
    bool VendaComPromocao = false;
    bool VendaVirtual = false;
    bool ResgateCashBack = false;
    bool BloqueioPrecoEspecialIntegracao = false;
    bool ClienteSuspensoAutorizado = false;
    bool RegistrouTefNaVenda = false;
    bool VendaAutomatica = false;
    bool Restaurante = false;
    bool ven_bl_promocao_vorantel_abastece = false;
    bool ven_bl_premmia_processado = false;
    bool PossuiOrdemWebFrota = false;
    bool BloqueiaTransferencia = false;
    bool BloqueiaCarteiraDigital = false;
    bool UtilizaTabelaPrecoFidelidade = false;
    bool IntegracoesFinalizacaoProcessada = false;
    bool permitePagamentoTef = false;
    std::string ven_ds_chave_value4u_autenticacao;
    std::string ven_ds_cpf_funcionario;
    std::string ven_ds_nota_base64;
    std::string ven_ds_chave_pontuacao_meuposto;
    std::string ven_ds_voucher_jet_oil;
    std::string ven_js_venda_abasteceai;
    std::string ven_ds_envio_orquestrador;
    std::string ven_ds_codigo_apetrus;
    std::string PrazoInicialDaVenda;
    std::string TipoPagamentoForma;
    std::string TipoPagamento;
    std::string TipoDeCartaoPagamento;
    std::string TipoDeCartaoPagamentoCabecalho;
    std::string TipoDeCartaoAbastecimento;
    std::string TipoDeCartaoPermitido;
    std::string TipoDeChequePermitido;
    std::string ClienteLiberado;
    std::string ListaChequeTroco;
    std::string VoucherIntegracaoUtilizado;
    // Text despite a name that reads like a flag, so test its content; it starts empty.
    std::string PossuiPrecoEspecialEmDiversos;
    std::string NomeMotorista;
    std::string NomeVeiculo;
    std::string lista_prazos;
    std::string lista_codigo_prazos;
    std::string printer_lines;
    std::string pacoteVorantelAbastece;
    std::string ven_ds_vorantelpromo_uuid;
    std::string ChaveAtualizacaoKit;
    std::string ven_ds_cod_administracao;
    std::string ven_ds_autorizacao;
    std::string ven_charrua_id_emrpesa;
    std::string documentoFidelidade;

    // Logs the operator taking over the sale.
    const std::string& OperadorVendaAtual() const { return FOperadorVendaAtual; }
    // The only public way to change the operator, so a change from outside the class cannot miss
    // the log.
    void SetOperadorVendaAtual(const std::string& pValor);

    // These two are not the halves of AcrescimoDescontoAplicado. With a typed surcharge of 5, a
    // system surcharge of 2, a typed discount of 10, a loyalty discount of 3 and a TEF discount of
    // 2, they give 7 and 10, while AcrescimoDescontoAplicado gives 5 - 10 - 3 - 2 = -10.
    double AcrescimoFinal() const;  // AcrescimoDigitado + AcrescimoSistema
    double DescontoFinal() const;   // DescontoDigitado
    // AcrescimoDigitado - DescontoDigitado - ven_vl_desconto_fidelidade - ValorDescontoTEF
    double AcrescimoDescontoAplicado() const;
    // The adjustment carries its own sign, so it is added: with TotalPrecoVenda 100 and an
    // adjustment of -10 the sale comes to 90. Nothing here stops the result at zero.
    double TotalLiquido() const;  // AcrescimoDescontoAplicado + TotalPrecoVenda
    // ven_ds_cliente_preco (untrimmed) unless it is only blanks, else cli_ds_referencia.
    std::string getClientePreco() const;
    // Appends the table number to the JSON array in ven_js_mesas ("[12]",
    // "[12,15]"); a text that is not a JSON array throws and stays as it was.
    void setMesa(int pMesa);

    // Static, so the mapping is available without a sale. A new stored member needs its entry
    // here, with the column name where the two differ; a working value must stay out of it.
    static TMapaEntidade Mapeamento();

private:
    // OperadorVendaAtual hands out a reference to this string: it shows later changes and ends
    // with the sale, so copy it to keep the earlier operator.
    std::string FOperadorVendaAtual;
};
