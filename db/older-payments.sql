-- Test station database, variant: a station whose point-of-sale program
-- predates the later payment columns (abp_bl_desconto, abp_cd_integracao,
-- abp_ds_placa, abp_cd_km, abp_ds_cpf_cnpj). Load after base.sql,
-- prepared.sql and seed.sql. Dropped columns stay in the catalogue as
-- dropped attributes, so the start-up check must also tell those apart.
ALTER TABLE abastecimento_pre_pago
    DROP COLUMN abp_bl_desconto,
    DROP COLUMN abp_cd_integracao,
    DROP COLUMN abp_ds_placa,
    DROP COLUMN abp_cd_km,
    DROP COLUMN abp_ds_cpf_cnpj;
