/*
 * Exercises the connection factory and the SQL helpers of UtilsDB, judging them mostly by the
 * exact log lines they leave behind. The fixture replaces the process-wide sleeper with a
 * recorder, so the waits between connection attempts are counted instead of slept through, and a
 * test can act in the middle of them. Depending on the case, the connection goes to a PostgreSQL
 * server, a closed port, a listener that stays silent or a host name that does not resolve. Log
 * lines carry a varying connection id, which SemId masks before whole lines are compared.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>

#include "framework/ucGlobal.h"
#include "framework/ucUtilsDB.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"
#include "support/PgTestDatabase.h"
#include "support/SilentListener.h"
#include "support/TestSupport.h"

namespace {

// Records the factory's pauses instead of sleeping, and runs a step on a given pause.
class PausaGravada : public plat::Sleeper {
public:
    // One entry in milliseconds for each Sleep call, so the size is also the number of pauses so
    // far.
    std::vector<long> pausas;
    // Receives the number of the pause counting from 1, because the entry is pushed before the
    // call. When it is left empty the pause is just recorded.
    std::function<void(int)> aoPausar;
    void Sleep(std::chrono::milliseconds ms) override {
        pausas.push_back(static_cast<long>(ms.count()));
        if (aoPausar) aoPausar(static_cast<int>(pausas.size()));
    }
};

// A TCP port on 127.0.0.1 where nothing listens.
std::string PortaLivre() {
    // The zeroed address asks for port 0, which makes the kernel pick a free one. Closing the
    // socket gives the port up again, so connecting to it is refused until something else binds
    // it, as one test later does on purpose.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    // Overwrites the address with the one really bound, since after bind the structure still holds
    // port 0. The port comes back in network byte order, hence ntohs below.
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return std::to_string(ntohs(a.sin_port));
}

// Returns copies in which the digits after "id_conexao: " become N, for example "(id_conexao: 17)"
// becomes "(id_conexao: N)". Lines without an id pass through unchanged.
std::vector<std::string> SemId(const std::vector<std::string>& linhas) {
    std::vector<std::string> out;
    for (const auto& l : linhas) out.push_back(std::regex_replace(l, std::regex("id_conexao: \\d+"), "id_conexao: N"));
    return out;
}

}  // namespace

// Installs the recorder before each test and hands back nullptr afterwards, because the sleeper is
// shared by the whole process and would otherwise stay in place for later tests. GoogleTest builds
// a new fixture for each test, so the list of pauses starts empty.
class UtilsDBTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;
    testsupport::LogCapture log;
    std::shared_ptr<PausaGravada> pausa = std::make_shared<PausaGravada>();
    void SetUp() override { plat::SetSleeper(pausa); }
    void TearDown() override { plat::SetSleeper(nullptr); }

    std::unique_ptr<plat::PgConnection> Conectar(const std::string& ip, const std::string& base,
                                                 const std::string& porta, bool& conectado) {
        return UtilsDB::getConexao(conectado, ip, base, porta, "origemTeste", testsupport::PgTestDatabase::User(),
                                   testsupport::PgTestDatabase::Password());
    }
};

TEST_F(UtilsDBTest, IniDrivenConnectionLogsOneAttemptAndNoPassword) {
    testsupport::PgTestDatabase db;
    // No address is passed here, so the factory must find the server through its settings. The
    // DataBase and Server checks below prove that it reached the database owned by db.
    auto con = UtilsDB::getConexao("getConexao1");
    ASSERT_NE(con, nullptr);
    EXPECT_TRUE(con->Connected());
    // The table name is compared with its case, so the lower-case name is found and the upper-case
    // one is not.
    EXPECT_TRUE(ExisteTabela(*con, "empresa"));
    EXPECT_FALSE(ExisteTabela(*con, "EMPRESA"));
    EXPECT_EQ(GetParametroConexao(*con, "DataBase"), db.Name());
    EXPECT_EQ(GetParametroConexao(*con, "Server"), db.Host());
    UtilsDB::RemoveConexao(*con);
    // The list is compared as a whole: one line for the attempt, one for the success and one for
    // the removal. An additional line fails the test, and so does losing the blank at the end of
    // the removal line.
    EXPECT_EQ(SemId(log.Messages()),
              (std::vector<std::string>{
                  "conexao_banco - Tentativa 1/10 - Criando nova conexao (id_conexao: N) - getConexao1",
                  "Conexao bem-sucedida na tentativa 1",
                  "ERRO->conexao_banco - Remove conexao - (id_conexao: N) ",
              }));
    EXPECT_EQ(log.Text().find(db.Password()), std::string::npos);
    EXPECT_TRUE(pausa->pausas.empty());
}

TEST_F(UtilsDBTest, ServerDownGivesTenAttemptsThreeSecondsApart) {
    const std::string porta = PortaLivre();
    // Preset to the opposite of the expected result, so the check shows that the factory really
    // writes the flag on failure.
    bool conectado = true;
    EXPECT_EQ(Conectar("127.0.0.1", "posto", porta, conectado), nullptr);
    EXPECT_FALSE(conectado);
    // Ten pauses for ten attempts mean that the factory also waits after the last failure, not
    // just between attempts.
    EXPECT_EQ(pausa->pausas, std::vector<long>(10, 3000));
    auto linhas = SemId(log.Messages());
    // Two lines for each of the ten attempts plus one closing line. The assertion stops the test
    // here because the indexes below rely on that size.
    ASSERT_EQ(linhas.size(), 21u);
    for (int i = 1; i <= 10; ++i) {
        // Attempt i logs its start at index 2*(i-1) and its failure at 2*i-1, so attempt 3 is
        // found at 4 and 5.
        EXPECT_EQ(linhas[2 * (i - 1)], "conexao_banco - Tentativa " + std::to_string(i) +
                                           "/10 - Criando nova conexao (id_conexao: N) - origemTeste");
        // rfind with position 0 can match just at the start, so a result of 0 means "begins with".
        // The error text that follows is left out of the comparison.
        EXPECT_EQ(linhas[2 * i - 1].rfind("Tentativa " + std::to_string(i) + " falhou ao conectar: ", 0), 0u);
    }
    EXPECT_EQ(linhas[20].rfind("Falha ao conectar apos 10 tentativas. Ultimo erro: connection to server at", 0), 0u)
        << linhas[20];
    EXPECT_EQ(log.Text().find(testsupport::PgTestDatabase::Password()), std::string::npos);
}

// A refused connection is retried, but a server that answers with an error, or a host name that
// cannot be resolved, would give the same result again. Such cases must stop after the first
// attempt without a pause.
TEST_F(UtilsDBTest, AnswersOfAServerAndBadHostNamesEndTheAttemptsAtOnce) {
    struct Case {
        std::string ip, base;
    } cases[] = {
        {"127.0.0.1", "base_que_nao_existe"},
        {"localhost", "base_que_nao_existe"},  // the server listens on 127.0.0.1 only
        {"host-que-nao-existe.invalid", "posto"},
    };
    for (const auto& c : cases) {
        // The log keeps growing across the cases, so each one counts its lines from here.
        const size_t antes = log.Messages().size();
        bool conectado = true;
        EXPECT_EQ(Conectar(c.ip, c.base, testsupport::PgTestDatabase::Port(), conectado), nullptr);
        auto linhas = log.Messages();
        // The three lines are the start of the attempt, its failure and the closing line.
        ASSERT_EQ(linhas.size() - antes, 3u) << c.ip;
        EXPECT_EQ(linhas.back().rfind("Falha ao conectar apos 1 tentativas. Ultimo erro: ", 0), 0u) << linhas.back();
    }
    // The recorder is not cleared between cases, so a single check after the loop covers the three
    // of them.
    EXPECT_TRUE(pausa->pausas.empty());
}

// Here the connection ends by timeout rather than by refusal. The "timeout expired" text tells the
// two apart, and unlike a refusal a timeout is not tried again.
TEST_F(UtilsDBTest, AServerThatNeverAnswersCostsOneAttempt) {
    testsupport::SilentListener silent;
    ASSERT_NE(silent.Port(), 0);
    bool conectado = true;
    EXPECT_EQ(Conectar("127.0.0.1", "posto", silent.PortText(), conectado), nullptr);
    EXPECT_FALSE(conectado);
    const auto linhas = SemId(log.Messages());
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], "conexao_banco - Tentativa 1/10 - Criando nova conexao (id_conexao: N) - origemTeste");
    EXPECT_EQ(linhas[1].rfind("Tentativa 1 falhou ao conectar: ", 0), 0u) << linhas[1];
    EXPECT_NE(linhas[1].find("timeout expired"), std::string::npos) << linhas[1];
    EXPECT_EQ(linhas[2].rfind("Falha ao conectar apos 1 tentativas. Ultimo erro: ", 0), 0u) << linhas[2];
    EXPECT_TRUE(pausa->pausas.empty());
}

TEST_F(UtilsDBTest, AServerStartedDuringTheAttemptsIsReached) {
    const std::string porta = PortaLivre();
    // A folder of its own: runs in PID namespaces of their own share process ids.
    const testsupport::TempDir dir;
    const std::string pasta = dir.path() + "/pg";
    const std::string script = testsupport::SourceDir() + "/scripts/pg-throwaway";
    // Starts a server on the chosen port during the second pause, that is, after attempt 2 failed
    // and before attempt 3 begins. The lambda borrows the locals by reference, which holds because
    // they outlive the Conectar call that triggers it. A failed ASSERT inside leaves just the
    // lambda, not the test.
    pausa->aoPausar = [&](int n) {
        if (n == 2) {
            // The server's own user must reach its folder.
            ASSERT_EQ(std::system(("chmod 755 " + dir.path() + " && mkdir -p " + pasta + " && chmod 755 " + pasta +
                                   " && " + script + " start " + pasta + " " + porta + " >/dev/null 2>&1")
                                      .c_str()),
                      0);
        }
    };
    bool conectado = false;
    auto con = Conectar("127.0.0.1", "postgres", porta, conectado);
    // The server runs as a process of its own and would outlive the test, so it is stopped here,
    // before the checks. Nothing below uses con any more; the checks look at the flag, the pauses
    // and the log.
    std::system((script + " stop " + pasta + " >/dev/null 2>&1; rm -rf " + pasta).c_str());
    EXPECT_TRUE(conectado);
    EXPECT_EQ(pausa->pausas.size(), 2u);
    EXPECT_EQ(log.Messages().back(), "Conexao bem-sucedida na tentativa 3");
}

TEST_F(UtilsDBTest, OneArgumentFormRaisesAndWindowFormCallsTheHook) {
    const std::string conf = plat::MapPath("C:\\Moskari\\Conf");
    plat::ForceDirectories(conf);
    plat::IniFile ini(plat::JoinPath(conf, "PDVService.ini"));
    ini.WriteString("BANCO DE DADOS", "IP", "127.0.0.1");
    ini.WriteString("BANCO DE DADOS", "PORTA", testsupport::PgTestDatabase::Port());
    // The server answers that this database does not exist, which ends the attempts after the
    // first, so both calls below fail without going through ten rounds.
    ini.WriteString("BANCO DE DADOS", "NOME_BASE", "base_que_nao_existe");
    try {
        UtilsDB::getConexao("SistemaGerenciamento");
        // Reached only when the call returns without throwing, which would mean that the failure
        // went unreported.
        ADD_FAILURE();
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), "Erro ao conectar no banco de dados: Erro ao conectar no banco de dados");
    }
    std::string aberto;
    // The hook writes to a local by reference, so it is removed right after the call. With true as
    // first argument a failed connection returns null and passes the settings file path to this
    // hook instead of throwing.
    UtilsDB::SetAbrirConfigurador([&](const std::string& arquivo) { aberto = arquivo; });
    EXPECT_EQ(UtilsDB::getConexao(true, "getConexao1"), nullptr);
    UtilsDB::SetAbrirConfigurador(nullptr);
    EXPECT_EQ(aberto, UtilsDB::ArquivoConfiguracao());
    EXPECT_EQ(aberto, plat::JoinPath(conf, "PDVService.ini"));
}

TEST_F(UtilsDBTest, SqlHelpers) {
    testsupport::PgTestDatabase db;
    auto con = db.Connect();
    // The result is the number of rows touched, 2 for codes 3 and 4. Setting the column to itself
    // leaves the data as it was, and false as last argument keeps the statement out of the log.
    EXPECT_EQ(UtilsDB::ExecutarSqlDireto("UPDATE bombas SET codbom = codbom WHERE codbom IN (3, 4)", *con, false), 2);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(UtilsDB::ExecutarSqlConteudoCampo("select 42", *con, false), 42);
    EXPECT_EQ(UtilsDB::ExecutarSqlConteudoCampo("select 1 where false", *con, false), 0);
    // A query that fails yields 0 just like one that finds no row, so the value alone cannot tell
    // them apart. The difference is in the log, which gets the error even though false was passed.
    EXPECT_EQ(UtilsDB::ExecutarSqlConteudoCampo("select * from nada", *con, false), 0);
    // With true the statement itself is logged. Here usu_ds_senha is an alias and not the column
    // being compared, and the literals are expected as written.
    UtilsDB::ExecutarSqlDireto("select 'x' as usu_ds_senha where 'segredo' = 'segredo'", *con, true);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "ERRO->SqlErro1 select * from nada - relation \"nada\" does not exist",
                                  "select 'x' as usu_ds_senha where 'segredo' = 'segredo'",
                              }));
    plat::PgConnection longa;
    // The host has 120 characters. After the failed Open its settings can still be queried, but
    // the value comes back cut to 100, and an unknown parameter name gives an empty text.
    plat::PgConnectSettings s{std::string(120, 'h'), "b", "1", "u", "p", "app", 3};
    EXPECT_THROW(longa.Open(s), plat::EDatabaseError);
    EXPECT_EQ(GetParametroConexao(longa, "server"), std::string(100, 'h'));
    EXPECT_EQ(GetParametroConexao(longa, "nada"), "");
}

// The settings file cannot be used: one line naming it and what is wrong,
// before the attempts, which then go to the defaults (localhost:5432).
TEST_F(UtilsDBTest, UnusableSettingsFileIsNamedBeforeTheAttempts) {
    const std::string conf = plat::MapPath("C:\\Moskari\\Conf");
    const std::string arquivo = plat::JoinPath(conf, "PDVService.ini");
    struct Case {
        const char* nome;
        // The case with a NUL gives its length, 28, explicitly, because a string built from the
        // bare literal would end at the NUL and lose the line break after it.
        std::string conteudo;  // "" with pasta: a folder in its place
        bool existe, pasta;
        const char* problema;
    } cases[] = {
        {"missing", "", false, false, "nao encontrado"},
        {"empty", "", true, false, "sem secao BANCO DE DADOS"},
        {"NUL byte", std::string("[BANCO DE DADOS]\r\nPORTA=1\0\r\n", 28), true, false, "ilegivel"},
        {"folder", "", true, true, "ilegivel"},
        {"no section", "[OUTRA]\r\nIP=10.9.9.9\r\nPORTA=1\r\n", true, false, "sem secao BANCO DE DADOS"},
    };
    for (const auto& c : cases) {
        // The "folder" case leaves a directory where the next case must write a file, so the whole
        // tree is removed before each one.
        std::filesystem::remove_all(conf);
        plat::ForceDirectories(conf);
        if (c.pasta)
            plat::ForceDirectories(arquivo);
        else if (c.existe)
            testsupport::WriteFile(arquivo, c.conteudo);
        const size_t antes = log.Messages().size();
        EXPECT_THROW(UtilsDB::getConexao("getConexao1"), plat::Exception) << c.nome;
        auto linhas = log.Messages();
        // Asks for at least two new lines, because both antes and antes + 1 are indexed below.
        ASSERT_GT(linhas.size(), antes + 1) << c.nome;
        EXPECT_EQ(linhas[antes], "Arquivo de configuracao " + arquivo + ": " + c.problema + "; usando padrao")
            << c.nome;
        EXPECT_EQ(linhas[antes + 1].rfind("conexao_banco - Tentativa 1/10", 0), 0u) << c.nome;
        EXPECT_NE(log.Text().find("port 5432 failed"), std::string::npos) << c.nome << ": the defaults are used";
    }
}

TEST_F(UtilsDBTest, PortOutsideTheRangeIsNamedAndStillUsed) {
    const std::string conf = plat::MapPath("C:\\Moskari\\Conf");
    const std::string arquivo = plat::JoinPath(conf, "PDVService.ini");
    plat::ForceDirectories(conf);
    struct Case {
        std::string porta;
        // 1 and 65535 are the ends of the accepted range, 0 and 65536 the first values outside it.
        bool valida;
    } cases[] = {{"abc", false}, {"0", false},      {"65536", false}, {"-1", false},
                 {"", false},    {"1\x01x", false}, {"1", true},      {"65535", true}};
    for (const auto& c : cases) {
        testsupport::WriteFile(arquivo,
                               "[BANCO DE DADOS]\r\nIP=127.0.0.1\r\nNOME_BASE=posto\r\nPORTA=" + c.porta + "\r\n");
        const size_t antes = log.Messages().size();
        // Valid ports must fail as well, so the test counts on no server answering at ports 1 and
        // 65535.
        EXPECT_THROW(UtilsDB::getConexao("getConexao1"), plat::Exception) << c.porta;
        auto linhas = log.Messages();
        ASSERT_GT(linhas.size(), antes) << c.porta;
        std::string mostrado = c.porta;
        // The log shows control characters as '?', so the port with byte 0x01 in the middle is
        // expected as '1?x'. The unsigned cast keeps bytes from 0x80 up from comparing as negative
        // numbers.
        for (char& ch : mostrado)
            if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
        // An invalid port adds one warning before the first attempt. For "0" the warning is at
        // antes and the attempt at antes + 1; for "1" the attempt is already at antes.
        const size_t tentativa = c.valida ? antes : antes + 1;
        if (!c.valida) {
            EXPECT_EQ(linhas[antes], "Arquivo de configuracao " + arquivo + ": PORTA invalida: '" + mostrado + "'");
        }
        ASSERT_GT(linhas.size(), tentativa) << c.porta;
        EXPECT_EQ(linhas[tentativa].rfind("conexao_banco - Tentativa 1/10", 0), 0u) << c.porta << ": used as read";
    }
}
