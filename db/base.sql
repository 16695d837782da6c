-- Test station database: base schema.
--
-- The tables that the station's other programs (point of sale, back office,
-- pump automation) own and that none of our statement lists creates. They are
-- cut down to the columns this system reads or writes, with the columns the
-- lists would have added already in place, so a fresh database looks like a
-- station that those programs have prepared.
--
-- Column types and the row mapper
-- -------------------------------
-- The generic data-access object loads a property from a result column only
-- for these PostgreSQL types: int4 (integer), bool, numeric, float4/float8,
-- date, time, timestamp, timestamptz, varchar and text. Every other type
-- (int2, int8, money, bytea, char(n)/bpchar, uuid, ...) is skipped: the
-- property keeps its initial value. Queries read by column name (AsString,
-- AsInteger) are not affected. Hence, where the legacy type was not known:
--
--   * Whole numbers are integer (serial is int4 too), never smallint or
--     bigint, so they load into Integer properties.
--   * Money-like and measured values are numeric, never money or double:
--     numeric loads as a floating-point value, renders without trailing
--     zeros ("50.50" reads as "50,5"), and trunc(x, 2) is defined for it
--     (the pending-fuelings query truncates litros). The Currency properties
--     (empresa.pfi_vl_por_litro_rod, produtos.tid_vl_aliquota) are numeric
--     for the same reason; a money column would never load.
--   * Texts, including one-letter "S"/"N" flags and two-letter state codes,
--     are varchar, never char(n): a char(n) column does not load into a
--     string property. Long texts (_tx_, _js_ columns) are text.
--   * Date-time properties are timestamp (without time zone), times of day
--     (_tm_ columns, pedido.hsmov, abastecimentos.hora) are time, dates are
--     date. A fueling's abt_ts_abastecimento is a local timestamp compared
--     with current_timestamp: the session that writes it and the one that
--     lists pending fuelings must use the same TimeZone setting.
--   * The only char(n) columns are bombas.bic_ds_sensor_idf (char(2)) and
--     configpista.integracaoweb (char(1)), kept as the other programs define
--     them; no entity maps them. The pending-fuelings query reads the sensor
--     identifier by name through coalesce.
--   * Nozzle code (bombas.codbom, abastecimentos.bomba) is integer; product
--     reference (codpro) and ANP fuel code (codigo_anp) are varchar.
--
--
-- The company table (empresa): the types above applied column by column.
-- Every column the company entity maps is here, so its read (which names
-- them all) runs:
--   * Integer properties on integer columns (idq, cod_cidade, the _cd_
--     columns): they load; a null loads as 0.
--   * String properties on varchar, the S/N flags (supersimples, act_fl_ativo,
--     usa_conexao_moskari_web, the _fl_ columns) on varchar(1), the JSON and
--     certificate texts (scn_js_promocoes, ipp_js_component, unn_tx_*) on
--     text: they load trimmed; a null loads as an empty text, which the
--     setter of act_fl_ativo turns into AcordoTefAtivo true.
--   * Boolean properties on boolean: a null loads as false.
--   * Date-time properties on timestamp, scn_tm_hora_envio on time: both load
--     into the date-time property (a time as the time of day of day 0).
--   * The one Currency property, pfi_vl_por_litro_rod, on numeric(15,4):
--     loads as a float; a money column would be skipped by the mapper.
--   * Columns that no statement list adds (unn_ds_versao_ibpt,
--     unn_bl_integra_por_pdv, ...) are here as well: this file stands for
--     the station programs that own them.
--
-- Fuelings carry abt_cd_reg_automacao (integer), the automation's record
-- number, which the payment-with-voucher query matches against a loyalty
-- transaction (club_petro_transacao, prepared layer).
--
-- No foreign keys join fuelings to nozzles or products: the automation writes
-- fuelings whether or not the nozzle or product is registered, and the
-- pending query's inner joins drop such rows.
--
-- Payment-term instalments (subprazo): sequen, fator and
-- prp_cd_venc_estendido_dia are integer (Integer properties); codpra,
-- vendasde, vendasate and vence are varchar (String properties). The key is
-- (codpra, sequen): a term's instalments share codpra, and its entity
-- declares both key columns, so an update or delete names one instalment.

