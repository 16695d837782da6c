-- Test station database, variant: a station that the statement lists never
-- prepared. Load after base.sql, prepared.sql and seed.sql: it takes away
-- what the services list adds for the Sem Parar integration (the nozzle
-- columns, the fueling's status, the pre-paid payment table with its key,
-- foreign key, index and integration code, the establishment code), and
-- leaves the services counter null and the PDV counter at 0. The registry
-- tables of the numbered-script runner are absent, as in prepared.sql.
ALTER TABLE bombas DROP COLUMN bic_bl_sem_parar, DROP COLUMN bic_ds_ip_sem_parar;
ALTER TABLE abastecimentos DROP COLUMN abt_cd_status_sem_parar;
DROP TABLE abastecimento_pre_pago;
ALTER TABLE empresa DROP COLUMN unn_cd_codigo_sem_parar;
UPDATE empresa SET idscriptservicos = NULL, idscriptpdv = 0;
