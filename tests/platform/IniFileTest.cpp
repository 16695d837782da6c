/*
 * Checks the settings-file class against real files: each IniFile test fills a temporary folder,
 * reads or writes through IniFile, then compares the values returned or the exact bytes on disk.
 * Because whole files are compared, line breaks, comments, section order and key spelling are part
 * of what is fixed here. The write tests also look at what surrounds the text: mode, owner,
 * symbolic links, left-over temporary files and the state after a failure. Some change settings of
 * the whole process (umask, file size limit, a signal handler) and put them back before checking
 * the files. A last test covers the mapping of station paths to local ones.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace plat;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(IniFile, ReadsSectionsAndKeysInAnyLetterCase) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/Pdv.ini";
    WriteFile(path, "; comment\r\n[CONFIGURAÇÃO]\r\n LOGANTIGO = SIM \r\n[Banco de Dados]\nIP=10.0.0.1\n");
    IniFile ini(path);
    // Letter case is folded beyond ASCII, since Ç and à must match ç and ã. The blanks around the
    // key and the value are dropped: " LOGANTIGO = SIM " is read as "SIM".
    EXPECT_EQ(ini.ReadString("configuração", "logantigo", ""), "SIM");
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "ip", ""), "10.0.0.1");
    EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "PORTA", "5432"), "5432");
    EXPECT_EQ(ini.ReadString("NADA", "IP", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("BANCO DE DADOS", "IP", 7), 7);
}

TEST(IniFile, FindsTheFileIgnoringLetterCase) {
    testsupport::TempDir dir;
    WriteFile(dir.path() + "/PDV.INI", "[A]\nk=v\n");
    // The name asked for differs from the one on disk, so on a case-sensitive file system opening
    // the path as given would find nothing and "v" could not come back.
    EXPECT_EQ(IniFile(dir.path() + "/Pdv.ini").ReadString("a", "K", ""), "v");
}

TEST(IniFile, ReadsWindows1252Files) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/x.ini";
    // These bytes are Ç, à and ã in Windows-1252 and are not valid UTF-8, as no continuation byte
    // follows them. The reader has to convert them for the UTF-8 literals below to match.
    WriteFile(path, "[CONFIGURA\xC7\xC3O]\r\nNOME=Jo\xE3o\r\n");
    EXPECT_EQ(IniFile(path).ReadString("CONFIGURAÇÃO", "NOME", ""), "João");
}

TEST(IniFile, ByteOrderMarksAtTheStartNeverHideTheFirstSection) {
    // An editor that adds a mark to a file that has one leaves two: the
    // section behind them is read, and a key written there is read back.
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/PDVService.ini";
    for (const std::string marks :
         {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF"}) {
        // A mark takes three bytes, so the trace shows how many marks the file starts with: 1, 2
        // or 3.
        SCOPED_TRACE(marks.size() / 3);
        WriteFile(path, marks + "[BANCO DE DADOS]\r\nIP=10.0.0.9\r\n");
        IniFile ini(path);
        EXPECT_EQ(ini.ReadString("BANCO DE DADOS", "IP", ""), "10.0.0.9");
        ini.WriteString("BANCO DE DADOS", "PORTA", "5433");
        // The rewrite drops the marks altogether, and the new key takes the CRLF ending of the
        // lines around it.
        EXPECT_EQ(ReadFile(path), "[BANCO DE DADOS]\r\nIP=10.0.0.9\r\nPORTA=5433\r\n");
        // A fresh object has only the disk to read from, so the value cannot come from what the
        // first one still holds.
        EXPECT_EQ(IniFile(path).ReadString("BANCO DE DADOS", "PORTA", ""), "5433");
    }
}

TEST(IniFile, WritingKeepsOtherLinesAndAddsMissingOnes) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/s.ini";
    WriteFile(path, "; keep me\r\n[BANCO DE DADOS]\r\nIP=1.2.3.4\r\nPORTA=5432\r\n\r\n[OUTRA]\r\nX=1\r\n");
    IniFile ini(path);
    // Section and key are found in any letter case, but the line is rewritten with the caller's
    // spelling of the key: "IP" becomes "ip", while the section header keeps its own capitals.
    ini.WriteString("banco de dados", "ip", "127.0.0.1");
    // A missing key goes after the last key of its section, before the blank line that parts it
    // from [OUTRA]. A missing section goes to the end of the file behind a blank line of its own.
    ini.WriteString("BANCO DE DADOS", "NOME_BASE", "posto");
    ini.WriteString("NOVA", "K", "v");
    EXPECT_EQ(ReadFile(path),
              "; keep me\r\n[BANCO DE DADOS]\r\nip=127.0.0.1\r\nPORTA=5432\r\nNOME_BASE=posto\r\n\r\n[OUTRA]\r\nX=1\r\n"
              "\r\n[NOVA]\r\nK=v\r\n");
    EXPECT_EQ(IniFile(path).ReadString("NOVA", "k", ""), "v");
}

namespace {

// Follows symbolic links, so a link reports the mode of the file it names. When stat fails the
// test is marked as failed but goes on with a zeroed structure.
struct stat Estado(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Files of a folder other than the given one (a left-over temporary file).
std::vector<std::string> Outros(const std::string& folder, const std::string& name) {
    std::vector<std::string> out;
    // The iterator skips only "." and "..", so a hidden temporary file would be listed as well. It
    // does not go into subfolders.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename() != name) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace

TEST(IniFile, AWriteKeepsTheModeAndOwnerOfTheFileItReplaces) {
    struct Caso {
        mode_t modo;
        uid_t dono;
        gid_t grupo;
    };
    // The tests run as root, who may hand a file to any owner.
    const Caso casos[] = {{0600, 0, 0},       {0640, 0, 0},    {0644, 0, 0},
                          {0600, 1234, 2345}, {0640, 0, 2345}, {02640, 1234, 2345}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.modo) + " " + std::to_string(c.dono) + ":" + std::to_string(c.grupo));
        testsupport::TempDir dir;
        const std::string path = dir.path() + "/PDVService.ini";
        WriteFile(path, "[BANCO DE DADOS]\r\nIP=10.0.0.1\r\nSENHA=segredo\r\n");
        ASSERT_EQ(::chmod(path.c_str(), c.modo), 0);
        // Linux may clear set-id bits on a chown, but it keeps the set-group-ID bit of a file
        // without group execute permission. That is why the 02640 set one line earlier is still in
        // place here.
        ASSERT_EQ(::chown(path.c_str(), c.dono, c.grupo), 0);

        IniFile(path).WriteString("BANCO DE DADOS", "IP", "127.0.0.1");

        const struct stat st = Estado(path);
        // The mask drops the file type and keeps the set-id and sticky bits, so 02640 is compared
        // whole, not just as 0640.
        EXPECT_EQ(st.st_mode & 07777, c.modo);
        EXPECT_EQ(st.st_uid, c.dono);
        EXPECT_EQ(st.st_gid, c.grupo);
        EXPECT_EQ(ReadFile(path), "[BANCO DE DADOS]\r\nIP=127.0.0.1\r\nSENHA=segredo\r\n");
        EXPECT_TRUE(Outros(dir.path(), "PDVService.ini").empty());
    }
}

TEST(IniFile, ANewSettingsFileIsTheOwnersAlone) {
    testsupport::TempDir dir;
    const mode_t antes = ::umask(0);  // even a permissive umask gives 0600
    const std::string path = dir.path() + "/Conf/PDVService.ini";
    // The Conf folder has not been made by the test: the write has to create it before the file.
    IniFile(path).WriteString("BANCO DE DADOS", "SENHA", "segredo");
    ::umask(antes);
    EXPECT_EQ(Estado(path).st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(path), "[BANCO DE DADOS]\r\nSENHA=segredo\r\n");
}

TEST(IniFile, AWriteThroughALinkReplacesTheFileItNames) {
    testsupport::TempDir dir;
    const std::string real = dir.path() + "/real.ini";
    WriteFile(real, "[A]\r\nK=1\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The link's target is relative, so it has to be resolved from the folder of the link, not
    // from the working directory of the process.
    ASSERT_EQ(::symlink("real.ini", (dir.path() + "/PDVService.ini").c_str()), 0);

    IniFile(dir.path() + "/PDVService.ini").WriteString("A", "K", "2");

    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave real.ini with the old value.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/PDVService.ini"));
    EXPECT_EQ(ReadFile(real), "[A]\r\nK=2\r\n");
    EXPECT_EQ(Estado(real).st_mode & 07777, 0640u);
}

TEST(IniFile, AFailedWriteLeavesTheFileAsItWas) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/PDVService.ini";
    const std::string original = "[BANCO DE DADOS]\r\nSENHA=segredo\r\n";
    WriteFile(path, original);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    IniFile ini(path);
    {
        // Files of this process may not grow past 16 bytes: the new text cannot be written.
        struct rlimit antes {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write past
        // the limit returns an error, which can then surface as EInOutError.
        const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limite = antes;
        // Only the soft limit is lowered, so the saved one can be restored. Sixteen bytes hold
        // just "[BANCO DE DADOS]" without its line break, so the text cannot fit.
        limite.rlim_cur = 16;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
        EXPECT_THROW(ini.WriteString("BANCO DE DADOS", "IP", "127.0.0.1"), EInOutError);
        ::setrlimit(RLIMIT_FSIZE, &antes);
        std::signal(SIGXFSZ, sinal);
    }
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(Estado(path).st_mode & 07777, 0600u);
    EXPECT_TRUE(Outros(dir.path(), "PDVService.ini").empty());

    // The target being a folder: refused, the folder untouched.
    const std::string pasta = dir.path() + "/Pasta.ini";
    std::filesystem::create_directory(pasta);
    EXPECT_THROW(IniFile(pasta).WriteString("A", "K", "v"), EInOutError);
    EXPECT_TRUE(std::filesystem::is_directory(pasta));
    // A temporary file placed inside the target folder would show up here.
    EXPECT_TRUE(std::filesystem::is_empty(pasta));
}

// A line break or NUL in a section, key or value would write lines of its
// own (a second section header, another NOME_BASE): refused, naming the key,
// the file as it was, and nothing of it kept for the next write.
TEST(IniFile, ALineBreakOrNulInAWriteIsRefused) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/PDVService.ini";
    const std::string original = "[BANCO DE DADOS]\r\nIP=localhost\r\nNOME_BASE=posto\r\n";
    const std::string ataque = "x\r\n[BANCO DE DADOS]\r\nNOME_BASE=outra";
    struct Caso {
        // The last field is the key as the error message shows it, with its line breaks written
        // out as \r and \n so that the message stays on one line.
        std::string section, key, value, named;
    };
    // The explicit length of 3 keeps the text after the NUL, which a plain literal would cut off
    // to "a". In the last case the break is in the section, yet the message still names the key,
    // IP.
    const Caso casos[] = {
        {"BANCO DE DADOS", "IP", ataque, "IP"},
        {"BANCO DE DADOS", "IP", "a\rb", "IP"},
        {"BANCO DE DADOS", "IP", "a\nb", "IP"},
        {"BANCO DE DADOS", "IP", std::string("a\0b", 3), "IP"},
        {"BANCO DE DADOS", "IP\r\nNOME_BASE", "outra", "IP\\r\\nNOME_BASE"},
        {"BANCO DE DADOS]\r\n[X", "IP", "1", "IP"},
    };
    for (const auto& c : casos) {
        WriteFile(path, original);
        IniFile ini(path);
        try {
            ini.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << c.named << ": no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(std::string(e.what()), "Não foi possível gravar o arquivo " + path + ": a chave " + c.named +
                                                 " tem quebra de linha ou caractere nulo");
        }
        EXPECT_EQ(ReadFile(path), original) << c.named;
        // The same object writes again, so a refused entry left in its memory would land in the
        // file beside PORTA.
        ini.WriteString("BANCO DE DADOS", "PORTA", "5432");
        EXPECT_EQ(ReadFile(path), "[BANCO DE DADOS]\r\nIP=localhost\r\nNOME_BASE=posto\r\nPORTA=5432\r\n") << c.named;
    }
}

TEST(Paths, MapsStationPathsUnderTheRootInAnyLetterCase) {
    testsupport::TempRoot root;
    ForceDirectories(root.path() + "/LOG");
    // The folder on disk is LOG, so both "LOG" and "Log" have to end up there rather than in a
    // second folder that differs only in case. The trailing separator is kept.
    EXPECT_EQ(MapPath("C:\\Moskari\\LOG\\Pumptagio\\"), root.path() + "/LOG/Pumptagio/");
    EXPECT_EQ(MapPath("C:\\MOSKARI\\Log\\PDV\\"), root.path() + "/LOG/PDV/");
    EXPECT_EQ(MapPath("c:\\moskari\\Conf\\Ip.ini"), root.path() + "/Conf/Ip.ini");
    // A path outside the station folder is not moved under the root: only its backslashes change.
    EXPECT_EQ(MapPath("D:\\other\\x"), "D:/other/x");
}