-- Company: exactly one row. No key, as the company entity has none.
CREATE TABLE empresa (
    idq                                    integer,
    cnpj                                   varchar(18),
    inscricao_estadual                     varchar(20),
    inscricao_municipal                    varchar(20),
    razao_social                           varchar(100),
    nome                                   varchar(100),
    usa_conexao_moskari_web                varchar(1),
    versao_moskaripdv                      varchar(20),
    endereco                               varchar(100),
    bairro                                 varchar(60),
    cidade                                 varchar(60),
    estado                                 varchar(2),
    cep                                    varchar(10),
    proprietario                           varchar(60),
    cod_cidade                             integer,
    numero                                 varchar(10),
    unn_ds_nfe_certificado                 varchar(250),
    unn_ds_nfe_pin                         varchar(50),
    unn_ds_versao_ibpt                     varchar(20),
    fone                                   varchar(20),
    rep_ds_nome                            varchar(100),
    rep_ds_telefone                        varchar(20),
    unn_ds_mfe_estabelecimento             varchar(50),
    unn_ds_hash_csrt                       varchar(100),
    unn_fl_placa_sem_mascara               varchar(1),
    supersimples                           varchar(1),
    rep_ds_contato_suporte                 varchar(100),
    unn_fl_data_base_bom_para              varchar(1),
    tlo_ds_usuario                         varchar(100),
    tlo_ds_senha                           varchar(100),
    tlo_fl_preco_ticketlog                 varchar(1),
    unn_ds_tef_cnpj                        varchar(18),
    unn_ds_pagpix_cnpj                     varchar(18),
    scn_js_promocoes                       text,
    act_fl_ativo                           varchar(1),
    sel_ds_ibm                             varchar(50),
    rep_ds_link_suporte                    varchar(250),
    ipp_js_component                       text,
    unn_ds_token_club_petro                varchar(500),
    unn_ds_client_id_club_petro            varchar(250),
    unn_ds_client_secret_club_petro        varchar(250),
    unn_ds_premmia                         varchar(250),
    unn_ds_zandoro_token                   varchar(500),
    unn_fl_ativo                           varchar(1),
    gfu_ds_idaplicativo                    varchar(100),
    gfu_ds_identificador                   varchar(100),
    unn_ds_cibus_token                     varchar(500),
    unn_tx_certificado                     text,
    mpr_ds_url                             varchar(250),
    mpr_ds_company_id                      varchar(100),
    cha_ds_email                           varchar(100),
    cha_ds_senha                           varchar(100),
    brc_ds_zbrm                            varchar(100),
    unn_tx_certificado_instalado           text,
    unn_ds_celular                         varchar(20),
    itk_ds_token_rti_gotas                 varchar(500),
    unn_fl_premiacao_cliente               varchar(1),
    unn_ds_token_premmia                   varchar(2000),
    red_cd_servidor_perfil                 integer,
    plano_conta_despesa_uso_consumo        integer,
    unn_cd_prefixo_vale                    integer,
    unn_cd_csrt                            integer,
    unn_cd_tabela_preco_cortesia           integer,
    scn_cd_id_empresa                      integer,
    scn_cd_id_filial                       integer,
    unn_cd_prazo_dinheiro_premmia          integer,
    pfi_cd_tipo_contato_filial             integer,
    pfi_cd_crt                             integer,
    pfi_cd_prazo_rod                       integer,
    pfi_cd_cliente_rod                     integer,
    unn_bl_desc_icms_base_piscofins        boolean,
    unn_bl_cod_externo_nfce_sat            boolean,
    unn_bl_cod_externo_nfe                 boolean,
    unn_bl_primeiro_vencimento             boolean,
    unn_bl_integra_por_pdv                 boolean,
    unn_bl_enviar_venda_premmia            boolean,
    unn_bl_enviar_abastecimento_club_petro boolean,
    pcx_bl_abastecimento_mesa              boolean,
    zap_bl_envia_resgate_brinde            boolean,
    pcx_bl_bloq_bico_qtd_aberto            boolean,
    pcx_bl_pontua_resgate                  boolean,
    scn_ts_ultimo_envio                    timestamp,
    scn_tm_hora_envio                      time,
    unn_ts_bloqueio_consumo_indevido       timestamp,
    unn_ts_token_premmia                   timestamp,
    pfi_vl_por_litro_rod                   numeric(15,4),
    -- Not mapped by the company entity.
    unn_cd_codigo_sem_parar                integer,   -- Sem Parar establishment code
    idscriptservicos                       integer,   -- entries of the services list applied
    idscriptpdv                            integer,   -- entries of the PDV list applied
    unn_cd_pre_venda_dias_aberta           integer,   -- pre-sale expiry in days, 0 = off
    unn_fl_preco_pro_frotas                varchar(1) -- price the fleet partner gets: 'A' valvenda, 'B' table, 'C' price C
);

