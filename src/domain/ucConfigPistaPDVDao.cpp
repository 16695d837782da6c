/*
 * Reads the configuration of one PDV as a single JSON packet built by the database and turns it
 * into a TConfigPistaPDV. Read does the work from the PDV's numeric code; readReferencia first
 * finds that code from a reference.
 */
#include "domain/ucConfigPistaPDVDao.h"

#include "domain/ucPdvDao.h"
#include "platform/PgQuery.h"

namespace {

// The groups whose rows make the configuration, in this order.
constexpr const char* kGrupos[] = {
    "PDV",       "TEF",         "ECF",         "PAY",        "MARKA",    "DUCHA",       "CONFIG",        "SAT",
    "NFCE",      "RESTAURANTE", "PIX",         "XULIZ",      "SHELLBOX", "INFORLUB",    "PICPAY",        "MERCADOPAGO",
    "AME",       "COFRE",       "BALANCA",     "PRO_FROTAS", "PONTUAX",  "CLUB_PETRO",  "CUPOM_SORTEIO", "MEUPOSTOAPP",
    "PONTOCASH", "CANCELA",     "NOVENOVEPOP", "DELIVERY",   "PREMMIA",  "SUPER_TROCO", "POSHCASH",      "CHARRUA"};

// What the database answers for a PDV without rows in those groups.
constexpr const char* kPacoteVazio = R"({"CAM":null,"DAD":null})";

}  // namespace

// Both arrays are aggregated over the same rows, so a key in CAM and its value in DAD share a
// position. A NULL or blank value gives way to the row's default.
std::string TConfigPistaPDVDao::SqlRead(int pValue) {
    std::string grupos;
    for (const char* g : kGrupos) grupos += std::string(grupos.empty() ? "" : ", ") + "'" + g + "'";
    return "select row_to_json(r)::text from ("
           "select array_agg(UPPER(p.chave_configuracao)) as \"CAM\", "
           "array_agg(case when p.valor_configuracao is null or trim(p.valor_configuracao) = '' "
           "then p.valor_padrao else p.valor_configuracao end) as \"DAD\" "
           "from configpista p, pdv pd "
           "where p.grupo in (" +
           grupos + ") and p.codpdv = pd.codpdv and pd.idq = " + std::to_string(pValue) + ") r";
}

std::unique_ptr<TConfigPistaPDV> TConfigPistaPDVDao::Read(int pValue) {
    std::string pacote;
    {
        auto qry = executaSql(SqlRead(pValue), false);
        pacote = qry->Fields(0).AsString();
    }
    // With no rows both aggregates are NULL, and the object returned is the plain one: all flags
    // false, without the defaults that create sets.
    if (pacote == kPacoteVazio) return std::make_unique<TConfigPistaPDV>();
    return TConfigPistaPDV::create(pacote);
}

std::unique_ptr<TConfigPistaPDV> TConfigPistaPDVDao::readReferencia(const std::string& pValue) {
    TPdvDao pdvDao(*conexao, false);
    const std::unique_ptr<TPdv> pdv = pdvDao.ReadReference(TValor(pValue));
    return Read(pdv->pdv_cd_pdv);
}

std::string TConfigPistaPDVDao::BuscaCodigoPdvBaixaAutomatica() {
    auto qry = executaSql(
        "select codpdv from configpista where chave_configuracao = 'TEMPO_ABASTECIMENTO_AUTOMATICO' and "
        "valor_configuracao <> '0' order by codpdv limit 1 ",
        false);
    // No matching row gives an empty text. Rows whose value is NULL do not match, since SQL's <>
    // is not true for NULL.
    return qry->Eof() ? "" : qry->Fields(0).AsString();
}
