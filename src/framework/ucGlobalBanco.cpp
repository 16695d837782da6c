/*
 * Two lookups on a database connection: one queries the server's catalogue, the other only scans
 * the parameter lines the connection object already holds.
 */
#include "framework/ucGlobal.h"
#include "framework/ucUtilsSQL.h"
#include "platform/PgConnection.h"
#include "platform/PgQuery.h"
#include "platform/TextCodec.h"

bool ExisteTabela(plat::PgConnection& pConexao, const std::string& psTabela) {
    try {
        plat::PgQuery qry(pConexao);
        qry.Open("SELECT coalesce(table_name, '') FROM information_schema.tables WHERE table_name = " +
                 QuotedStr(psTabela));
        return !qry.IsEmpty() && !qry.Fields(0).AsString().empty();
    } catch (...) {
        return false;
    }
}

std::string GetParametroConexao(const plat::PgConnection& pConexao, const std::string& psParametro) {
    const std::string procurado = plat::UpperCase(psParametro);
    for (const auto& linha : pConexao.Params()) {
        if (plat::UpperCase(linha).find(procurado) == std::string::npos) continue;
        size_t igual = linha.find('=');
        // Only the first "=" splits the line, so "a=b=c" gives "b=c"; a line without "=" is given
        // back whole.
        std::string valor = igual == std::string::npos ? linha : linha.substr(igual + 1);
        return valor.substr(0, 100);
    }
    return "";
}
