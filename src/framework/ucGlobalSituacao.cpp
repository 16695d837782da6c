/*
 * Turns document situation codes into a colour, an editable flag and a name, and builds SQL that
 * makes the same choice of name inside a query. The methods share no table of codes, so a new code
 * has to be added to each one it concerns.
 */
#include "framework/ucGlobal.h"
#include "framework/ucUtilsSQL.h"

namespace {

constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clGreen = 0x00008000;
constexpr TColor clBlack = 0x00000000;

}  // namespace

TColor TSituacao::CorSituacao(const std::string& psSituacao) {
    if (psSituacao == "A") return clHighlight;
    if (psSituacao == "C") return clRed;
    if (psSituacao == "B") return clGreen;
    // "X" ends here too, in the same black as an unknown code.
    return clBlack;
}

bool TSituacao::isEditavel(const std::string& psSituacao) { return psSituacao == "A"; }

std::string TSituacao::NomeSituacao(const std::string& psSituacao) {
    if (psSituacao == "A") return "Aberta";
    if (psSituacao == "C") return "Cancelada";
    if (psSituacao == "B") return "Baixada";
    if (psSituacao == "X") return "Bloqueada";
    return "";
}

std::string TSituacao::MontaSqlSituacao(const std::string& psCampoOrigem, const std::string& psCampoReferencia) {
    // "table.column" names go into the text as they are.
    const std::string& o = ExigirNomeSql(psCampoOrigem, TFormaNomeSql::Qualificado, kNomeCampoInvalido);
    const std::string& r = ExigirNomeSql(psCampoReferencia, TFormaNomeSql::Qualificado, kNomeCampoInvalido);
    const std::string cr = "\r";
    // These names end in "o" ('Aberto') where NomeSituacao gives "Aberta", so the two texts do not
    // compare equal. The surrounding query must supply pve_bl_orcamento.
    return "case " + cr + "  when " + o + " = 'A' then 'Aberto' " + cr + "  when " + o + " = 'C' then 'Cancelado' " +
           cr + "  when " + o + " = 'B' then 'Baixado' " + cr + "  when " + o + " = 'X' then 'Bloqueado' " + cr +
           "  else '' " + cr + "end as " + r + ", " + cr + "case " + cr + "  when pve_bl_orcamento then 'Orçamento' " +
           cr + "  else '' " + cr + "end as TipoVenda " + cr;
}
