#pragma once
// Checks on caller values that hand-written queries put into SQL text as they
// are rather than as quoted literals. A value that fails is refused with an
// exception before any statement is built.
#include <string>

// (Column and table names: ExigirNomeSql in framework/ucUtilsSQL.h.)

// Decimal integers (optional minus sign) separated by commas, blanks allowed
// around each; at least one.
bool IsListaCodigos(const std::string& psLista);

// Return the value unchanged, or throw plat::EConvertError naming it.
const std::string& ExigirListaCodigos(const std::string& psLista);

// A text for a LIKE pattern that matches only itself: the wildcards % and _
// and the escape character \ each get a \ before them (the server's default
// LIKE escape, with standard_conforming_strings on). Quote the result.
std::string EscaparLike(const std::string& psTexto);
