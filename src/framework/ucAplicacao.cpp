/*
 * Keeps the program's process-wide state: its command-line parameters, the application object with
 * its version data, and the debug tests and dumps built on them. SetParametros stores the
 * arguments; ParamCount and ParamStr read them back, and ExisteParametro and IsDebug search them
 * through those two. InicializacaoVariaveis must create the application object before it calls
 * GetEXEVersionData, which returns early while there is none. IsDebug also looks for a tracer in
 * /proc, and SalvarDadosDebug writes only when that check, or a test's override, allows it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "framework/ucGlobal.h"
#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MemDataset.h"
#include "platform/Paths.h"

namespace {

// Guards gParametros. It is taken for one call at a time, so a loop over ParamStr is not a single
// atomic read.
std::mutex gParamLock;
std::vector<std::string> gParametros;
std::unique_ptr<TAplicacao> gAplicacao;

// The executable's own version block: one string table, language 0409 with
// code page 04E4, holding only these keys.
struct VersionBlock {
    std::string translation;
    std::map<std::string, std::string> strings;
};
const VersionBlock& OwnVersionBlock() {
    static const VersionBlock block{"040904e4",
                                    {{"FileDescription", "Pumptagio"},
                                     {"ProductName", "Pumptagio"},
                                     {"FileVersion", "1.0.0.0"},
                                     {"ProductVersion", "1.0.0.0"}}};
    return block;
}

}  // namespace

void SetParametros(int argc, const char* const* argv) {
    // Element 0 is the executable's full path, as the operating system knows
    // it, whatever name or relative path the program was started by.
    std::vector<std::string> args{plat::ExecutablePath()};
    // A null argument becomes an empty text, since a std::string cannot be built from null; the
    // later arguments keep their positions.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    // The lock is taken inside this overload. Taking it here as well would deadlock, as std::mutex
    // is not recursive.
    SetParametros(args);
}

void SetParametros(const std::vector<std::string>& args) {
    std::lock_guard<std::mutex> lock(gParamLock);
    gParametros = args;
    if (gParametros.empty()) gParametros.push_back(plat::ExecutablePath());
}

int ParamCount() {
    std::lock_guard<std::mutex> lock(gParamLock);
    // Element 0 is not counted: a path followed by "DEBUG" gives 1, and the valid indexes are 0
    // and 1. The empty list is tested apart so that the answer is not -1.
    return gParametros.empty() ? 0 : static_cast<int>(gParametros.size()) - 1;
}

std::string ParamStr(int index) {
    std::lock_guard<std::mutex> lock(gParamLock);
    if (index == 0 && gParametros.empty()) return plat::ExecutablePath();
    if (index < 0 || index >= static_cast<int>(gParametros.size())) return "";
    return gParametros[static_cast<size_t>(index)];
}

// Null until InicializacaoVariaveis has run, and again after ResetAplicacaoForTesting; the object
// stays owned here.
TAplicacao* Aplicacao() { return gAplicacao.get(); }

void ResetAplicacaoForTesting() { gAplicacao.reset(); }

void InicializacaoVariaveis() {
    GravarLog("SistemaGerenciamento - ServicoIniciar - InicializacaoVariaveis - Inicio", true);
    if (!gAplicacao) gAplicacao = std::make_unique<TAplicacao>();
    GetEXEVersionData("");
    gAplicacao->AppDef.FileVersion = "26.04.1.1";
    if (gAplicacao->AppDef.InternalName.empty()) {
        std::string nome = plat::ExecutableFileName();
        // Each search starts again from the beginning until no ".exe" is left, so "a.exe.exe"
        // becomes "a". Letter case counts.
        for (size_t p; (p = nome.find(".exe")) != std::string::npos;) nome.erase(p, 4);
        gAplicacao->AppDef.InternalName = nome;
    }
    GravarLog("SistemaGerenciamento - ServicoIniciar - InicializacaoVariaveis - Fim", true);
}

void GetEXEVersionData(const std::string& psArquivo) {
    GravarLog("GetEXEVersionData", true);
    try {
        // Linux executables carry no version resource: the running program
        // answers from its compiled-in block, any other file has none.
        const bool own = psArquivo.empty() || psArquivo == plat::ExecutablePath();
        if (!own || !gAplicacao) return;
        const VersionBlock& block = OwnVersionBlock();
        // A key that the block lacks, such as CompanyName, leaves its field as it was instead of
        // clearing it.
        auto read = [&](const char* key, std::string& field) {
            auto it = block.strings.find(key);
            if (it != block.strings.end()) field = it->second;
        };
        TEXEVersionData& d = gAplicacao->AppDef;
        read("CompanyName", d.CompanyName);
        read("FileDescription", d.FileDescription);
        read("FileVersion", d.FileVersion);
        read("InternalName", d.InternalName);
        read("LegalCopyright", d.LegalCopyright);
        read("LegalTrademarks", d.LegalTrademarks);
        read("OriginalFileName", d.OriginalFileName);
        read("ProductName", d.ProductName);
        read("ProductVersion", d.ProductVersion);
        read("Comments", d.Comments);
        read("PrivateBuild", d.PrivateBuild);
        read("SpecialBuild", d.SpecialBuild);
    } catch (const std::exception& e) {
        GravarLog(std::string("GetEXEVersionData: ") + e.what(), true);
    }
}

namespace {
// TracerPid is among the first lines of /proc/self/status.
bool TracerPresente() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[4096];
    size_t size = 0;
    // One read may return only part of the text, so reading goes on until end of file or a full
    // buffer. The last byte is kept for the terminator that the string functions below need.
    while (size < sizeof(buf) - 1) {
        const ssize_t n = ::read(fd, buf + size, sizeof(buf) - 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    buf[size] = '\0';
    static constexpr char kCampo[] = "TracerPid:";
    for (const char* linha = buf; linha < buf + size;) {
        if (std::strncmp(linha, kCampo, sizeof(kCampo) - 1) == 0) {
            const char* p = linha + sizeof(kCampo) - 1;
            while (*p == ' ' || *p == '\t') ++p;
            bool algum = false;
            // One nonzero digit is enough: "0" gives false and "1203" gives true. No number is
            // built, so none can overflow.
            for (; *p >= '0' && *p <= '9'; ++p) algum = algum || *p != '0';
            return algum;
        }
        const char* fim = std::strchr(linha, '\n');
        if (!fim) break;
        linha = fim + 1;
    }
    return false;
}
}  // namespace

namespace {
// It runs on every generated key, and reading /proc costs tens of microseconds:
// the reading is kept for a second of the monotonic clock, so a debugger that
// attaches is seen within a second. A clock that went back (a test's own)
// reads afresh.
std::atomic<int64_t> gTracerLidoEm{0};  // steady ticks of the last reading; 0: never
std::atomic<bool> gTracerLido{false};

bool DebuggerAttached() {
    using namespace std::chrono;
    const int64_t agora = plat::SystemClock().Monotonic().time_since_epoch().count();
    // The acquire here pairs with the release below: a thread that sees the new time also sees the
    // flag stored before it. Swapping the two stores would let a fresh time go with an old flag.
    const int64_t lidoEm = gTracerLidoEm.load(std::memory_order_acquire);
    const int64_t umSegundo = duration_cast<steady_clock::duration>(seconds(1)).count();
    if (lidoEm != 0 && agora >= lidoEm && agora - lidoEm < umSegundo)
        return gTracerLido.load(std::memory_order_relaxed);
    const bool presente = TracerPresente();
    gTracerLido.store(presente, std::memory_order_relaxed);
    // Zero is the mark for "never read", so a reading taken at tick 0 is stored as 1.
    gTracerLidoEm.store(agora == 0 ? 1 : agora, std::memory_order_release);
    return presente;
}
}  // namespace

bool IsDebug(bool pbSomenteDepurador) {
    // A debugger answers true in both modes; the DEBUG parameter counts only when
    // pbSomenteDepurador is false.
    if (DebuggerAttached()) return true;
    return !pbSomenteDepurador && ExisteParametro("DEBUG");
}

bool ExisteParametro(const std::string& psParametro) {
    // Starts at 0, so the executable's path is compared too. The match is exact, letter case
    // included.
    for (int i = 0; i <= ParamCount(); ++i)
        if (ParamStr(i) == psParametro) return true;
    return false;
}

std::string LerIniPdv(const std::string& psSecao, const std::string& psChave, const std::string& psPadrao,
                      const std::string& psArquivoIni) {
    try {
        const std::string arquivo = psArquivoIni.empty() ? plat::MapPath("C:\\Moskari\\Conf\\Pdv.ini") : psArquivoIni;
        return plat::IniFile(arquivo).ReadString(psSecao, psChave, psPadrao);
    } catch (...) {
        return psPadrao;
    }
}

namespace {
// 0 forces the dumps off and 1 forces them on.
std::atomic<int> depuradorParaTeste{-1};  // -1: the real check
}  // namespace

void SetDepuradorSalvarDadosParaTeste(std::optional<bool> ligado) { depuradorParaTeste = ligado ? int(*ligado) : -1; }

void SalvarDadosDebug(const plat::MemDataset* pcDados, const std::string& psNome, const std::string& psSql) {
    try {
        const int seam = depuradorParaTeste;
        // IsDebug(true) asks for the debugger alone, so starting with the DEBUG parameter does not
        // turn the dumps on.
        if (seam == 0 || (seam < 0 && !IsDebug(true))) return;
        const std::string pasta = plat::ExecutableFolder() + "/_Dados/";
        if (!plat::ForceDirectories(pasta)) return;
        if (pcDados) pcDados->SaveToFile(pasta + psNome + ".xml");
        if (!psSql.empty()) {
            std::string nome = pasta + psNome;
            // "venda" is written as "venda.sql", while "venda.txt" keeps its name. The dataset
            // above gets ".xml" added in either case.
            if (psNome.find('.') == std::string::npos) nome += ".sql";
            std::ofstream(nome, std::ios::binary | std::ios::trunc) << psSql << "\r\n";
        }
    } catch (...) {
    }
}

void SalvarDadosDebug(const std::string& psNome, const std::string& psSql) { SalvarDadosDebug(nullptr, psNome, psSql); }
