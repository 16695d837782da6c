-- Test station database: seed data. Load after base.sql and prepared.sql.
--
-- Sem Parar terminals listen on loopback addresses, so a simulated terminal
-- bound to 127.0.0.2 or 127.0.0.3 port 1217 answers for its nozzles.
--
-- Nozzles (bombas):
--   3  pump 12, no sensor id    terminal 127.0.0.2
--   4  pump 12, sensor id "07"  terminal 127.0.0.2
--   5  pump 13, no sensor id    terminal 127.0.0.3
--   6  pump 14                  no terminal (flag off, no address)
--
-- Fuelings (abastecimentos); time stamps are relative to the moment the seed
-- is loaded, so the pending ones stay inside the 15-minute window for a while:
--   1001  nozzle 3, pending   the reference fueling below
--   1002  nozzle 5, pending   litros 12.349, listed as 12.34
--   1003  nozzle 4, pending   pump reference comes from the sensor id (7)
--   1004  nozzle 3, not listed: one hour old
--   1005  nozzle 5, not listed: printed (imprimiu = 'S')
--   1006  nozzle 6, not listed: nozzle without a terminal
--   1007  nozzle 5, not listed: already paid (status 0, one payment row)
--
-- Fueling 1001 carries the values whose validator text is
-- 772024-05-01T13:45:10432175312132010200150550510 (establishment 77, date and
-- time 2024-05-01 13:45:10, totaliser 4321.750, nozzle 3, pump 12, terminal 1,
-- ANP 320102001, total 50.50, price 5.050, volume 10.000). Its date and time
-- columns keep that fixed moment while abt_ts_abastecimento is recent, so it
-- is listed and its request can be checked against that exact text.

INSERT INTO empresa (
    idq, cnpj, inscricao_estadual, inscricao_municipal, razao_social, nome,
    usa_conexao_moskari_web, versao_moskaripdv, endereco, bairro, cidade,
    estado, cep, proprietario, cod_cidade, numero, fone, supersimples,
    act_fl_ativo, unn_fl_ativo, red_cd_servidor_perfil,
    pfi_cd_tipo_contato_filial, unn_ds_celular, ipp_js_component,
    pfi_vl_por_litro_rod, unn_bl_desc_icms_base_piscofins,
    unn_cd_codigo_sem_parar, idscriptservicos, idscriptpdv,
    unn_cd_pre_venda_dias_aberta)
VALUES (
    1, '12.345.678/0001-95', '123456789', '98765', 'Posto Teste Ltda', 'Posto Teste',
    'S', '26.04.5.1', 'Rua das Bombas', 'Centro', 'Curitiba',
    'PR', '80000-000', 'Fulano de Tal', 4106902, '100', '(41) 3333-4444', 'N',
    'S', 'S', 1,
    0, '(41) 99999-8888', '[{"imagemPosto":"Texaco"}]',
    0.0450, false,
    77, 297, 1998,
    0);

-- Products carry their type as a word; fuels are in group '001'.
INSERT INTO produtos (codpro, nompro, descricao_resumida, codgru, uni, valvenda, codigo_anp, tpprod, ativo) VALUES
    ('GC',   'GASOLINA COMUM',    'GASOLINA',  '001',  'L',  5.0500, '320102001', 'COMBUSTIVEL', 'S'),
    ('ET',   'ETANOL HIDRATADO',  'ETANOL',    '001',  'L',  3.8900, '810101001', 'COMBUSTIVEL', 'S'),
    ('DS10', 'OLEO DIESEL S10',   'DIESEL S10','001',  'L',  6.1900, '820101034', 'COMBUSTIVEL', 'S'),
    ('AGUA', 'AGUA MINERAL 500ML','AGUA',      'CONV', 'UN', 3.0000, NULL,        'PRODUTO',     'S');

INSERT INTO grupos (codi, grupo) VALUES
    ('001',  'COMBUSTIVEIS'),
    ('CONV', 'CONVENIENCIA');