-- Fuel products (and shop items). Every column the product entity maps.
CREATE TABLE produtos (
    idq                              serial PRIMARY KEY,
    codpro                           varchar(20) NOT NULL UNIQUE,
    nompro                           varchar(120),
    descricao_resumida               varchar(60),
    codgru                           varchar(10),
    uni                              varchar(6),
    cstsai                           varchar(3),
    qtdeat                           numeric(15,4),
    pericmse                         numeric(15,4),
    percof                           numeric(15,4),
    perpis                           numeric(15,4),
    valvenda                         numeric(15,4),
    custo                            numeric(15,4),
    codlmc                           varchar(10),
    preco_compra                     numeric(15,4),
    unicompra                        varchar(6),
    vendeestoquenegativo             varchar(1),
    possui_estoque                   varchar(1),
    ncm                              varchar(10),
    ativo                            varchar(1),
    pro_participapremiacao           varchar(1),
    cst_pis_sai                      varchar(3),
    cst_cofins_sai                   varchar(3),
    cst_pis_ent                      varchar(3),
    cst_cofins_ent                   varchar(3),
    codigo_natureza_receita          varchar(10),
    balanca                          varchar(1),
    vendefracionado                  varchar(1),
    possui_lmc                       varchar(1),
    tpprod                           varchar(20),  -- 'PRODUTO', 'KIT', 'COMBUSTIVEL', ... (old rows: one letter)
    desconto                         varchar(1),
    perdesconto                      numeric(15,4),
    tpcombustivel                    varchar(1),
    codccu                           varchar(10),
    percom                           numeric(15,4),
    cest                             varchar(10),
    codigo_anp                       varchar(20),
    imagemtouch                      integer,
    posicaotouch                     integer,
    csosn                            varchar(4),
    preco_minimo                     numeric(15,4),
    codbar                           varchar(20),
    periss                           numeric(15,4),
    pro_ds_referencia                varchar(50),
    pro_fl_usa_codigo_barras         varchar(1),
    pro_ds_md5                       varchar(50),
    pro_fl_gera_pedido               varchar(1),
    pro_ds_cfop_saida                varchar(5),
    pun_fl_tabela_preco              varchar(1),
    pro_ds_cod_abrasf                varchar(20),
    pro_ds_cod_benef                 varchar(20),
    pro_fl_destaca_insumos           varchar(1),
    pun_ds_fabricante                varchar(60),
    pro_ds_identificador_tmpay       varchar(50),
    ipp_ds_codigo                    varchar(50),
    ipp_fl_estoque                   varchar(1),
    ipp_ds_descricao_pro_frotas      varchar(100),
    pro_fl_depto_selcon              varchar(1),
    sel_ds_cod_mix                   varchar(50),
    sel_ds_ean_pac                   varchar(50),
    sel_ds_cod_produto               varchar(50),
    sel_ds_cod_barra_principal       varchar(50),
    pro_fl_envia_gtin                varchar(1),
    pun_fl_bc_preco_venda            varchar(1),
    pro_ds_codigo_premmia            varchar(50),
    codigo_premmia                   varchar(50),
    pro_ds_codigo_externo            varchar(50),
    pro_js_produto_origem            text,
    ipp_ds_cod_grupo                 varchar(50),
    brp_ds_posicao_livre             varchar(50),
    brp_ds_ean_br                    varchar(50),
    pun_ds_unidade_tributavel        varchar(6),
    pun_ds_unidade_medida_etiqueta   varchar(6),
    aud_ds_uf                        varchar(2),
    aud_ds_ncm                       varchar(10),
    aud_ds_descricao_anp             varchar(100),
    pro_vl_fator_premiacao           numeric(15,4),
    pro_vl_quant_min_premiacao       numeric(15,4),
    pun_vl_tabela_preco              numeric(15,4),
    pgl_vl_pr_glp                    numeric(15,4),
    pgl_vl_pr_gas_natural            numeric(15,4),
    pgl_vl_pr_gas_natural_importado  numeric(15,4),
    pgl_vl_partida                   numeric(15,4),
    pti_vl_pr_fcp                    numeric(15,4),
    pun_vl_preco_venda_c             numeric(15,4),
    pun_vl_densidade                 numeric(15,4),
    pti_vl_pr_red_bc_icms            numeric(15,4),
    pti_vl_pr_red_bc_icms_st         numeric(15,4),
    pro_vl_pr_mistura_biodisel       numeric(15,4),
    pun_vl_pmpf                      numeric(15,4),
    pun_vl_pr_pmpf_estadual          numeric(15,4),
    pun_vl_pr_pmpf_federal           numeric(15,4),
    pro_pr_mono_icms_ret             numeric(15,4),
    ptc_vl_pr_ir                     numeric(15,4),
    ptc_vl_pr_bc_ir                  numeric(15,4),
    ptc_vl_pr_bc_csll                numeric(15,4),
    ptc_vl_pr_csll                   numeric(15,4),
    pun_vl_conversao_tributavel      numeric(15,4),
    ptp_vl_pr_bc_pis_saida           numeric(15,4),
    ptp_vl_pr_bc_cofins_saida        numeric(15,4),
    pun_vl_preco_unidade_medida      numeric(15,4),
    pun_vl_custo_unitario            numeric(15,4),
    pun_vl_custo_medio               numeric(15,4),
    pun_vl_ad_rem_cbs                numeric(15,4),
    pun_vl_ad_rem_ibs                numeric(15,4),
    pro_cd_produto_sub_grupo         integer,
    ipp_cd_tipo_componente           integer,
    ipp_cd_qtd_km                    integer,
    pro_cd_quant_compl_sem_cobr      integer,
    pti_cd_motivo_desoneracao        integer,
    gfp_cd_codigo_gasfourus          integer,
    pro_cd_produto_sub_grupo_b       integer,
    pro_cd_produto_sub_grupo_c       integer,
    pti_cd_produto_tribut_icms       integer,
    ctp_cd_cbs_ibs_classi_trib       integer,
    aud_cd_versao                    integer,
    pro_bl_imprimir_expedicao        boolean,
    bcc_dt_data_final_br             date,
    tid_vl_aliquota                  numeric(15,4),
    -- Read by queries only, not mapped.
    ipp_dt_ini                       date,     -- km-points redemption window
    ipp_dt_fim                       date,
    pro_cd_imagem                    integer,  -- image of the sale screen's list
    preco                            numeric(15,4)  -- named by the fuel price table's list beside valvenda
);

