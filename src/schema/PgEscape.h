#pragma once
// Outside text made safe for SQL by libpq itself, with the connection's
// encoding and quoting rules: it can never change what a statement does.
#include <string>

#include "platform/PgConnection.h"

// A text as an SQL string literal; throws EDatabaseError when libpq cannot
// escape it (no connection, text invalid in the connection's encoding).
std::string EscaparLiteral(plat::PgConnection& pConexao, const std::string& psTexto);

// A name as a quoted SQL identifier; throws like EscaparLiteral.
std::string EscaparIdentificador(plat::PgConnection& pConexao, const std::string& psNome);
