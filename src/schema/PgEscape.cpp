/*
 * Passes text to libpq's own escaping functions through one shared helper, which turns a closed
 * connection or a libpq failure into EDatabaseError. The returned text already carries its
 * surrounding quotes, so callers must not add their own.
 */
#include "schema/PgEscape.h"

#include <libpq-fe.h>

#include <memory>

#include "platform/Exceptions.h"

namespace {

using Escapador = char* (*)(PGconn*, const char*, size_t);

std::string Escapar(plat::PgConnection& pConexao, const std::string& psTexto, Escapador escapar) {
    if (!pConexao.Handle()) throw plat::EDatabaseError("Connection is not open", "", true);
    char* escapado = escapar(pConexao.Handle(), psTexto.c_str(), psTexto.size());
    if (!escapado) throw plat::EDatabaseError(plat::OneLine(PQerrorMessage(pConexao.Handle())));
    // libpq allocated the buffer, so PQfreemem must release it, even if copying it to a string
    // throws.
    std::unique_ptr<char, decltype(&PQfreemem)> dono(escapado, &PQfreemem);
    return std::string(escapado);
}

}  // namespace

std::string EscaparLiteral(plat::PgConnection& pConexao, const std::string& psTexto) {
    return Escapar(pConexao, psTexto, &PQescapeLiteral);
}

std::string EscaparIdentificador(plat::PgConnection& pConexao, const std::string& psNome) {
    return Escapar(pConexao, psNome, &PQescapeIdentifier);
}