-- Product catalogue around produtos: bar codes, stock balances, centres of
-- cost, partner prices, customers' allowed products and kit composition.
-- Types: codes a product is known by (codproduto, codpro_*, *_referencia)
-- are varchar(20) like produtos.codpro; product and stock numbers
-- (sle_cd_produto, ppf_cd_produto, est_cd_estoque) are integer like
-- produtos.idq; balances and quantities numeric(15,4); flags boolean.

-- Sub-groups of products; a product names up to three (pro_cd_produto_sub_grupo, _b, _c).
CREATE TABLE produto_sub_grupo (
    psg_cd_produto_sub_grupo      serial PRIMARY KEY,
    psg_ds_produto_sub_grupo      varchar(60),
    psg_cd_produto_grupo          integer,             -- grupos.idq
    psg_cd_produto_sub_grupo_pai  integer DEFAULT 0,   -- 0 at the top of a group
    psg_cd_imagem                 integer
);

-- Bar codes of a product. Not null: under "order by pcb_bl_principal desc"
-- a null would sort before the main bar code.
CREATE TABLE produto_cbarra (
    codproduto        varchar(20) NOT NULL,
    cbarra            varchar(50) NOT NULL,
    pcb_bl_principal  boolean NOT NULL DEFAULT false,
    PRIMARY KEY (codproduto, cbarra)
);

-- Stocks (store, forecourt, ...); est_bl_venda_pdv: the PDVs sell from it.
CREATE TABLE estoque (
    est_cd_estoque    serial PRIMARY KEY,
    est_ds_estoque    varchar(60),
    est_bl_venda_pdv  boolean NOT NULL DEFAULT false
);

-- Balance of a product (its idq) in a stock; sle_vl_padrao the level to keep.
CREATE TABLE saldo_estoque (
    sle_cd_produto  integer NOT NULL,
    sle_cd_estoque  integer NOT NULL,
    sle_vl_estoque  numeric(15,4),
    sle_vl_padrao   numeric(15,4),
    PRIMARY KEY (sle_cd_produto, sle_cd_estoque)
);

-- Centres of cost, and the products linked to each.
CREATE TABLE centrocusto (
    idq     serial PRIMARY KEY,
    codcc   varchar(10) NOT NULL UNIQUE,
    nomecc  varchar(60)
);

CREATE TABLE centro_custo_produto (
    codcc              varchar(10) NOT NULL,
    pro_ds_referencia  varchar(20) NOT NULL,
    PRIMARY KEY (codcc, pro_ds_referencia)
);

-- The fleet partner's (Pro Frotas) price of a fuel, by the product's idq.
CREATE TABLE preco_pro_frotas (
    ppf_cd_preco_pro_frotas  serial PRIMARY KEY,
    ppf_cd_produto           integer NOT NULL,
    ppf_vl_preco             numeric(15,4)
);

-- ANP fuel codes and their descriptions.
CREATE TABLE anp (
    anp_ds_codigo_anp  varchar(20) PRIMARY KEY,
    anp_ds_produto     varchar(100)
);

-- Products a customer's vehicle may take (by customer code and vehicle).
CREATE TABLE cliente_veiculo_produto (
    cvp_cd_cliente_veiculo_produto  serial PRIMARY KEY,
    cvp_ds_cliente_referencia       varchar(6) NOT NULL,
    cvp_cd_cliente_veiculo          integer NOT NULL,
    cvp_ds_produto_referencia       varchar(20) NOT NULL
);

-- Products a customer may buy; a customer without rows may buy any.
CREATE TABLE clientes_produtos (
    cliente  varchar(6) NOT NULL,
    codpro   varchar(20) NOT NULL,
    PRIMARY KEY (cliente, codpro)
);

-- Composition of a kit (codpro_composto): a row names one fixed component
-- (codpro_insumo, quantidade per kit), or leaves it null and lists in
-- itens_variavel the products a variable slot may take, as a JSON array of
-- {"PRK_CD_PRODUTO_INSUMO": idq, "PRO_DS_PRODUTO": name,
--  "PRK_DS_PRODUTO_INSUMO_REFERENCIA": codpro}.
CREATE TABLE produtos_insumos (
    pri_cd_produto_insumo  serial PRIMARY KEY,
    codpro_composto        varchar(20) NOT NULL,
    codpro_insumo          varchar(20),
    quantidade             numeric(15,4),
    itens_variavel         jsonb
);

