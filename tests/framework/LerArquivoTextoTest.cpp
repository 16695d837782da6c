/*
 * Checks that LerArquivoTexto returns UTF-8 text with CR LF line ends whatever the encoding and
 * breaks on disk, and how DividirLinhas cuts text into lines. The reading tests put their input in
 * a temporary folder or root and compare the returned string whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ucGlobal.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

TEST(LerArquivoTexto, DecodesAndEndsEveryLineWithCrLf) {
    struct Caso {
        const char* nome;
        std::string bytes;
        std::string texto;
    };
    // The UTF-16 inputs carry zero bytes, so their length is given: the mark plus four two-byte
    // units make 10. Without it the string would end at the first zero.
    const std::vector<Caso> casos = {
        {"utf-8 com BOM e CR LF", "\xEF\xBB\xBF-- x\r\nselect '\xC3\xA7'\r\n", "-- x\r\nselect '\xC3\xA7'\r\n"},
        {"so LF, sem quebra final", "a\n\nb", "a\r\n\r\nb\r\n"},
        {"CR isolado", "a\rb\r\n", "a\r\nb\r\n"},
        {"Windows-1252", "a\xE7\xE3o\r\n", "a\xC3\xA7\xC3\xA3o\r\n"},
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xE7\0",
                     10),
         "a\r\n\xC3\xA7\r\n"},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\n", 6), "a\r\n"},
        {"vazio", "", ""},
    };
    testsupport::TempDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string arquivo = plat::JoinPath(dir.path(), "texto.txt");
        testsupport::WriteFile(arquivo, c.bytes);
        EXPECT_EQ(LerArquivoTexto(arquivo), c.texto);
    }
}

TEST(LerArquivoTexto, MissingFileGivesEmptyText) {
    testsupport::TempDir dir;
    EXPECT_EQ(LerArquivoTexto(plat::JoinPath(dir.path(), "nao_existe.txt")), "");
    // A folder reads as empty text too, just like a missing file.
    EXPECT_EQ(LerArquivoTexto(dir.path()), "");
    EXPECT_EQ(LerArquivoTexto("nao_existe_ao_lado_do_executavel.txt"), "");
}

TEST(LerArquivoTexto, WindowsPathsGoUnderTheStationRoot) {
    testsupport::TempRoot root;
    plat::ForceDirectories(plat::JoinPath(root.path(), "Conf"));
    testsupport::WriteFile(plat::JoinPath(root.path(), "Conf/Teste.txt"), "linha");
    // "C:\Moskari" gives way to the temporary root, and backslashes become separators.
    EXPECT_EQ(LerArquivoTexto("C:\\Moskari\\Conf\\Teste.txt"), "linha\r\n");
}

TEST(DividirLinhas, SplitsAsATextListDoes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(DividirLinhas(""), V{});
    EXPECT_EQ(DividirLinhas("a"), V{"a"});
    EXPECT_EQ(DividirLinhas("a\r\n"), V{"a"});
    EXPECT_EQ(DividirLinhas("a\r\n\r\nb"), (V{"a", "", "b"}));
    // A lone break holds one empty line, whereas empty text holds none.
    EXPECT_EQ(DividirLinhas("\n"), V{""});
    // LF CR is not a pair: LF ends "a", CR ends an empty line.
    EXPECT_EQ(DividirLinhas("a\n\rb"), (V{"a", "", "b"}));
}
