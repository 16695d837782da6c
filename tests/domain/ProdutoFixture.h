#pragma once
// A small catalogue beside the seed's fuels, shared by the products' tests:
//   group LUB (idq 50, Inforlub, cash back) and group 001 of the seed;
//   00010 LUBRIFICANTE  PRODUTO, idq 10, price 20, touch 1, two bar codes
//                       (7891000100101 main, 12345678), EAN 789100010010,
//                       loyalty code PRM1, external code EXT1, 2 free extras,
//                       km redemption open today, balances 10 / 5 / 100 in
//                       stocks 1, 2 (sold at PDVs) and 3 (not sold);
//   00020 FILTRO        PRODUTO, idq 20, price 30, no touch position, 8 in stock;
//   00030 ADITIVO       PRODUTO, idq 30, price 12, sells without stock;
//   KIT1 TROCA DE OLEO  KIT, idq 40: 2 x 00010 fixed, and a variable slot
//                       offering 00020; free position P1;
//   KITA / KITB         kits leading to each other (idq 41, 42);
//   centre of cost CC01 linked to 00010.
#include "support/PgTestDatabase.h"

inline void CarregarCatalogo(const testsupport::PgTestDatabase& db) {
    db.Exec(
        "INSERT INTO grupos (idq, codi, grupo, pgr_fl_inforlub, pgr_bl_cash_back, pgr_bl_resgatar_cash_back) VALUES "
        "(50, 'LUB', 'LUBRIFICANTES', 'S', true, false);"
        "INSERT INTO produtos (idq, codpro, nompro, descricao_resumida, codgru, uni, valvenda, qtdeat, tpprod, ativo, "
        "posicaotouch, vendeestoquenegativo, cstsai, codigo_premmia, pro_ds_codigo_externo, brp_ds_ean_br, "
        "pro_cd_quant_compl_sem_cobr, ipp_cd_qtd_km, ipp_dt_ini, ipp_dt_fim, perdesconto, brp_ds_posicao_livre) VALUES "
        "(10, '00010', 'LUBRIFICANTE 1L', 'LUBRIFICANTE', 'LUB', 'UN', 20, 10, 'PRODUTO', 'S', 1, 'N', '000', 'PRM1', "
        "'EXT1', '789100010010', 2, 5, current_date - 1, current_date + 1, 0, NULL),"
        "(20, '00020', 'FILTRO DE OLEO', 'FILTRO', 'LUB', 'UN', 30, 8, 'PRODUTO', 'S', 0, 'N', '000', NULL, NULL, "
        "'789100020020', 0, 0, NULL, NULL, 5, NULL),"
        "(30, '00030', 'ADITIVO', 'ADITIVO', 'LUB', 'UN', 12, 0, 'PRODUTO', 'S', 2, 'S', '000', NULL, NULL, NULL, 0, "
        "0, "
        "NULL, NULL, 0, NULL),"
        "(40, 'KIT1', 'TROCA DE OLEO', 'TROCA', 'LUB', 'UN', 50, 0, 'KIT', 'S', 3, 'N', '000', NULL, NULL, NULL, 0, 0, "
        "NULL, NULL, 0, 'P1'),"
        "(41, 'KITA', 'KIT A', 'KIT A', 'LUB', 'UN', 1, 0, 'KIT', 'S', 0, 'N', '000', NULL, NULL, NULL, 0, 0, NULL, "
        "NULL, 0, NULL),"
        "(42, 'KITB', 'KIT B', 'KIT B', 'LUB', 'UN', 1, 0, 'KIT', 'S', 0, 'N', '000', NULL, NULL, NULL, 0, 0, NULL, "
        "NULL, 0, NULL);"
        "INSERT INTO produto_cbarra (codproduto, cbarra, pcb_bl_principal) VALUES "
        "('00010', '7891000100101', true), ('00010', '12345678', false);"
        "INSERT INTO estoque (est_cd_estoque, est_ds_estoque, est_bl_venda_pdv) VALUES "
        "(1, 'LOJA', true), (2, 'PISTA', true), (3, 'DEPOSITO', false);"
        "INSERT INTO saldo_estoque (sle_cd_produto, sle_cd_estoque, sle_vl_estoque) VALUES "
        "(10, 1, 10), (10, 2, 5), (10, 3, 100), (20, 1, 8);"
        "INSERT INTO centrocusto (codcc, nomecc) VALUES ('CC01', 'LOJA');"
        "INSERT INTO centro_custo_produto (codcc, pro_ds_referencia) VALUES ('CC01', '00010');"
        "INSERT INTO produtos_insumos (codpro_composto, codpro_insumo, quantidade, itens_variavel) VALUES "
        "('KIT1', '00010', 2, NULL),"
        "('KIT1', NULL, 1, '[{\"PRK_CD_PRODUTO_INSUMO\": 20, \"PRO_DS_PRODUTO\": \"FILTRO DE OLEO\", "
        "\"PRK_DS_PRODUTO_INSUMO_REFERENCIA\": \"00020\"}]'),"
        "('KITA', 'KITB', 1, NULL), ('KITB', 'KITA', 1, NULL);");
}