-- Nozzles: one row per nozzle, carrying its pump number and its Sem Parar
-- terminal. bom_ds_referencia is the pump number, bic_ds_sensor_idf the
-- nozzle's sensor identifier when the automation has one.
CREATE TABLE bombas (
    codbom               integer PRIMARY KEY,
    bom_ds_referencia    varchar(3),
    bic_ds_sensor_idf    char(2),
    codpro               varchar(20),
    preco                numeric(15,3),
    bic_fl_ativo         varchar(1) DEFAULT 'S',
    bic_bl_sem_parar     boolean NOT NULL DEFAULT false,
    bic_ds_ip_sem_parar  varchar(30)
);

-- Fuelings, written by the pump automation. imprimiu stays null while the
-- fueling is open; a sale, calibration, split or error sets it.
CREATE TABLE abastecimentos (
    controle                 serial PRIMARY KEY,
    bomba                    integer,
    codpro                   varchar(20),
    data                     date,
    hora                     time,
    litros                   numeric(15,3),
    pu                       numeric(15,3),
    total                    numeric(15,2),
    encerrante_automacao     numeric(18,3),
    imprimiu                 varchar(1),
    abt_ts_abastecimento     timestamp DEFAULT now(),
    abt_cd_status_sem_parar  integer NOT NULL DEFAULT 1,  -- 1 pending, 0 paid by tag
    abt_cd_reg_automacao     integer,  -- the automation's own record number of the fueling
    -- What the XodoApp fuelings query reads: the back office's record of the
    -- fueling, its duration as the automation writes it, the totaliser at its
    -- start and end, the nozzle, and the attendant's and price cards.
    regcbc                   integer,
    abt_ds_tempo             varchar(20),
    ei                       numeric(18,3),
    encerrante               numeric(18,3),
    codcb                    integer,
    abt_ds_cartao_1          varchar(50),
    abt_ds_cartao_preco      varchar(50),
    abt_bl_integracao_xodoapp  boolean NOT NULL DEFAULT false
);

-- The text key is filled from this sequence by the point of sale.
CREATE SEQUENCE pedido_codi_seq MAXVALUE 99999999;

