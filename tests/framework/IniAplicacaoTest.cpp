/*
 * Checks how TIniAplicacao picks its settings file, fills in missing connection keys and then
 * reads and writes values. Each test runs under its own temporary root, with dialogs that log a
 * cancelled answer in place of a user. The constructor does the choosing and filling, so a test
 * prepares files, title and environment first and then creates the object. After that the file on
 * disk is the shared state, which the tests inspect directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/ucIniAplicacao.h"
#include "framework/ucUtilsDB.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

// The mask drops the file type and leaves the permission bits. EXPECT is used because ASSERT
// cannot return from a function with a result; if stat fails, the zeroed structure gives 0.
unsigned Modo(const std::string& caminho) {
    struct stat st {};
    EXPECT_EQ(stat(caminho.c_str(), &st), 0) << caminho;
    return st.st_mode & 07777;
}

// Keeps the tests independent of the developer's environment: the default password variable is set
// aside, and the title and dialogs are reset after each test.
class TIniAplicacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before unsetenv, because the pointer from getenv need not stay
        // valid after the environment changes.
        if (const char* s = std::getenv("PUMPTAGIO_SENHA_BANCO_PADRAO")) senhaAntes_ = s;
        unsetenv("PUMPTAGIO_SENHA_BANCO_PADRAO");
        plat::SetDialogs(std::make_shared<plat::LoggingDialogs>([this](const std::string& l) { linhas.push_back(l); }));
    }
    void TearDown() override {
        // The logging dialogs hold a pointer to this fixture, so they must be removed before it is
        // destroyed.
        plat::SetDialogs(nullptr);
        SetTituloAplicacao("");
        if (!senhaAntes_.empty()) setenv("PUMPTAGIO_SENHA_BANCO_PADRAO", senhaAntes_.c_str(), 1);
    }
    // Without a name it gives the folder itself, ending in a slash.
    std::string Conf(const std::string& nome = "") const { return root.path() + "/Conf/" + nome; }

    testsupport::TempRoot root;
    testsupport::LogCapture log;
    std::vector<std::string> linhas;

private:
    std::string senhaAntes_;
};

// Only the server and the database name are asked for, and cancelling keeps the suggested value.
// User and password are written without a question.
TEST_F(TIniAplicacaoTest, ANewStationGetsTheFolderAndTheFourKeysInAPrivateFile) {
    const TIniAplicacao ini;
    EXPECT_TRUE(std::filesystem::is_directory(Conf()));
    EXPECT_EQ(ini.ArquivoIni(), Conf("PDVService.ini"));
    EXPECT_EQ(ini.ConexaoDados(), "BANCO DE DADOS");
    // Comparing the whole file also fixes the order of the keys and the CR LF line ends.
    EXPECT_EQ(testsupport::ReadFile(Conf("PDVService.ini")),
              "[BANCO DE DADOS]\r\nIP=localhost\r\nNOME_BASE=database\r\nUSUARIO=postgres\r\nPASSWORD=807391\r\n");
    // The file holds a password, so only its owner may read or write it.
    EXPECT_EQ(Modo(Conf("PDVService.ini")), 0600u);
    EXPECT_EQ(linhas,
              (std::vector<std::string>{"Entrada [Configuração] IP do Servidor: localhost -> Cancelar",
                                        "Entrada [Configuração] Nome do banco de dados: database -> Cancelar"}));
    // Neither the dialogs nor the log may show the password that was written.
    for (const auto& l : linhas) EXPECT_EQ(l.find("807391"), std::string::npos) << l;
    EXPECT_EQ(log.Text().find("807391"), std::string::npos);
}

// An empty value counts as missing: NOME_BASE is there but blank, so it alone is asked for and
// filled. The lower-case section name still matches.
TEST_F(TIniAplicacaoTest, PresentKeysAreNotAskedOrRewritten) {
    testsupport::WriteFile(Conf("PDVService.ini"),
                           "[banco de dados]\r\nIP=10.0.0.5\r\nUSUARIO=posto\r\nPASSWORD=outra\r\nNOME_BASE=\r\n");
    // Differs on purpose from the 0600 of a new file, to show that filling in a key keeps the
    // permissions already set.
    chmod(Conf("PDVService.ini").c_str(), 0640);
    // Must have no effect, since the file already has a password. SetUp removes the variable again
    // before the next test of this fixture.
    setenv("PUMPTAGIO_SENHA_BANCO_PADRAO", "nao-usada", 1);
    const TIniAplicacao ini;
    EXPECT_EQ(linhas, std::vector<std::string>{"Entrada [Configuração] Nome do banco de dados: database -> Cancelar"});
    EXPECT_EQ(ini.LeIniString("BANCO DE DADOS", "IP", ""), "10.0.0.5");
    EXPECT_EQ(ini.LeIniString("BANCO DE DADOS", "NOME_BASE", ""), "database");
    EXPECT_EQ(ini.LeIniString("BANCO DE DADOS", "USUARIO", ""), "posto");
    EXPECT_EQ(ini.LeIniString("BANCO DE DADOS", "PASSWORD", ""), "outra");
    EXPECT_EQ(Modo(Conf("PDVService.ini")), 0640u);
}

TEST_F(TIniAplicacaoTest, ThePointOfSaleProgramUsesItsOwnFiles) {
    // Has to come before the object is created, as the title decides which files are considered.
    SetTituloAplicacao("MoskariPDV");
    {
        const TIniAplicacao ini;
        EXPECT_EQ(ini.ArquivoIni(), Conf("Conexao.ini"));
        EXPECT_EQ(ini.ConexaoDados(), "CONEXAO_SERVIDOR");
        plat::IniFile arquivo(Conf("Conexao.ini"));
        EXPECT_EQ(arquivo.ReadString("CONEXAO_SERVIDOR", "IP", ""), "localhost");
        EXPECT_EQ(arquivo.ReadString("CONEXAO_SERVIDOR", "PASSWORD", ""), "807391");
        EXPECT_FALSE(std::filesystem::exists(Conf("PDVService.ini")));
    }
    // Conexao.ini still exists from the block above, so this shows that Pdv.ini takes precedence
    // and brings back the other section name. Its missing keys are filled in as well, as the user
    // shows.
    testsupport::WriteFile(Conf("Pdv.ini"), "[BANCO DE DADOS]\r\nIP=pdv\r\n");
    const TIniAplicacao ini;
    EXPECT_EQ(ini.ArquivoIni(), Conf("Pdv.ini"));
    EXPECT_EQ(ini.ConexaoDados(), "BANCO DE DADOS");
    EXPECT_EQ(ini.LeIniString("BANCO DE DADOS", "IP", ""), "pdv");
    EXPECT_EQ(ini.LeIniString("BANCO DE DADOS", "USUARIO", ""), "postgres");
}

// Only the exact text "True" is true, for the stored value and for the default alike: "true" in
// the file and "TRUE" as default both read as false. Integers accept the $ prefix for hexadecimal,
// so $1F gives 31, and text that is no number, such as "12a", gives the default.
TEST_F(TIniAplicacaoTest, TypedReadsAndWritesOpenTheFileEachTime) {
    TIniAplicacao ini;
    ini.GravaIniString("GERAL", "Ativo", "true");
    ini.GravaIniString("GERAL", "Ligado", "True");
    ini.GravaIniString("GERAL", "Hex", "$1F");
    ini.GravaIniString("GERAL", "Ruim", "12a");
    EXPECT_TRUE(ini.GravaIniInteger("GERAL", "Num", -42));
    EXPECT_FALSE(ini.LeIniBoolean("GERAL", "Ativo", "True"));
    EXPECT_TRUE(ini.LeIniBoolean("GERAL", "Ligado", "False"));
    EXPECT_TRUE(ini.LeIniBoolean("GERAL", "Falta", "True"));
    EXPECT_FALSE(ini.LeIniBoolean("GERAL", "Falta", "TRUE"));
    EXPECT_EQ(ini.LeIniInteger("GERAL", "Hex", 7), 31);
    EXPECT_EQ(ini.LeIniInteger("GERAL", "Ruim", 7), 7);
    EXPECT_EQ(ini.LeIniInteger("GERAL", "Falta", 7), 7);
    EXPECT_EQ(ini.LeIniInteger("GERAL", "Num", 7), -42);
    EXPECT_EQ(ini.LeIniString("GERAL", "Falta", "padrao"), "padrao");
    // Another writer's change is seen at once: nothing is kept in memory.
    plat::IniFile(ini.ArquivoIni()).WriteString("GERAL", "Num", "8");
    EXPECT_EQ(ini.LeIniInteger("GERAL", "Num", 7), 8);
    EXPECT_EQ(Modo(ini.ArquivoIni()), 0600u);

    // Redirects later calls only. The new file is created by the first write and receives just
    // that key, without the connection keys the constructor would add.
    ini.SetArquivoIni(Conf("Outro.ini"));
    ini.SetConexaoDados("OUTRA");
    EXPECT_TRUE(ini.GravaIniString("S", "K", "v"));
    EXPECT_EQ(testsupport::ReadFile(Conf("Outro.ini")), "[S]\r\nK=v\r\n");
    EXPECT_EQ(ini.ConexaoDados(), "OUTRA");
}

// The path runs through a regular file as if it were a folder, so it cannot be opened. Writes
// throw, while reads treat it like a missing file and return the default. The object is created
// first, on a good path.
TEST_F(TIniAplicacaoTest, WriteErrorsReachTheCaller) {
    TIniAplicacao ini;
    testsupport::WriteFile(Conf("arquivo"), "não é pasta");
    ini.SetArquivoIni(Conf("arquivo/x.ini"));
    EXPECT_THROW(ini.GravaIniString("S", "K", "v"), plat::EInOutError);
    EXPECT_THROW(ini.GravaIniInteger("S", "K", 1), plat::EInOutError);
    EXPECT_EQ(ini.LeIniString("S", "K", "padrao"), "padrao");
    EXPECT_EQ(ini.LeIniInteger("S", "K", 3), 3);
}

// A regular file occupies the folder's name, so the directory cannot be created and the
// constructor throws.
TEST_F(TIniAplicacaoTest, AConfFolderThatCannotBeMadeFailsTheCreation) {
    testsupport::WriteFile(root.path() + "/Conf", "não é pasta");
    EXPECT_THROW(TIniAplicacao(), plat::EInOutError);
}

// Needs a separate process, because the choice depends on the name and place of the running
// executable. The helper is copied as "Teste" so that Conf/Teste.ini beside it is its own file.
TEST_F(TIniAplicacaoTest, AProgramWithItsOwnSettingsFileUsesIt) {
    testsupport::TempDir pasta;
    const std::string programa = pasta.path() + "/Teste";
    std::filesystem::copy_file(testsupport::BinaryDir() + "/tests/ini_aplicacao_helper", programa);
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    const std::string proprio = pasta.path() + "/Conf/Teste.ini";
    // All four keys are present, so the helper has nothing to ask or fill in.
    testsupport::WriteFile(proprio, "[BANCO DE DADOS]\r\nIP=h\r\nNOME_BASE=b\r\nUSUARIO=u\r\nPASSWORD=p\r\n");
    const auto r = testsupport::RunProcess({programa}, {{"MOSKARI_ROOT", root.path()}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, proprio + "\nBANCO DE DADOS\n");
    EXPECT_EQ(r.err, "");
    // The folder under the root is still created, but no PDVService.ini appears in it.
    EXPECT_TRUE(std::filesystem::is_directory(Conf()));
    EXPECT_FALSE(std::filesystem::exists(Conf("PDVService.ini")));
}

}  // namespace
