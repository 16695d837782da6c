-- Test station database, variant: a station whose point-of-sale program
-- predates the later payment columns (abp_bl_desconto, abp_cd_integracao,
-- abp_ds_placa, abp_cd_km, abp_ds_cpf_cnpj). Load after base.sql,
-- prepared.sql and seed.sql: it puts abastecimento_pre_pago back as it was
-- before them, with the seed's payment.
DROP TABLE abastecimento_pre_pago;

CREATE TABLE abastecimento_pre_pago (
    abp_cd_abastecimento_pre_pago  serial4 NOT NULL,
    abp_cd_abastecimento           int4 NOT NULL,
    abp_ds_tipo_pagamento          varchar(100) NOT NULL,
    abp_ts_pagamento               timestamp NOT NULL DEFAULT now(),
    abp_ds_autorizacao             varchar(100) NOT NULL,
    abp_ds_prazo                   varchar(3) NOT NULL,
    abp_vl_pagamento               numeric(18,2) NOT NULL,
    abp_ds_nsu                     varchar(100),
    CONSTRAINT abastecimento_pre_pago_pkey PRIMARY KEY (abp_cd_abastecimento_pre_pago)
);

ALTER TABLE abastecimento_pre_pago
    ADD CONSTRAINT abastecimento_pre_pago_fk
    FOREIGN KEY (abp_cd_abastecimento) REFERENCES abastecimentos (controle);

CREATE INDEX abastecimento_pre_pago_abp_cd_abastecimento_idx
    ON abastecimento_pre_pago (abp_cd_abastecimento);

INSERT INTO abastecimento_pre_pago (abp_cd_abastecimento, abp_ds_tipo_pagamento, abp_ds_autorizacao, abp_ds_nsu, abp_vl_pagamento, abp_ds_prazo)
VALUES (1007, 'SEM_PARAR', '000123', '000123', 61.90, '011');
