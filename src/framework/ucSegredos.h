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

// Reads a text one byte at a time and tells whether any of its words is a
// secret word. Its words are those IsNomeSecreto reads in a name: runs of
// ASCII letters and digits, split also where a capital follows a small
// letter (clientSecret is client and Secret).
class PalavrasSecretas {
public:
    void Ler(unsigned char c);
    // Whether a word read so far, the one in progress included, is secret.
    bool Achou();

private:
    void FecharPalavra();

    static constexpr std::size_t kMaior = 8;  // letters of the longest secret word
    char palavra_[kMaior] = {};
    std::size_t tamanho_ = 0;  // kMaior + 1: longer than any secret word
    bool minuscula_ = false;
    bool achou_ = false;
};

// A packet or answer for the log, read as the framework's lenient reader
// reads it (same lexer, same grammar): the value of every member whose name
// is secret, at any depth and of any kind, becomes "***" (with a comment
// right after it), a member the reader cannot finish from its value to the
// end of the text. Every other byte stays, unless the rest of the text
// holds a secret word anywhere (as a value, an element, in a comment, past
// where the reader stops; also with its escapes decoded or its NUL bytes
// left out, as in UTF-16) or one of the secret values again: then the whole
// text is "***".
std::string MascararJson(const std::string& json);
// prefixo + the masked text as one log line, cut as LinhaLogLimitada cuts
// (the size in its note is the masked line's); a long text is read in place,
// never copied whole.
std::string LinhaLogMascarada(const std::string& prefixo, std::string_view json, std::size_t limite = kMaxLinhaLog);
// True when the text holds a secret name or word anywhere, as MascararJson
// finds them: a message that quotes any part of it must show nothing
// unmasked.
bool ContemNomeSecreto(std::string_view json);
