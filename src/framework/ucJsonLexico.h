#pragma once
// Where the parts of the framework's lenient JSON text begin and end: the
// blanks and comments between them, quoted strings and unquoted words. The
// one rule of the model's reader (jsonrest/uJSON.h) and of the log masking of
// such texts (ucSegredos.h): what one takes for a comment, a name or a value,
// the other takes for the same.
//
// Positions are byte offsets into UTF-8 text. Every character that ends a
// part is ASCII, and the reader never takes an ASCII byte into another
// character, so an offset found here is one the reader reaches character by
// character.
#include <cstddef>
#include <string>
#include <string_view>

namespace jsonlexico {

// Arrays and objects nested deeper than this are refused.
constexpr int kMaxAninhamento = 512;

// The character at s[i], i moved past it. A byte that starts no valid UTF-8
// sequence reads as U+FFFD, as does a sequence cut short (it ends at the
// first byte that does not continue it).
char32_t LerCaractere(std::string_view s, size_t& i);

// "0" to "9" give 0 to 9, "A" to "F" and "a" to "f" give 10 to 15, anything
// else -1.
int ValorHex(char32_t c);

// The blanks (codes 1 to 32) and comments from i. "#" and "//" run to the end
// of their line: a line feed, carriage return or NUL, taken with them, or
// the end of the text. "/*" runs to the next "*/"; a NUL or the end of the
// text before it leaves the comment open.
struct Brancos {
    size_t fim;  // the next significant character; the NUL or end that leaves a comment open
    bool comentarioAberto;
};
Brancos PularBrancos(std::string_view s, size_t i);

// Just past the unquoted word at i: it ends at a control character or at one
// of , : ] } / \ " [ { ; = # (at i itself when s[i] is one of them).
size_t FimPalavra(std::string_view s, size_t i);

enum class FalhaTexto {
    Nenhuma,
    // A line feed, carriage return, NUL or the end of the text at `fim`,
    // where the string (or the escape just begun) is still open.
    Interrompido,
    // "\u" just before `fim` without four characters and one more after them.
    FaltamCaracteres,
    // "\u" just before `fim`, and the four characters there are not all
    // hexadecimal digits.
    HexInvalido,
};

struct Texto {
    size_t fim;  // just past the closing quote, or where the fault lies
    FalhaTexto falha;
    size_t caracteres;  // characters from the start to `fim`
};

// The string that starts at i, just past its opening quote, ending at the
// character `aspas` (the other quote character is ordinary text). A
// backslash escapes the next character: b, f, n, r and t give the control
// characters, u takes four hexadecimal digits (a high surrogate followed by
// an escaped low one gives their character, a lone surrogate U+FFFD), any
// other character stands for itself. The text it stands for is appended to
// *saida when given; a string that fails leaves its last run out of it.
Texto LerTexto(std::string_view s, size_t i, char32_t aspas, std::string* saida);

}  // namespace jsonlexico
