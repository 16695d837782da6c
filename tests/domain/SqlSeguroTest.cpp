/*
 * Pins which texts may be placed in SQL as names, as code lists or inside a LIKE pattern. Each
 * table puts accepted and refused inputs side by side; the Is functions answer yes or no, and the
 * Exigir functions throw EConvertError for the same refused inputs.
 */
#include <gtest/gtest.h>

#include "domain/ucSqlSeguro.h"
#include "framework/ucUtilsSQL.h"
#include "platform/Exceptions.h"

// In the Simples form a name has no qualifier, quotes or accented letters, and an accepted name
// comes back unchanged.
TEST(SqlSeguro, Identifiers) {
    struct Caso {
        const char* nome;
        bool aceito;
    } casos[] = {
        {"nome", true},        {"UNN_CD_CODIGO_SEM_PARAR", true},
        {"c1", true},          {"_x", true},
        {"", false},           {"a b", false},
        {"a,b", false},        {"a;", false},
        {"e.nome", false},     {"\"nome\"", false},
        {"*", false},          {"nome--", false},
        {"n\xc3\xa3o", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(IsNomeSqlSimples(c.nome, TFormaNomeSql::Simples), c.aceito) << c.nome;
        if (c.aceito) {
            EXPECT_EQ(ExigirNomeSql(c.nome, TFormaNomeSql::Simples, kNomeCampoInvalido), c.nome);
        } else {
            EXPECT_THROW(ExigirNomeSql(c.nome, TFormaNomeSql::Simples, kNomeCampoInvalido), plat::EConvertError)
                << c.nome;
        }
    }
}

// The refusal names the value, with the text of the guard that refused it.
TEST(SqlSeguro, RefusalTextsNameTheValue) {
    auto mensagem = [](auto&& exigir) -> std::string {
        try {
            exigir();
        } catch (const plat::EConvertError& e) {
            return e.what();
        }
        // Reached when nothing was thrown; the empty text then fails the comparison with the
        // expected message.
        return "";
    };
    EXPECT_EQ(mensagem([] { ExigirNomeSql("a b"); }), "Nome SQL invalido: 'a b'");
    EXPECT_EQ(mensagem([] { ExigirNomeSql("e.nome", TFormaNomeSql::Simples, kNomeCampoInvalido); }),
              "Nome de campo invalido: 'e.nome'");
    // Without a form argument a qualified name is accepted, though the Simples form refused the
    // same text just above.
    EXPECT_EQ(ExigirNomeSql("e.nome"), "e.nome");
}

// Blanks around a code and a minus sign are accepted, but a tab, a plus sign, a decimal point or
// an empty item refuses the whole list. An empty list is refused too.
TEST(SqlSeguro, CodeLists) {
    struct Caso {
        const char* lista;
        bool aceita;
    } casos[] = {
        {"1", true},           {"1001,1002", true}, {" 1001 , 1002 ", true}, {"-1,2", true}, {"", false},
        {" ", false},          {",", false},        {"1,", false},           {",1", false},  {"1,,2", false},
        {"1;2", false},        {"1 2", false},      {"1.5", false},          {"+1", false},  {"1)", false},
        {"1) or (1=1", false}, {"--1", false},      {"1\t,2", false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(IsListaCodigos(c.lista), c.aceita) << "'" << c.lista << "'";
        if (!c.aceita) {
            EXPECT_THROW(ExigirListaCodigos(c.lista), plat::EConvertError) << c.lista;
        }
    }
}

// Percent, underscore and the backslash itself each gain a backslash, so a%b_c becomes a\%b\_c. A
// single quote is left alone: quoting the finished pattern is a separate step.
TEST(SqlSeguro, LikePatternsMatchOnlyThemselves) {
    struct Caso {
        const char* texto;
        const char* escapado;
    } casos[] = {
        {"", ""},       {"CARD-77", "CARD-77"}, {"%", "\\%"}, {"_", "\\_"},
        {"\\", "\\\\"}, {"a%b_c", "a\\%b\\_c"}, {"'", "'"},   {"\xc3\x87_", "\xc3\x87\\_"},
    };
    for (const auto& c : casos) EXPECT_EQ(EscaparLike(c.texto), c.escapado) << c.texto;
}
