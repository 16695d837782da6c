#pragma once
// The one list of secret names, and the masking of logged SQL. A column or
// member whose name holds one of these words (passwords, tokens, client
// secrets, PINs, certificate passwords) never shows its value in a log line:
// the value is replaced by "***". Only log text is masked; a statement that
// is executed or stored is never changed.
#include <cstddef>
#include <string>
#include <string_view>

#include "framework/ucLog.h"

inline constexpr const char* kValorMascarado = "***";

// True when a name (a column, possibly table-qualified, or a packet member;
// snake_case or CamelCase) holds a secret word: senha, password, passwd, pwd,
// token, secret, segredo, pin.
bool IsNomeSecreto(std::string_view nome);

// The statement for the log: in "name = value" pairs (SET lists, WHERE
// conditions) and in "INSERT INTO t ( names ) VALUES ( values )" the values
// of secret columns become ***.
std::string MascararSql(const std::string& sql);

// A packet or answer for the log: the text as it is, except that the value of
// every member whose name is secret, at any depth and of any kind, becomes
// "***". Text that is not JSON (cut, malformed, or in the lenient reader's
// forms: single-quoted or bare names and values, "=" or "=>", comments) is
// masked the same way.
std::string MascararJson(const std::string& json);
// prefixo + the masked text as one log line, cut as LinhaLogLimitada cuts
// (the size in its note is the masked line's); a long text is read once,
// never copied whole.
std::string LinhaLogMascarada(const std::string& prefixo, std::string_view json, std::size_t limite = kMaxLinhaLog);
// True when the text has a member with a secret name (as MascararJson finds
// them): a message that quotes any part of it must show nothing unmasked.
bool ContemMembroSecreto(std::string_view json);