-- Sales. Every column the sale entity maps, plus ven_cd_venda, which some
-- integration queries select.
CREATE TABLE pedido (
    codi                                 varchar(10) PRIMARY KEY,
    valortotal                           numeric(15,2),
    km                                   numeric(15,2),
    hsmov                                time,
    dtfiscal                             date,
    ordemabastecimento                   varchar(20),
    situ                                 varchar(1),
    placa                                varchar(10),
    cupom                                varchar(20),
    vendedor                             varchar(20),
    idecf                                integer,
    clie                                 varchar(6),
    turno                                varchar(2),
    pdv                                  varchar(10),
    dtem                                 date,
    ped_cd_desconto_fidelidade           integer,
    desconto                             numeric(15,2),
    desconto_fidelidade                  numeric(15,2),
    integracaoweb                        varchar(1),
    situfiscal                           varchar(1),
    formapg                              varchar(10),
    codigo_motorista                     integer,
    acrescimo                            numeric(15,2),
    chave_acesso                         varchar(44),
    ven_ds_modelo                        varchar(10),
    ven_ds_cartao                        varchar(100),
    ven_tx_observacao                    text,
    ven_tx_motivo_cancelamento           text,
    ven_tx_inf_complementar              text,
    ven_ds_cnpj_cpf                      varchar(18),
    ven_fl_integracao_marka              varchar(1),
    ven_ds_identificacao_fidelidade      varchar(100),
    ven_fl_pedido_finalizado             varchar(1),
    ven_fl_autorizado_biometria          varchar(1),
    ven_js_mesas                         text,
    voa_cd_ordem_abastecimento           varchar(50),
    ven_ds_uuid_motorista                varchar(50),
    ven_ds_cpf_cnpj_abastece             varchar(18),
    lcm_ds_cupom                         varchar(100),
    ven_ds_cupom_gaspass                 varchar(100),
    ven_ds_chave_value4u                 varchar(250),
    ven_ds_chave_integracao              varchar(250),
    ven_ds_chave_promoflex               varchar(250),
    ven_ds_chave_fidelimax               varchar(250),
    ven_ds_chave_weboil                  varchar(250),
    ven_ds_chave_gasforus                varchar(250),
    ven_ds_chave_pontuax                 varchar(250),
    ven_ds_cpf_kmv                       varchar(18),
    ven_ds_voucher_digital               varchar(100),
    ven_ds_nsu_origem_kmv                varchar(100),
    ven_ds_nsu_kmv                       varchar(100),
    ven_ds_statuscode_kmv                varchar(100),
    ven_ds_telefone_kmv                  varchar(20),
    ven_ds_cliente_preco                 varchar(20),
    ven_ds_id_bonus                      varchar(100),
    ven_ds_uuid                          varchar(50),
    ven_js_atendimento_jetoil            text,
    ven_js_validacao_voucher             text,
    ven_ds_codigo_voucher                varchar(100),
    ven_js_queima_voucher                text,
    ven_ds_mercafacil                    varchar(100),
    ven_ds_motorista_abastece            varchar(100),
    ven_ds_mercafacil_id                 varchar(100),
    ven_fl_integracao_mercafacil         varchar(1),
    ven_ds_voucher_novenovepop           varchar(100),
    ven_fl_integracao_novenove           varchar(1),
    ven_tx_url_qrcode                    text,
    ven_ds_codigo_posto_aki              varchar(100),
    ven_ds_servidor_posto_aki            varchar(250),
    ven_ds_codigo_unico_pontocash        varchar(100),
    ven_ds_voucher_cibus                 varchar(100),
    ven_ds_geracao_voucher_novenovepop   varchar(100),
    ven_ds_fidelidade_voucher            varchar(100),
    ven_ds_fidelidade                    varchar(100),
    ven_ds_transacao_premmia             varchar(100),
    ven_ds_codigo_unico_supertroco       varchar(100),
    ven_fl_nota_status                   varchar(1),
    vmp_ds_id_transacao                  varchar(100),
    vmp_ds_id_transacao_cancelada        varchar(100),
    ven_ds_transacao_poshcash            varchar(100),
    ven_cd_id_venda_charrua              varchar(100),
    ven_js_voucher_charrua               text,
    ven_js_pro_frotas                    text,
    ven_cd_nota_saida                    integer,
    ven_cd_pdv_gerou_venda               integer,
    ven_cd_sinaliza_acres_desc           integer,
    ven_cd_registro                      integer,
    ven_cd_caixa_funcionario             integer,
    ven_cd_caixa                         integer,
    ven_cd_prevenda                      integer,
    ven_cd_km_troca_oleo                 integer,
    ven_cd_simples_faturamento           integer,
    ven_cd_pre_pago_pro_frotas           integer,
    ven_cd_id_pontocash                  integer,
    ven_cd_tipo_fidelidade               integer,
    vna_cd_venda_atual                   integer,
    ven_cd_id_venda_gasfourus            integer,
    ven_cd_delivery_venda                integer,
    ven_bl_funcao_moskaripdv             boolean DEFAULT false,
    ven_bl_sinapseapis                   boolean NOT NULL DEFAULT false,
    ven_bl_gerar_cashback                boolean DEFAULT false,
    ven_bl_enviado_pontocash             boolean NOT NULL DEFAULT false,
    ven_bl_enviado_cancelado_pontocash   boolean NOT NULL DEFAULT false,
    ven_bl_acumulo_cashback_cibus        boolean DEFAULT false,
    ven_bl_resgate_cashback_cibus        boolean DEFAULT false,
    ven_bl_acumulo_enviado_cibus         boolean NOT NULL DEFAULT false,
    ven_bl_enviado_cancelamento_cibus    boolean NOT NULL DEFAULT false,
    venda_resgate_pontos                 boolean DEFAULT false,
    ven_vl_horimetro                     numeric(15,2),
    ven_vl_couvert                       numeric(15,2),
    ven_vl_cashback                      numeric(15,2),
    ven_vl_iss                           numeric(15,2),
    ven_vl_acrescimo_supertroco          numeric(15,2),
    ven_vl_pontos_premmia                numeric(15,4),
    ven_ts_venda                         timestamp,
    ven_ts_cancelamento                  timestamp,
    ven_dt_troca_oleo                    date,
    -- What the outside integrations leave on a sale. The flags their pending
    -- lists test with "= false" are NOT NULL DEFAULT false (the five above
    -- too): a null flag would keep the sale out of its list for good.
    ven_bl_integracao_premmia            boolean NOT NULL DEFAULT false,
    ven_ds_referencia_premmia            varchar(100),
    ven_bl_integracao_onfacil            boolean NOT NULL DEFAULT false,
    ven_bl_integracao_clubpetro          boolean NOT NULL DEFAULT false,
    ven_bl_cancelada_clubpetro           boolean NOT NULL DEFAULT false,
    ven_ds_global_id_club_petro          varchar(100),
    ven_bl_integracao_fidelidade_clubpetro  boolean NOT NULL DEFAULT false,
    ven_tx_integracao_fidelidade_clubpetro  text,
    ven_bl_integracao_agrisal            boolean NOT NULL DEFAULT false,
    ven_bl_integracao_farol              boolean NOT NULL DEFAULT false,
    ven_cd_venda                         integer
);

-- What the sales queries of the outside integrations join to a sale. The
-- columns are the ones those statements name; where the programs that own a
-- table give no type, the rules above apply: sale references varchar(10) like
-- pedido.codi, whole numbers integer, amounts numeric, flags varchar(1), long
-- texts text; no key is made up where the statements name none.

-- Items of a sale. codpec is the product code as text ("00010"), vei_cd_mesa
-- the restaurant table, ven_ds_uuid the identifier of the item's sale.
CREATE TABLE itemped (
    vei_cd_controle     serial PRIMARY KEY,  -- the key stations give it
    pedido              varchar(10),
    codpec              varchar(20),
    quant               numeric(15,3),
    valunit             numeric(15,3),
    valitem             numeric(15,2),
    cstsai              varchar(3),
    idabast             integer,      -- the fueling sold, null for other items
    vei_ds_funcionario  varchar(20),
    ven_ds_uuid         varchar(50),
    vei_cd_mesa         integer
);

