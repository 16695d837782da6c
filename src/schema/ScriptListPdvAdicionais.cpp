/*
 * Supplies the 1283 PDV-list entries from position 473 to 1755: the statements sit in a sparse
 * table and the gaps receive placeholder text. The table and the arrays in ScriptListManifest.cpp
 * must name the same positions, because the runner in ucAcertaBanco.cpp asks the manifest, not
 * this table, what to send. A position added here alone would be skipped as a placeholder, and one
 * added to the manifest alone would send placeholder text to the database.
 */
#include "schema/ScriptListManifest.h"
#include "schema/ScriptListTexts.h"
#include "schema/ScriptLists.h"

namespace {

using script_lists::TextoScript;

// PDV-list entries 473-1755; every other position is a placeholder (see the manifest).
constexpr TextoScript kPdvAdicionais[] = {
    {511, "ALTER TABLE bombas ADD bom_ds_referencia varchar(3)"},
    {513, "alter table configpista add integracaoweb char(1) default 'S'"},
    {516, "ALTER TABLE fechacaixa ADD COLUMN cai_fl_liberado_data_posterior VARCHAR(1) default 'N'"},
    {520, "ALTER TABLE cartes ADD COLUMN car_fl_tipo_inclusao CHAR(1) default 'P' NOT NULL"},
    {572, "ALTER SEQUENCE public.pedido_codi_seq maxvalue 99999999"},
    // Retired statements keep their positions with texts that fail.
    {573, "----"},
    {574, ""},
    {581, "ALTER TABLE sistema_versao ADD siv_bl_obrigatoria boolean"},
    {629, "ALTER TABLE sat_equipamento ADD sae_fl_integracaoweb char(1) default 'S'"},
    {724,
     "delete from atalhos_pdv where atl_ds_classe = 'dmVenda.actlstVenda' "
     "and atl_ds_objeto = 'actAtivaDesativaNfe'"},
    {725,
     "delete from atalhos_pdv where atl_ds_classe = 'form_input_pagamento.actTemplate' "
     "and atl_ds_objeto = 'actTemplateCancela'"},
    {726,
     "delete from atalhos_pdv where atl_ds_classe = 'form_input_pagamento.actTemplate' "
     "and atl_ds_objeto = 'actTemplateConfirma'"},
    {784,
     "delete from atalhos_pdv where atl_ds_classe = 'dmFuncoesPdv.actlstFuncoesPDV' "
     "and atl_ds_objeto = 'actFuncaoOutros_AlterarPDV'"},
    {862, "removeprecoespecial "},
    {863, "removeprecoespecial2 "},
    {868, "asdfzxcv"},
    {912, " "},
    {957,
     "delete from atalhos_pdv where atl_ds_classe = 'dmVenda.actlstVenda' "
     "and atl_ds_objeto = 'actFuncoes_AlterarPDV'"},
    {984, "ALTER TABLE public.sangria_caixa ALTER COLUMN integracaoweb SET x"},
    {1050, "1"},
    {1051, "2"},
    {1052, "3"},
    {1053, "4"},
    {1054, "5"},
    {1055, "6"},
    {1056, "7"},
    {1057, "8"},
    {1058, "9"},
    {1059, "10"},
    {1060, "11"},
    {1061, "12"},
    {1062, "13"},
    {1063, "14"},
    {1064, "15"},
    {1065, "16"},
    {1066, "17"},
    {1067, "18"},
    {1068, "19"},
    {1098,
     "delete from atalhos_pdv where atl_ds_classe = 'dmVenda.actlstVenda' "
     "and atl_ds_objeto = 'actOutros_RecargaCelular'"},
    {1295,
     "delete from atalhos_pdv where atl_ds_classe = 'dmVenda.actlstVenda' "
     "and atl_ds_objeto = 'actMenuPAF' and atl_ds_atalho_padrao = 'Ctrl+F'"},
    // The Sem Parar columns once more, for databases that only ever ran this list.
    {1403, "ALTER TABLE bombas ADD bic_bl_sem_parar boolean DEFAULT false NOT NULL"},
    {1404, "ALTER TABLE bombas ADD bic_ds_ip_sem_parar varchar(30)"},
    {1406, "ALTER TABLE empresa ADD unn_cd_codigo_sem_parar integer"},
    {1414, " "},
    {1415, " "},
    // Disabled in place: the leading words make them fail.
    {1701, "remove influenciando limite de campos tabela ALTER TABLE pedido  DROP COLUMN ven_vl_desconto_final"},
    {1702, "remove influenciando limite de campos tabela ALTER TABLE pedido  DROP COLUMN ven_vl_acrescimo_final"},
    {1718, "ALTER TABLE public.abastecimento_pre_pago ADD abp_cd_integracao integer"},
    {1720,
     "delete from atalhos_pdv where atl_ds_classe = 'dmVenda.actlstVenda' "
     "and atl_ds_objeto = 'actLancamento_SaqueTEF' and atl_ds_atalho_padrao = 'Ctrl+D'"},
};

}  // namespace

// Expects `lista` to hold just the 473 entries that AtualizaScriptPdv lays down, since the new
// ones go after whatever is there. It leaves 473 + 1283 = 1756 entries, the position where the
// recent list has to begin.
void AdicionaScriptsPdv(std::vector<std::string>& lista) {
    // Position 511 lands at index 473 + (511 - 473) = 511, so index and position agree. On an
    // empty list it would land at 38, and the runner, which looks up the manifest by index, would
    // judge the entry by the wrong position.
    script_lists::AcrescentaScripts(lista, 'P', kScriptsPdvIniciais, kScriptsPdvAdicionais, kPdvAdicionais);
}
