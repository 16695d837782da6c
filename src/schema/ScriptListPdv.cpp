#include "schema/ScriptListManifest.h"
#include "schema/ScriptListTexts.h"
#include "schema/ScriptLists.h"

namespace {

using script_lists::TextoScript;

// PDV-list entries 0-472; every other position is a placeholder (see the manifest).
constexpr TextoScript kPdvIniciais[] = {
    {26, "UPDATE FUNCIONARIOS SET INATIVO = 'N' WHERE INATIVO IS NULL"},
    {47, "UPDATE ADMINISTRADORA SET ATIVO = 'S' WHERE ATIVO IS NULL"},
    // Written for an older engine; PostgreSQL rejects it.
    {129, "ALTER TABLE BOMBAS ALTER ENCDIN TO ENCCUPOM "},
    {313, "ALTER TABLE bombas ADD bic_ds_sensor_idf char(2)"},
};

}  // namespace

void AtualizaScriptPdv(std::vector<std::string>& lista) {
    lista.clear();
    script_lists::AcrescentaScripts(lista, 'P', 0, kScriptsPdvIniciais, kPdvIniciais);
}
