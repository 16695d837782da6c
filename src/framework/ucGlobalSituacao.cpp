#include "framework/ucGlobal.h"
#include "platform/Exceptions.h"

namespace {

constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clRed = 0x000000FF;
constexpr TColor clGreen = 0x00008000;
constexpr TColor clBlack = 0x00000000;

bool Simples(const std::string& nome) {
    if (nome.empty()) return false;
    for (const char c : nome)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

// A column name, optionally "table.column": it goes into the SQL text as is.
const std::string& ExigirNomeCampo(const std::string& psNome) {
    const size_t ponto = psNome.find('.');
    const bool valido = ponto == std::string::npos
                            ? Simples(psNome)
                            : Simples(psNome.substr(0, ponto)) && Simples(psNome.substr(ponto + 1));
    if (!valido) throw plat::EConvertError("Nome de campo invalido: '" + psNome + "'");
    return psNome;
}

}  // namespace

TColor TSituacao::CorSituacao(const std::string& psSituacao) {
    if (psSituacao == "A") return clHighlight;
    if (psSituacao == "C") return clRed;
    if (psSituacao == "B") return clGreen;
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
    const std::string& o = ExigirNomeCampo(psCampoOrigem);
    const std::string& r = ExigirNomeCampo(psCampoReferencia);
    const std::string cr = "\r";
    return "case " + cr + "  when " + o + " = 'A' then 'Aberto' " + cr + "  when " + o + " = 'C' then 'Cancelado' " +
           cr + "  when " + o + " = 'B' then 'Baixado' " + cr + "  when " + o + " = 'X' then 'Bloqueado' " + cr +
           "  else '' " + cr + "end as " + r + ", " + cr + "case " + cr + "  when pve_bl_orcamento then 'Orçamento' " +
           cr + "  else '' " + cr + "end as TipoVenda " + cr;
}