-- SAT fiscal coupons of sales (fiscal model 59).
CREATE TABLE sat (
    sat_cd_sat              serial PRIMARY KEY,
    sat_ds_pedido           varchar(10),
    sat_fl_status           varchar(1),
    sat_cd_numero           integer,
    sat_cd_numero_serie     varchar(20),
    sat_dt_recibo           date,
    sat_tx_xml              text,
    sat_fl_brenquil         varchar(1),
    sat_cd_sat_equipamento  integer
);

-- NFC-e fiscal notes of sales (fiscal model 65); status 'A' is authorised.
CREATE TABLE nfce (
    nfc_cd_pedido  varchar(10),
    nfc_fl_status  varchar(1)
);

-- Delivery address and customer data of a sale, keyed by the sale.
CREATE TABLE pedido_endereco (
    pee_ds_pedido              varchar(10) PRIMARY KEY,
    pee_ds_cep                 varchar(10),
    pee_ds_bairro              varchar(60),
    pee_cd_cidade              integer,
    pee_ds_cidade              varchar(60),
    pee_ds_uf                  varchar(2),
    pee_ds_endereco            varchar(100),
    pee_ds_numero              varchar(20),
    pee_ds_complemento         varchar(100),
    pee_ds_cnpj_cpf            varchar(18),
    pee_ds_cliente_nome        varchar(100),
    pee_ds_inscricao_estadual  varchar(20),
    pee_ds_tipo_logradouro     varchar(30),
    pee_fl_cadastrar_cliente   varchar(1),
    pee_ds_telefone            varchar(20),
    pee_ds_celular             varchar(20),
    pee_ds_email               varchar(100),
    pee_ds_contato             varchar(100),
    pee_cd_grupo_cliente       integer
);

-- Sales made on a mobile device. vmo_cd_venda_referencia holds the code of
-- the station's sale as text, so it matches pedido.codi with its zeros.
CREATE TABLE venda_mobile (
    vmo_cd_venda_mobile      serial PRIMARY KEY,
    vmo_cd_venda_referencia  varchar(10)
);

-- Payments of a sale, one row per payment form and term.
CREATE TABLE formaspagrecebida (
    pedido        varchar(10),
    codpra        varchar(3),
    nomeforma     varchar(30),
    valor         numeric(15,2)
);

-- Payment terms. tpprazo is the kind of term ("NOTAS" promissory notes,
-- "CARTÃO", "TEF", ...), padded by some programs, hence trimmed by the queries.
CREATE TABLE prazos (
    idq      serial PRIMARY KEY,
    codpra   varchar(3) NOT NULL UNIQUE,
    nompra   varchar(60),
    tpprazo  varchar(20),
    ativo    varchar(1)
);

-- Payment terms a customer may use; padrao 'S' marks the customer's default.
CREATE TABLE clientes_prazo (
    cliente  varchar(6),
    codpra   varchar(3),
    padrao   varchar(1)
);

-- Shift closings of a point of sale; fechado 'S' once the shift is closed.
CREATE TABLE fechacaixa (
    dtmov    date,
    codpdv   varchar(10),
    turno    varchar(2),
    fechado  varchar(1)
);

-- Employees: matr is the employee code a sale's vendedor holds,
-- cartaoidentfid the attendant's identification card.
CREATE TABLE funcionarios (
    idq             serial PRIMARY KEY,
    matr            varchar(20),
    cartaoidentfid  varchar(50),
    -- The rest of the columns the employee entity maps, and those its
    -- queries name (types chosen under the rules above):
    --   * S/N flags varchar(1) (inativo, fun_fl_*, fun_ds_integracaoweb);
    --   * the discount limits and the voucher limit numeric(15,2);
    --   * shift times time, the password expiry date, the expiry days integer;
    --   * the photo bytea: the row mapper does not load it, and the entity
    --     leaves an empty photo out of its writes, so a read-then-update
    --     keeps it;
    --   * rotinaspdv (a list of routine codes) text.
    -- fun_cd_cargo is the employee's role, which funcionario_cargo_grupo
    -- links to product groups; fun_ds_cod_sou_tag the tag code.
    nome                            varchar(60),
    codigo_externo                  varchar(50),
    inativo                         varchar(1),
    senha                           varchar(50),
    cpf                             varchar(18),
    rotinaspdv                      text,
    fun_ds_ref_cofre                varchar(50),
    fun_fl_expira_senha             varchar(1),
    fun_dt_expira_senha             date,
    fun_cd_dias_expira_senha        integer,
    fun_vl_desconto_maximo          numeric(15,2),
    fun_ds_md5_cartao_idf           varchar(50),
    fun_ds_md5                      varchar(50),
    fun_tm_inicio_turno             time,
    fun_tm_final_turno              time,
    fun_vl_desconto_cargo           numeric(15,2),
    fun_fl_limite_vale              varchar(1),
    foto                            bytea,
    fun_vl_limite_reais_disponivel  numeric(15,2),
    fun_ds_integracaoweb            varchar(1),
    fun_ds_cod_sou_tag              varchar(50),
    fun_cd_cargo                    integer
);

