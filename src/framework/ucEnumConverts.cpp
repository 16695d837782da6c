/*
 * Supplies the non-template helpers that TConvertEnum calls to quote SQL text, check column
 * aliases, and compare and trim names.
 */
#include "framework/ucEnumConverts.h"

#include <cctype>

namespace enum_detail {

const char* const kNaoEnum = "O Parâmetro passado não corresponde a um Tipo ENUM";

std::string LiteralSql(std::string_view texto) {
    std::string r = "'";
    for (char c : texto) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

bool IsApelidoSql(const std::string& nome) {
    bool pontoVisto = false;
    size_t run = 0;
    for (unsigned char c : nome) {
        if (std::isalnum(c) || c == '_') {
            ++run;
        } else if (c == '.' && !pontoVisto && run > 0) {
            pontoVisto = true;
            // Counting restarts so that the final test demands a character after the dot: "a.b"
            // passes, while "a.", ".b" and an empty name do not.
            run = 0;
        } else {
            return false;
        }
    }
    return run > 0;
}

bool MesmoNomeSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string SemBrancos(std::string_view nome) {
    const size_t a = nome.find_first_not_of(' ');
    // A name made up only of blanks ends here; substr would throw if given npos as its start.
    if (a == std::string_view::npos) return "";
    return std::string(nome.substr(a, nome.find_last_not_of(' ') - a + 1));
}

}  // namespace enum_detail
