#include "schema/ScriptListManifest.h"
#include "schema/ScriptListTexts.h"
#include "schema/ScriptLists.h"

namespace {

using script_lists::TextoScript;

// Every other position of the recent list is a placeholder (see the manifest).
constexpr TextoScript kRecentes[] = {
    // Runs only outside a transaction block, as the runners execute in auto-commit.
    {0, "CREATE INDEX CONCURRENTLY itemped_vei_cd_mesa_idx ON public.itemped (vei_cd_mesa)"},
    {1, "ALTER TABLE sistema_registro ADD sre_bl_aplicacao boolean"},
    // Disabled in place: the leading words make them fail.
    {94,
     "remove influenciando limite de campos tabela ALTER TABLE public.formaspagrecebida ADD vep_js_pro_frotas text "
     "NULL;"},
    {152,
     "remove influenciando limite de campos tabela ALTER TABLE public.formaspagrecebida DROP COLUMN "
     "vep_js_pro_frotas;"},
};

}  // namespace

void AdicionaScriptsRecentes(std::vector<std::string>& lista) {
    script_lists::AcrescentaScripts(lista, 'C', 0, kScriptsRecentes, kRecentes);
}