-- Payment terms an employee may use (funcionarios.idq, prazos.idq); an
-- employee with none linked may use every term.
CREATE TABLE funcionario_prazo (
    fpa_cd_funcionario  integer NOT NULL,
    fpa_cd_prazo        integer NOT NULL,
    PRIMARY KEY (fpa_cd_funcionario, fpa_cd_prazo)
);

-- Product groups (grupos.idq) an employee role (funcionarios.fun_cd_cargo)
-- is linked to.
CREATE TABLE funcionario_cargo_grupo (
    fcg_cd_cargo  integer NOT NULL,
    fcg_cd_grupo  integer NOT NULL,
    PRIMARY KEY (fcg_cd_cargo, fcg_cd_grupo)
);

-- Restaurant tables: the table number, its waiter (funcionarios.matr) and
-- the reference shown for it.
CREATE TABLE restaurante (
    mesa             integer,
    codigo_garcom    varchar(20),
    referencia_mesa  varchar(50)
);

-- Product groups; codi is what produtos.codgru holds.
CREATE TABLE grupos (
    idq    serial PRIMARY KEY,
    codi   varchar(10),
    grupo  varchar(60),
    imagemtouch                integer,
    pgr_cd_imagem              integer,
    pgr_fl_inforlub            varchar(1),         -- 'S': listed to the Inforlub catalogue
    pgr_bl_cash_back           boolean NOT NULL DEFAULT false,
    pgr_bl_resgatar_cash_back  boolean NOT NULL DEFAULT false
);

-- Vehicles looked up by plate; the key comes from fipe_fip_cd_fipe_seq,
-- which the serial column creates under that name.
CREATE TABLE fipe (
    fip_cd_fipe         serial PRIMARY KEY,
    fip_ds_placa        varchar(10),
    fip_js_dados        text,
    fip_ds_combustivel  varchar(50),
    fip_ds_modelo       varchar(100)
);

-- Tax-burden rates (percent) of a product classification code.
CREATE TABLE ibpt (
    ncm            varchar(10) PRIMARY KEY,
    aliqnac        numeric(15,4),
    aliqimp        numeric(15,4),
    aliqestadual   numeric(15,4),
    aliqmunicipal  numeric(15,4)
);

-- Customers. cli_cod_a holds the customer code; its width (6 in current
-- databases, narrower in old ones) tells the programs which code format to use.
CREATE TABLE clientes (
    idq                          serial PRIMARY KEY,
    cli_cod_a                    varchar(6) NOT NULL UNIQUE,
    cli_nome_a                   varchar(60),
    cli_fl_cliente_identificado  varchar(1)
);

-- Points of sale. Every column the point-of-sale entity maps.
CREATE TABLE pdv (
    idq                            serial PRIMARY KEY,
    pdv                            varchar(50),
    codpdv                         varchar(10) NOT NULL UNIQUE,
    pdv_ds_md5                     varchar(50),
    tipo                           varchar(1),
    pista                          varchar(1),
    operando                       varchar(1),
    situ                           varchar(1),
    pdv_ds_loja_club_petro         varchar(50),  -- the store's code at ClubPetro (digits kept)
    pdv_cd_estoque                 integer,
    pdv_cd_sat_equipamento         integer,
    pdv_cd_centro_custo            integer,
    pdv_cd_componente_ipiranga     integer,
    pdv_ds_client_id               varchar(250),
    pdv_ds_client_secret           varchar(250),
    pdv_ds_token_ipp               varchar(2000),
    pdv_ts_token_ipp               timestamp,
    pdv_ds_qrcode_base_64          text,
    pdv_ds_qrcode                  text,
    pdv_ds_session_code            varchar(250),
    pdv_dt_validade_session_code   date,
    pdv_cd_ppi                     integer,
    pdv_cd_conta                   integer,
    pdv_ds_token_sanvitron         varchar(2000),
    pdv_ts_token_sanvitron         timestamp,
    pdv_ds_br_vibra                varchar(100)
);

-- Per-PDV configuration: one row per point of sale and key. integracaoweb
-- keeps the char(1) type the lists give it; nothing maps it to a property.
CREATE TABLE configpista (
    codpdv                 varchar(10) NOT NULL,
    grupo                  varchar(30) NOT NULL,
    chave_configuracao     varchar(100) NOT NULL,
    valor_configuracao     varchar(1000),
    valor_padrao           varchar(1000),
    descricao              varchar(250),
    integracaoweb          char(1) DEFAULT 'S',
    pdc_fl_situacao_chave  varchar(1),
    PRIMARY KEY (codpdv, grupo, chave_configuracao)
);

-- Payment-term instalments: one row per instalment rule of a term.
CREATE TABLE subprazo (
    codpra                     varchar(10) NOT NULL,
    sequen                     integer NOT NULL,
    vendasde                   varchar(20),
    vendasate                  varchar(20),
    vence                      varchar(20),
    fator                      integer,
    prp_cd_venc_estendido_dia  integer,
    PRIMARY KEY (codpra, sequen)
);