INSERT INTO bombas (codbom, bom_ds_referencia, bic_ds_sensor_idf, codpro, preco, bic_bl_sem_parar, bic_ds_ip_sem_parar) VALUES
    (3, '12', NULL, 'GC',   5.050, true,  '127.0.0.2'),
    (4, '12', '07', 'ET',   3.890, true,  '127.0.0.2'),
    (5, '13', NULL, 'DS10', 6.190, true,  '127.0.0.3'),
    (6, '14', NULL, 'GC',   5.050, false, NULL);

INSERT INTO abastecimentos (controle, bomba, codpro, data, hora, litros, pu, total, encerrante_automacao, imprimiu, abt_ts_abastecimento, abt_cd_status_sem_parar) VALUES
    (1001, 3, 'GC',   DATE '2024-05-01', TIME '13:45:10',
           10.000, 5.050, 50.50, 4321.750, NULL,
           date_trunc('second', localtimestamp - interval '2 minutes'), 1),
    (1002, 5, 'DS10', (localtimestamp - interval '1 minute')::date, (localtimestamp - interval '1 minute')::time(0),
           12.349, 6.190, 76.44, 98765.432, NULL,
           date_trunc('second', localtimestamp - interval '1 minute'), 1),
    (1003, 4, 'ET',   (localtimestamp - interval '3 minutes')::date, (localtimestamp - interval '3 minutes')::time(0),
           20.000, 3.890, 77.80, 15000.000, NULL,
           date_trunc('second', localtimestamp - interval '3 minutes'), 1),
    (1004, 3, 'GC',   (localtimestamp - interval '1 hour')::date, (localtimestamp - interval '1 hour')::time(0),
           30.000, 5.050, 151.50, 4291.750, NULL,
           date_trunc('second', localtimestamp - interval '1 hour'), 1),
    (1005, 5, 'DS10', (localtimestamp - interval '4 minutes')::date, (localtimestamp - interval '4 minutes')::time(0),
           15.000, 6.190, 92.85, 98750.432, 'S',
           date_trunc('second', localtimestamp - interval '4 minutes'), 1),
    (1006, 6, 'GC',   (localtimestamp - interval '2 minutes')::date, (localtimestamp - interval '2 minutes')::time(0),
           8.000, 5.050, 40.40, 2000.000, NULL,
           date_trunc('second', localtimestamp - interval '2 minutes'), 1),
    (1007, 5, 'DS10', (localtimestamp - interval '6 minutes')::date, (localtimestamp - interval '6 minutes')::time(0),
           10.000, 6.190, 61.90, 98740.432, NULL,
           date_trunc('second', localtimestamp - interval '6 minutes'), 0);

ALTER SEQUENCE abastecimentos_controle_seq RESTART WITH 1008;

INSERT INTO abastecimento_pre_pago (abp_cd_abastecimento, abp_ds_tipo_pagamento, abp_ds_autorizacao, abp_ds_nsu, abp_vl_pagamento, abp_ds_prazo, abp_bl_desconto, abp_cd_integracao, abp_cd_km)
VALUES (1007, 'SEM_PARAR', '000123', '000123', 61.90, '011', false, 0, 0);

INSERT INTO clientes (cli_cod_a, cli_nome_a, cli_fl_cliente_identificado) VALUES
    ('000001', 'CONSUMIDOR', 'N'),
    ('000002', 'TRANSPORTADORA TESTE', 'S');

INSERT INTO pdv (pdv, codpdv, tipo, pista, operando, situ) VALUES
    ('CAIXA 1', '01', 'C', 'N', 'S', 'A');

INSERT INTO configpista (codpdv, grupo, chave_configuracao, valor_configuracao, valor_padrao, descricao) VALUES
    ('01', 'PDV', 'TEMPO_ABASTECIMENTO_AUTOMATICO', '0', '0', 'Minutes before an open fueling is settled automatically'),
    ('01', 'PAY', 'PAY_PERMITE_PAGAMENTO_PARCIAL', NULL, 'SIM', 'Allows partial payment');
