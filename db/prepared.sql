-- Test station database: what the point-of-sale product's schema lists leave
-- in a station database and this service relies on. Load after base.sql.
--
-- Not created here, on purpose: sistema_script and sistema_script_historico
-- (the numbered-script runner makes them) and sistema_dispositivo (the
-- device registration makes it), so those code paths run on this database.

-- Run records: one row per start of a program of the family.
-- sre_bl_aplicacao is false for the service, true for desktop applications.
CREATE TABLE sistema_registro (
    sre_cd_registro   integer NOT NULL,
    sre_ts_inicio     timestamp,
    sre_ds_ip         varchar(50),
    sre_ds_nomeip     varchar(100),
    sre_ds_app        varchar(50),
    sre_ds_versao     varchar(20),
    sre_ts_fim        timestamp,
    sre_ds_usuario    varchar(30),
    sre_bl_aplicacao  boolean,
    CONSTRAINT sistema_registro_pkey PRIMARY KEY (sre_cd_registro)
);

-- Exception records of a run; class, unit, form and component are cut to
-- 200 characters by the writer.
CREATE TABLE sistema_exception (
    sie_cd_registro    integer,
    sie_ts_evento      timestamp,
    sie_ds_tipo        varchar(50),
    sie_ds_classe      varchar(200),
    sie_ds_unit        varchar(200),
    sie_ds_formulario  varchar(200),
    sie_ds_componente  varchar(200),
    sie_ds_descricao   text
);

-- Newest published version of each program, keyed by its internal name.
-- siv_ds_notificacao is read only by the desktop applications.
CREATE TABLE sistema_versao (
    siv_cd_sistema_versao  serial,
    siv_ds_referencia      varchar(50),
    siv_ds_versao          varchar(20),
    siv_ds_link            varchar(500),
    siv_ds_notificacao     text,
    siv_bl_obrigatoria     boolean DEFAULT false,
    CONSTRAINT sistema_versao_pkey PRIMARY KEY (siv_cd_sistema_versao)
);

-- Payments recorded for a fueling ahead of its sale (Sem Parar tag payments
-- among them). The database stamps each row with the time of its insert.
CREATE TABLE abastecimento_pre_pago (
    abp_cd_abastecimento_pre_pago  serial4 NOT NULL,
    abp_cd_abastecimento           int4 NOT NULL,
    abp_ds_tipo_pagamento          varchar(100) NOT NULL,
    abp_ts_pagamento               timestamp NOT NULL DEFAULT now(),
    abp_ds_autorizacao             varchar(100) NOT NULL,
    abp_ds_prazo                   varchar(3) NOT NULL,
    abp_vl_pagamento               numeric(18,2) NOT NULL,
    abp_ds_nsu                     varchar(100),
    abp_cd_integracao              integer,
    abp_bl_desconto                boolean NOT NULL DEFAULT false,
    abp_ds_placa                   varchar,
    abp_cd_km                      integer,
    abp_ds_cpf_cnpj                varchar,
    CONSTRAINT abastecimento_pre_pago_pkey PRIMARY KEY (abp_cd_abastecimento_pre_pago)
);

ALTER TABLE abastecimento_pre_pago
    ADD CONSTRAINT abastecimento_pre_pago_fk
    FOREIGN KEY (abp_cd_abastecimento) REFERENCES abastecimentos (controle);

CREATE INDEX abastecimento_pre_pago_abp_cd_abastecimento_idx
    ON abastecimento_pre_pago (abp_cd_abastecimento);

-- Loyalty transactions of the Club Petro integration, cut down to the
-- columns the payment-with-voucher query reads: a transaction matches a
-- fueling by total, automation record number and date. Amounts are numeric
-- and the date a date, as in the base schema.
CREATE TABLE club_petro_transacao (
    clp_cd_transacao      serial PRIMARY KEY,
    clp_ds_voucher        varchar(100),
    clp_vl_desconto       numeric(15,2),
    clp_vl_total          numeric(15,2),
    clp_cd_id_automacao   integer,
    clp_dt_abastecimento  date
);

-- Keeps the pending-fuelings look-up on recent rows cheap.
CREATE INDEX idx_abastecimentos_bomba_data
    ON abastecimentos (bomba, abt_ts_abastecimento DESC);

-- Tables whose sequences the configuration mode keeps in line with their
-- highest keys. Each key is serial, so its sequence carries the name the
-- repairs use (<table>_<column>_seq). Only the keys are here: the other
-- columns the lists give these tables are not read by this system.
CREATE TABLE descontinuidade_encerrante (
    id_descontinuidade  serial PRIMARY KEY
);

CREATE TABLE venda_motorista (
    vmo_cd_venda_motorista  serial PRIMARY KEY
);

CREATE TABLE sat_equipamento (
    sae_cd_sat_equipamento  serial PRIMARY KEY
);

-- Pre-sales and their items; a pre-sale open longer than
-- empresa.unn_cd_pre_venda_dias_aberta days gets situation 'C', and so do
-- its items. The key comes first: the expiry reads it as the first column.
-- Types left open elsewhere: the sale date is a date, both situations are
-- char(1) (as the pre-sale's is), the item's sale reference an integer like
-- the key it refers to.
CREATE SCHEMA movimento;

CREATE TABLE movimento.prevenda (
    pve_cd_venda     serial PRIMARY KEY,
    pve_dt_venda     date,
    pve_fl_situacao  char(1) DEFAULT 'A'
);

CREATE TABLE movimento.prevenda_item (
    pvi_cd_venda     integer,
    pvi_fl_situacao  char(1) DEFAULT 'A'
);
