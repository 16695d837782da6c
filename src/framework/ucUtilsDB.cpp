/*
 * Opens PostgreSQL connections with a bounded number of attempts and runs small SQL statements on
 * a connection the caller holds. The INI-driven getConexao picks the settings file, fills gaps
 * with defaults and hands the values to the lowest form, which makes the attempts and reports
 * failure as null. The INI-driven form turns that null into an exception or a call to the
 * installed settings window. The title and the window callback are process-wide and share one
 * mutex.
 */
#include "framework/ucUtilsDB.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "framework/ucConfiguracao.h"
#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "framework/ucSegredos.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PgQuery.h"

namespace {

constexpr int kTentativas = 10;
constexpr std::chrono::milliseconds kEspera{3000};
const char* kSecao = "BANCO DE DADOS";
const char* kErroConexao = "Erro ao conectar no banco de dados";

// Guards gTitulo and gAbrirConfigurador. It is not recursive, so code holding it must not call
// TituloAplicacao or another function that takes it.
std::mutex gLock;
std::string gTitulo;
UtilsDB::TAbrirConfigurador gAbrirConfigurador;

int NovoIdConexao() {
    // One generator per thread, so drawing a number needs no lock. Two connections may draw the
    // same number, so it must not serve as a unique key.
    thread_local std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 999998)(gerador);
}

// Only a server starting up, or an address where nothing listens yet, is
// worth waiting for; a server that let the connect time out is asked once.
bool TentarDeNovo(plat::PgConnectFailure falha) {
    return falha == plat::PgConnectFailure::NoAnswer || falha == plat::PgConnectFailure::StartingUp;
}

// Control characters of a name or value read from outside would break the
// log line in two: each becomes '?'.
std::string ParaLog(std::string texto) {
    // The cast matters where char is signed: the bytes of accented UTF-8 letters would be negative
    // there, count as below 0x20 and turn into '?'.
    for (char& c : texto)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return texto;
}

// What keeps the settings file from being used, or empty when it can be.
std::string ProblemaConfiguracao(const plat::IniFile& ini) {
    struct stat st {};
    // Only ENOENT counts as a missing file; any other failure, such as a folder that may not be
    // searched, is reported as unreadable.
    if (::stat(ini.FileName().c_str(), &st) != 0) return errno == ENOENT ? "nao encontrado" : "ilegivel";
    // Checked before the open, because opening a FIFO for reading would block until a writer came.
    if (!S_ISREG(st.st_mode)) return "ilegivel";
    std::ifstream in(ini.FileName(), std::ios::binary);
    if (!in) return "ilegivel";
    const std::string conteudo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || conteudo.find('\0') != std::string::npos) return "ilegivel";
    if (!ini.SectionExists(kSecao)) return std::string("sem secao ") + kSecao;
    return "";
}

bool PortaValida(const std::string& porta) {
    // The order of the checks protects std::stoi: with one to five characters, all digits, it can
    // neither throw nor overflow. "65536" gets past both checks and fails the range at the end.
    if (porta.empty() || porta.size() > 5) return false;
    for (char c : porta)
        if (c < '0' || c > '9') return false;
    const int n = std::stoi(porta);
    return n >= 1 && n <= 65535;
}

void AbrirConfigurador(const std::string& arquivo) {
    UtilsDB::TAbrirConfigurador abrir;
    {
        // The callback is copied under the lock and called after its release, so a window that
        // asks for the title or installs another callback does not deadlock.
        std::lock_guard<std::mutex> g(gLock);
        abrir = gAbrirConfigurador;
    }
    if (abrir) abrir(arquivo);
}

}  // namespace

std::string TituloAplicacao() {
    std::lock_guard<std::mutex> g(gLock);
    return gTitulo;
}

void SetTituloAplicacao(const std::string& psTitulo) {
    std::lock_guard<std::mutex> g(gLock);
    gTitulo = psTitulo;
}

void UtilsDB::SetAbrirConfigurador(TAbrirConfigurador abrir) {
    std::lock_guard<std::mutex> g(gLock);
    gAbrirConfigurador = std::move(abrir);
}

std::unique_ptr<plat::PgConnection> UtilsDB::getConexao(bool& conectado, const std::string& Server,
                                                        const std::string& DataBase, const std::string& Port,
                                                        const std::string& psOrigem, const std::string& psUsuario,
                                                        const std::string& psSenha) {
    conectado = false;
    int tentativa = 0;
    std::string ultimoErro;
    const plat::PgConnectSettings settings{
        Server, DataBase, Port, psUsuario, psSenha, plat::ExecutableFileName(), TempoLimiteConexaoBanco()};
    while (tentativa < kTentativas && !conectado) {
        ++tentativa;
        // Every attempt gets its own connection object and id; a failed one is freed when its
        // iteration ends. It is declared outside the try so that the catch can still ask it for
        // LastFailure.
        auto conexao = std::make_unique<plat::PgConnection>();
        conexao->Tag = NovoIdConexao();
        GravarLog(Formatar("conexao_banco - Tentativa %d/%d - Criando nova conexao (id_conexao: %d) - ", tentativa,
                           kTentativas, conexao->Tag) +
                  psOrigem);
        try {
            conexao->Open(settings);
            conectado = conexao->Connected();
            if (conectado) {
                GravarLog("Conexão bem-sucedida na tentativa " + std::to_string(tentativa));
                return conexao;
            }
        } catch (const std::exception& e) {
            ultimoErro = e.what();
            GravarLog("Tentativa " + std::to_string(tentativa) + " falhou ao conectar: " + ultimoErro);
            // A wrong password, for example, leaves the loop at attempt 1 without waiting, and the
            // final log line then says 1 attempt and not 10.
            if (!TentarDeNovo(conexao->LastFailure())) break;
            plat::SystemSleeper().Sleep(kEspera);
        }
    }
    GravarLog("Falha ao conectar após " + std::to_string(tentativa) + " tentativas. Último erro: " + ultimoErro);
    return nullptr;
}

