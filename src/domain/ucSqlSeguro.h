#pragma once
// Checks on caller values that hand-written queries put into SQL text as they
// are rather than as quoted literals. A value that fails is refused with an
// exception before any statement is built.
#include <string>

// A column or table name: letters, digits and underscores only, not empty.
bool IsIdentificadorSql(const std::string& psNome);
// Decimal integers (optional minus sign) separated by commas, blanks allowed
// around each; at least one.
bool IsListaCodigos(const std::string& psLista);

// Return the value unchanged, or throw plat::EConvertError naming it.
const std::string& ExigirIdentificadorSql(const std::string& psNome);
const std::string& ExigirListaCodigos(const std::string& psLista);
