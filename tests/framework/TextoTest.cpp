/*
 * Checks the text helpers: grouping of CPF and CNPJ numbers, digit filtering, substring
 * replacement and the hex scrambling of text. Most are tables of input and expected output. The
 * scrambling also depends on an environment variable, so each of its blocks sets the variable
 * through a scope object that puts the old value back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "framework/ucGlobal.h"

namespace {

TEST(FormatarCpfCnpj, GroupsByLengthWithoutValidatingOrPadding) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    // Punctuation and spaces are removed first, then the length picks the mask: up to 11
    // characters 3-3-3-2, above that 2-3-3-4-2. Missing characters leave the separators standing
    // ("123" gives "123..-"), and those past the 14th are dropped. Letters are kept.
    const Caso casos[] = {
        {"12345678901", "123.456.789-01"},
        {"123.456.789-01", "123.456.789-01"},
        {"12345678000195", "12.345.678/0001-95"},
        {"12.345.678/0001-95", "12.345.678/0001-95"},
        {" 12345678000195 ", "12.345.678/0001-95"},
        {"123", "123..-"},
        {"", "..-"},
        {"123456789012", "12.345.678/9012-"},
        {"1234567890123456", "12.345.678/9012-34"},
        {"abcdefghijk", "abc.def.ghi-jk"},
    };
    for (const Caso& c : casos) EXPECT_EQ(FormatarCpfCnpj(c.entrada), c.esperado) << c.entrada;
}

TEST(TextUtilities, SomenteNumerosAndSubstituirTexto) {
    EXPECT_EQ(SomenteNumeros("abc"), "");
    EXPECT_EQ(SomenteNumeros("a1b2c3"), "123");
    EXPECT_EQ(SomenteNumeros("R$ 1.234,5½"), "12345");
    EXPECT_EQ(SubstituirTexto("aXbX", "X", "yy"), "ayybyy");
    EXPECT_EQ(SubstituirTexto("abc", "", "z"), "abc");
    EXPECT_EQ(SubstituirTexto("aXbx", "x", "X"), "aXbX");  // case counts
    EXPECT_EQ(SubstituirTexto("aaa", "aa", "a"), "aa");    // left to right, no overlap
    EXPECT_EQ(SubstituirTexto("X", "X", "XX"), "XX");      // replacements are not searched again
    EXPECT_EQ(SubstituirTexto("ação", "ç", "c"), "acão");
}

// Sets or clears an environment variable for one scope.
class VariavelAmbiente {
public:
    // The name is kept as a pointer, so it must outlive the object, as a literal does.
    VariavelAmbiente(const char* nome, std::optional<std::string> valor) : nome_(nome) {
        // An unset variable leaves antes_ empty, which differs from one set to an empty string;
        // the destructor needs this to choose between unsetenv and setenv.
        if (const char* antes = std::getenv(nome)) antes_ = antes;
        if (valor)
            setenv(nome, valor->c_str(), 1);
        else
            unsetenv(nome);
    }
    ~VariavelAmbiente() {
        if (antes_)
            setenv(nome_, antes_->c_str(), 1);
        else
            unsetenv(nome_);
    }

private:
    const char* nome_;
    std::optional<std::string> antes_;
};

TEST(EmbaralharTexto, LowByteOfEachUtf16UnitAsHexWithTheKeyFromTheSetting) {
    {
        VariavelAmbiente chave("PUMPTAGIO_CHAVE_EMBARALHAMENTO", std::nullopt);
        struct Caso {
            std::string entrada;
            const char* esperado;
        };
        // With no key, the low byte of each unit is written unchanged. U+1F600 is the pair D83D
        // DE00 and gives "3d00"; the euro sign, 20AC, gives "ac", so the high byte is lost. The
        // explicit length of 3 keeps the zero byte in the input.
        const Caso casos[] = {{"", ""},    {"Ab", "4162"},         {"ç", "e7"},
                              {"€", "ac"}, {"\U0001F600", "3d00"}, {std::string("a\0b", 3), "610062"}};
        for (const Caso& c : casos) EXPECT_EQ(EmbaralharTexto(c.entrada), c.esperado) << c.entrada;
    }
    {
        VariavelAmbiente chave("PUMPTAGIO_CHAVE_EMBARALHAMENTO", "K");
        // 0x41 ^ 0x4B is 0x0a and 0x62 ^ 0x4B is 0x29. The result changes within one process, so
        // the key must not be cached from an earlier call.
        EXPECT_EQ(EmbaralharTexto("Ab"), "0a29");
    }
    {
        VariavelAmbiente chave("PUMPTAGIO_CHAVE_EMBARALHAMENTO", "Kz");
        // 'A'^'K', 'b'^'z', 'c'^'K': the key repeats.
        EXPECT_EQ(EmbaralharTexto("Abc"), "0a1828");
    }
}

}  // namespace