std::string UtilsDB::ArquivoConfiguracao() {
    if (TituloAplicacao() == "MoskariPDV") return plat::MapPath("C:\\Moskari\\Conf\\PDV.ini");
    const std::string proprio = plat::JoinPath(plat::ExecutableFolder(), "Conf/" + GetNomeExecutavel() + ".ini");
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be checked counts as absent and
    // the shared file is used.
    if (std::filesystem::exists(proprio, ec)) return proprio;
    return plat::MapPath("C:\\Moskari\\Conf\\PDVService.ini");
}

std::unique_ptr<plat::PgConnection> UtilsDB::getConexao(bool vAbreConfigurador, const std::string& psOrigem) {
    const std::string arquivo = ArquivoConfiguracao();
    bool falhou = false;
    try {
        const plat::IniFile lido(arquivo);
        const std::string problema = ProblemaConfiguracao(lido);
        // A problem with the file is only logged. The connection is still tried, with the default
        // of every setting.
        if (!problema.empty())
            GravarLog("Arquivo de configuracao " + ParaLog(lido.FileName()) + ": " + problema + "; usando padrao");
        // A file that cannot be used counts as no file at all.
        auto ler = [&](const char* chave, const std::string& padrao) {
            return problema.empty() ? lido.ReadString(kSecao, chave, padrao) : padrao;
        };
        const std::string ip = ler("IP", "localhost");
        const std::string base = ler("NOME_BASE", "posto");
        const std::string senha = ler("SENHA", SenhaPadraoBanco());
        const std::string usuario = ler("USUARIO", "postgres");
        const std::string porta = ler("PORTA", "5432");
        // This check only adds a log line that helps explain a failed connect; the text goes on to
        // the connection settings unchanged.
        if (!PortaValida(porta))
            GravarLog("Arquivo de configuracao " + ParaLog(lido.FileName()) + ": PORTA invalida: '" + ParaLog(porta) +
                      "'");
        bool conectado = false;
        auto conexao = getConexao(conectado, ip, base, porta, psOrigem, usuario, senha);
        if (conectado) return conexao;
        GravarLog(kErroConexao);
        falhou = true;
    } catch (const std::exception& e) {
        if (!vAbreConfigurador) throw plat::Exception(std::string(kErroConexao) + ": " + e.what());
        GravarLog(std::string(kErroConexao) + ":" + e.what());
        AbrirConfigurador(arquivo);
        return nullptr;
    }
    // Thrown outside the try on purpose: inside it, the catch above would take this exception and
    // put the same prefix before it again. The lowest form keeps the server's own error text in
    // the log, so only the fixed message is at hand here.
    if (falhou && !vAbreConfigurador) throw plat::Exception(std::string(kErroConexao) + ": " + kErroConexao);
    AbrirConfigurador(arquivo);
    return nullptr;
}

std::unique_ptr<plat::PgConnection> UtilsDB::getConexao(const std::string& psOrigem) {
    return getConexao(false, psOrigem);
}

bool UtilsDB::RemoveConexao(plat::PgConnection& pConexao) {
    GravarLogErro("conexao_banco - Remove conexao - (id_conexao: " + std::to_string(pConexao.Tag) + ") ");
    return true;
}

void UtilsDB::beginTransacao(plat::PgConnection& pConexao) { pConexao.StartTransaction(); }
void UtilsDB::commit(plat::PgConnection& pConexao) { pConexao.Commit(); }
void UtilsDB::RollBack(plat::PgConnection& pConexao) { pConexao.Rollback(); }

// A statement with a NUL byte is refused before its line: the log never holds the byte.
void UtilsDB::LogarSqlDireto(const std::string& psSql) {
    plat::RefuseNulBytes(psSql);
    GravarLog(MascararSql(psSql));
}

int UtilsDB::ExecutarSqlDireto(const std::string& psSql, plat::PgConnection& conexao, bool pLog) {
    if (pLog) LogarSqlDireto(psSql);
    plat::PgQuery qry(conexao);
    // Nothing is caught here, unlike in ExecutarSqlConteudoCampo, so a caller can roll back its
    // transaction when the statement fails.
    return static_cast<int>(qry.ExecSQL(psSql));
}

int UtilsDB::ExecutarSqlConteudoCampo(const std::string& psSql, plat::PgConnection& conexao, bool pLog) {
    // A text holding a NUL byte is no query that failed: it is refused,
    // before its line or the error line could write the byte into the log.
    plat::RefuseNulBytes(psSql);
    if (pLog) GravarLog(MascararSql(psSql));
    try {
        plat::PgQuery qry(conexao);
        qry.Open(psSql);
        if (qry.IsEmpty()) return 0;
        return qry.Fields(0).AsInteger();
    } catch (const plat::Exception& e) {
        // The caller gets 0 here just as for no rows or a stored 0; only this log line tells a
        // failure apart. The statement is masked here too, since this line is written even when
        // pLog is false.
        GravarLogErro("SqlErro1 " + MascararSql(psSql) + " - " + e.message());
        return 0;
    }
}
