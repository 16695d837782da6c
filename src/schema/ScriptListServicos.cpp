/*
 * Builds the services list from a sparse table of statements, with placeholder text everywhere
 * else. The positions must match the 'S' arrays in ScriptListManifest.cpp, which decide what the
 * runner sends. Order within the list matters too: the table made at 212 is the one that the
 * foreign key at 213, the index at 214 and the column at 252 depend on.
 */
#include "schema/ScriptListManifest.h"
#include "schema/ScriptListTexts.h"
#include "schema/ScriptLists.h"

namespace {

using script_lists::TextoScript;

// Every other position of the services list is a placeholder (see the manifest).
constexpr TextoScript kServicos[] = {
    {0, "ALTER TABLE EMPRESA ADD IDSCRIPTSERVICOS INTEGER "},
    // Misspelt keyword: fails everywhere, yet its position counts as applied.
    {1, "ALTER TABLE public.nfce   ALTER COLUMN nfc_tx_motivo DROP NOT NUeLL; "},
    {44, "ALTER TABLE abastecimentos ADD encerrante_automacao numeric(18,3)"},
    {48,
     "SELECT setval('public.descontinuidade_encerrante_id_descontinuidade_seq', "
     "(select max(id_descontinuidade) from descontinuidade_encerrante),true)"},
    {57, "ALTER TABLE cartes ADD COLUMN car_fl_tipo_inclusao CHAR(1) default 'P' NOT NULL"},
    // Second of the two statements that add the totaliser; fails where the first ran.
    {60, "ALTER TABLE abastecimentos ADD encerrante_automacao numeric(18,3)"},
    // Incomplete clause: always fails.
    {129, "ALTER TABLE public.sangria_caixa ALTER COLUMN integracaoweb SET x"},
    {142, "select uuid_generate_v4() "},
    {202, ""},
    {203, ""},
    {210, "ALTER TABLE bombas ADD bic_bl_sem_parar boolean DEFAULT false NOT NULL"},
    {211, "ALTER TABLE abastecimentos ADD abt_cd_status_sem_parar integer not null DEFAULT 1"},
    {212,
     "CREATE TABLE public.abastecimento_pre_pago ("
     "abp_cd_abastecimento_pre_pago serial4 NOT NULL, "
     "abp_cd_abastecimento int4 NOT NULL, "
     "abp_ds_tipo_pagamento varchar(100) NOT NULL, "
     "abp_ts_pagamento timestamp NOT NULL DEFAULT now(), "
     "abp_ds_autorizacao varchar(100) NOT NULL, "
     "abp_ds_prazo varchar(3) NOT NULL, "
     "abp_vl_pagamento numeric(18,2) NOT NULL, "
     "abp_ds_nsu varchar(100), "
     "CONSTRAINT abastecimento_pre_pago_pkey PRIMARY KEY (abp_cd_abastecimento_pre_pago))"},
    {213,
     "ALTER TABLE public.abastecimento_pre_pago ADD CONSTRAINT abastecimento_pre_pago_fk "
     "FOREIGN KEY (abp_cd_abastecimento) REFERENCES public.abastecimentos(controle)"},
    {214,
     "CREATE INDEX abastecimento_pre_pago_abp_cd_abastecimento_idx "
     "ON public.abastecimento_pre_pago USING btree (abp_cd_abastecimento)"},
    {215, "ALTER TABLE bombas ADD bic_ds_ip_sem_parar varchar(30)"},
    {216, "ALTER TABLE empresa ADD unn_cd_codigo_sem_parar integer"},
    {252, "ALTER TABLE public.abastecimento_pre_pago ADD abp_cd_integracao integer"},
};

}  // namespace

void AtualizaScriptServicos(std::vector<std::string>& lista) {
    // Clearing makes each index equal to its position, which the stored counter and the manifest
    // lookup both rely on. Left-over entries would shift the whole list.
    lista.clear();
    // The range starts at 0 and covers 297 positions, so a table entry at 297 or above makes
    // AcrescentaScripts throw until kScriptsServicos is raised.
    script_lists::AcrescentaScripts(lista, 'S', 0, kScriptsServicos, kServicos);
}
