#include "framework/ucLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>

#include "framework/ucFastLogger.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/ZipWriter.h"

namespace fs = std::filesystem;

std::atomic<bool> LogRapido{true};

namespace {

std::atomic<int> gContadorTamanho{0};
std::atomic<bool> gIndisponivelRelatado{false};
// Guards the direct writer's path. Its lines go in with O_APPEND, one write
// each, under the log's shared lock (TravarLog), which also keeps them apart
// from a rotation run by another thread or process.
std::mutex gCaminhoMutex;
std::mutex gReporterMutex;
std::function<void(const std::string&)> gReporter;

}  // namespace

void ReportarFalhaRotacao(const std::string& psRelato) {
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard<std::mutex> lock(gReporterMutex);
        reporter = gReporter;
    }
    if (reporter) {
        reporter(psRelato);
    } else {
        std::fprintf(stderr, "%s\n", psRelato.c_str());
    }
}

namespace {

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string ArchiveName(const std::string& base, int n) { return base + "." + std::to_string(n) + ".log.zip"; }

// What Trim would leave empty: nothing but blanks and control characters.
bool SoBrancos(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// The direct writer's folder and file, built once for the station root (the
// executable's name does not change while it runs). Guarded by gCaminhoMutex.
struct CaminhoLog {
    std::string raiz, pasta, arquivo;
};

const CaminhoLog& CaminhoAtual() {
    static CaminhoLog caminho;
    std::string raiz = plat::MoskariRoot();
    if (caminho.arquivo.empty() || raiz != caminho.raiz) {
        caminho.pasta = GetPastaLog();
        caminho.arquivo = GetArquivoLog();
        caminho.raiz = std::move(raiz);
    }
    return caminho;
}

// The unaccented letter of each code point from U+00C0 to U+00FF; 0 keeps it.
constexpr std::array<char, 64> MontarSemAcento() {
    constexpr char32_t de[] = U"àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ";
    constexpr char para[] = "aaeouaoaeioucunyAAEOUAOAEIOUCUNY";
    static_assert(sizeof(de) / sizeof(de[0]) == sizeof(para));
    std::array<char, 64> tabela{};
    for (size_t k = 0; para[k] != 0; ++k) tabela[de[k] - 0xC0] = para[k];
    return tabela;
}
constexpr std::array<char, 64> kSemAcento = MontarSemAcento();

}  // namespace

namespace {
// RemoverAcentos into `out`, which keeps its room: the log's hot path reuses one per thread.
void RemoverAcentosEm(const std::string& psTexto, std::string& out) {
    out.clear();
    size_t i = plat::AsciiPrefix(psTexto);
    out.append(psTexto, 0, i);
    while (i < psTexto.size()) {
        const unsigned char c = static_cast<unsigned char>(psTexto[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t cp;
        const size_t len = plat::DecodeUtf8At(psTexto, i, cp);
        if (len == 0) {
            out += "\xEF\xBF\xBD";  // an invalid byte becomes U+FFFD, as the text decoder makes it
            ++i;
            continue;
        }
        const char letra = cp >= 0xC0 && cp <= 0xFF ? kSemAcento[cp - 0xC0] : 0;
        if (letra != 0)
            out += letra;
        else
            out.append(psTexto, i, len);  // a valid sequence is the one encoding of its code point
        i += len;
    }
}
}  // namespace

std::string RemoverAcentos(const std::string& psTexto) {
    // Most lines are plain ASCII and come back as they are.
    if (plat::AsciiPrefix(psTexto) == psTexto.size()) return psTexto;
    std::string out;
    out.reserve(psTexto.size());
    RemoverAcentosEm(psTexto, out);
    return out;
}

std::string GetNomeExecutavel() {
    std::string name = plat::ExecutableFileName();
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetPastaLog() { return plat::MapPath("C:\\Moskari\\LOG\\" + GetNomeExecutavel() + "\\"); }

std::string GetArquivoLog() { return GetPastaLog() + GetNomeExecutavel() + ".log"; }

std::string_view CarimboLog() {
    // Date and time up to the seconds change once a second: each thread keeps
    // them formatted and puts in the milliseconds.
    thread_local long long tSegundo = std::numeric_limits<long long>::min();
    thread_local char tSeparador = 0;
    thread_local std::string tCarimbo;
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(plat::SystemClock().Now().time_since_epoch()).count();
    const long long segundo = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const int milli = static_cast<int>(ms - segundo * 1000);
    const char separador = plat::FormatSettings().TimeSeparator.load();
    if (segundo != tSegundo || separador != tSeparador) {
        const auto inicio = std::chrono::system_clock::time_point(std::chrono::seconds(segundo));
        tCarimbo = plat::FormatDateTime("yyyy-mm-dd hh:nn:ss.", plat::FromTimePoint(inicio)) + "000 ";
        tSegundo = segundo;
        tSeparador = separador;
    }
    const size_t z = tCarimbo.size() - 4;
    tCarimbo[z] = static_cast<char>('0' + milli / 100);
    tCarimbo[z + 1] = static_cast<char>('0' + milli / 10 % 10);
    tCarimbo[z + 2] = static_cast<char>('0' + milli % 10);
    return tCarimbo;
}

std::string LinhaLogLimitada(const std::string& prefixo, std::string_view inicio, size_t tamanhoConteudo,
                             size_t limite) {
    const size_t tamanho = prefixo.size() + tamanhoConteudo;
    if (tamanho <= limite) {
        // One allocation: the line may be as long as a whole answer.
        std::string linha;
        linha.reserve(tamanho);
        linha += prefixo;
        linha.append(inicio.substr(0, tamanhoConteudo));
        return linha;
    }
    size_t corte = std::min(limite - std::min(prefixo.size(), limite), inicio.size());
    // A character the cut would split is left out whole: back to its first
    // byte when the bytes before the cut do not complete it.
    size_t primeiro = corte;
    while (primeiro > 0 && corte - primeiro < 3 && (static_cast<unsigned char>(inicio[primeiro - 1]) & 0xC0) == 0x80)
        --primeiro;
    if (primeiro > 0) {
        const auto lider = static_cast<unsigned char>(inicio[primeiro - 1]);
        const size_t bytes = lider >= 0xF0 ? 4 : lider >= 0xE0 ? 3 : lider >= 0xC0 ? 2 : 1;
        if (corte - (primeiro - 1) < bytes) corte = primeiro - 1;
    }
    const std::string fim = " ... (" + std::to_string(tamanho) + " bytes)";
    std::string linha;
    linha.reserve(prefixo.size() + corte + fim.size());
    linha += prefixo;
    linha.append(inicio.substr(0, corte));
    linha += fim;
    return linha;
}

std::string FormatarLinhaLog(const std::string& psMensagem) {
    const std::string_view carimbo = CarimboLog();
    std::string linha;
    linha.reserve(carimbo.size() + psMensagem.size() + 2);  // and the line end the writer adds
    linha += carimbo;
    linha += psMensagem;
    return linha;
}

void SetRotationFailureReporter(std::function<void(const std::string&)> reporter) {
    std::lock_guard<std::mutex> lock(gReporterMutex);
    gReporter = std::move(reporter);
}

void ReportarLogIndisponivel(const std::string& psArquivoLog, const std::string& psMotivo) {
    if (gIndisponivelRelatado.exchange(true)) return;
    const std::string linha = GetNomeExecutavel() +
                              ": log indisponivel, linhas descartadas ate reabrir: " + psArquivoLog + ": " + psMotivo +
                              "\n";
    std::fputs(linha.c_str(), stderr);
    std::fflush(stderr);
}

void ReportarLogDisponivel() { gIndisponivelRelatado = false; }

void ReabrirLog() {
    if (!LogRapido) return;
    if (auto logger = FastLogger()) logger->Reabrir();
}

void ResetLogSizeCounterForTesting() { gContadorTamanho = 0; }

bool TravarLog(plat::FileLock& trava, const std::string& psArquivoLog, plat::FileLock::Mode modo) {
    const std::string pasta = fs::path(psArquivoLog).parent_path().string();
    if (trava.Lock(pasta, modo)) return true;
    if (errno != ENOENT) return false;
    return plat::ForceDirectories(pasta) && trava.Lock(pasta, modo);
}

std::string ArquivarLog(const std::string& psArquivoLog, bool pbCopiar) {
    const std::string base = fs::path(psArquivoLog).replace_extension().string();
    const std::string copia = base + ".0.log";
    bool moved = false;
    try {
        auto check = [](const std::error_code& ec, const std::string& what) {
            if (ec) throw plat::EInOutError(what + ": " + ec.message());
        };
        std::error_code ec;
        fs::remove(ArchiveName(base, 999), ec);
        check(ec, ArchiveName(base, 999));
        for (int n = 998; n >= 0; --n) {
            if (fs::exists(ArchiveName(base, n))) {
                fs::rename(ArchiveName(base, n), ArchiveName(base, n + 1), ec);
                check(ec, ArchiveName(base, n));
            }
        }
        fs::remove(copia, ec);
        check(ec, copia);
        if (pbCopiar) {
            fs::copy_file(psArquivoLog, copia, fs::copy_options::overwrite_existing, ec);
        } else {
            fs::rename(psArquivoLog, copia, ec);
            moved = !ec;
        }
        check(ec, psArquivoLog);
        fs::remove(ArchiveName(base, 0), ec);
        check(ec, ArchiveName(base, 0));
        plat::ZipSingleFile(ArchiveName(base, 0), copia, fs::path(copia).filename().string());
        fs::remove(copia, ec);
        check(ec, copia);
        return "";
    } catch (const std::exception& e) {
        // The log keeps its content: a moved file goes back when nothing took its place.
        std::error_code ec;
        if (moved && !fs::exists(psArquivoLog, ec)) fs::rename(copia, psArquivoLog, ec);
        return std::string(" Erro: ") + e.what();
    }
}

namespace {

// RotacionarLog; with `limite`, only when the log still holds that many bytes
// once the lock is held (another process may have rotated it meanwhile).
bool Rotacionar(const std::string& psArquivoLog, std::optional<std::uintmax_t> limite) {
    std::string falha;
    {
        plat::FileLock trava;
        TravarLog(trava, psArquivoLog, plat::FileLock::Mode::Exclusive);
        if (limite) {
            std::error_code ec;
            const auto tamanho = fs::file_size(psArquivoLog, ec);
            if (ec || tamanho < *limite) return true;  // nothing left to rotate
        }
        falha = ArquivarLog(psArquivoLog, LogRapido.load());
    }
    if (falha.empty()) return true;
    ReportarFalhaRotacao(falha);
    return false;
}

}  // namespace

bool RotacionarLog(const std::string& psArquivoLog) { return Rotacionar(psArquivoLog, std::nullopt); }

void VerificarTamanhoLog(const std::string& psArquivoLog) {
    if (++gContadorTamanho <= 100) return;
    gContadorTamanho = 0;
    std::error_code ec;
    auto size = fs::file_size(psArquivoLog, ec);
    if (!ec && size >= kLogRotateBytes) Rotacionar(psArquivoLog, kLogRotateBytes);
}

void GravarLog(const std::string& psMensagem, bool pbRemoverAcentos, bool pbGravarAgora) {
    if (SoBrancos(psMensagem)) return;
    // An ASCII message has no accents to remove and is not copied; another
    // goes through the thread's own buffer (taken while in use, so that a
    // line logged meanwhile on this thread gets one of its own).
    thread_local std::string tSemAcentos;
    struct Emprestimo {
        std::string texto = std::move(tSemAcentos);
        ~Emprestimo() { tSemAcentos = std::move(texto); }
    };
    std::optional<Emprestimo> semAcentos;
    const bool remover = pbRemoverAcentos && plat::AsciiPrefix(psMensagem) != psMensagem.size();
    if (remover) RemoverAcentosEm(psMensagem, semAcentos.emplace().texto);
    const std::string& texto = remover ? semAcentos->texto : psMensagem;
    if (LogRapido) {
        if (auto logger = FastLogger()) {
            logger->Log(texto);
            if (pbGravarAgora) logger->ProcessQueue();
        }
        return;
    }
    try {
        CaminhoLog caminho;
        {
            std::lock_guard<std::mutex> lock(gCaminhoMutex);
            caminho = CaminhoAtual();
        }
        const std::string& arquivo = caminho.arquivo;
        // Outside any lock: a rotation's failure report may write a line.
        VerificarTamanhoLog(arquivo);
        // The line goes in under the shared lock, so that it never lands in a
        // file that a rotation (of this or another process) is archiving.
        plat::FileLock trava;
        TravarLog(trava, arquivo, plat::FileLock::Mode::Shared);
        // A folder that could not be made for the lock is told as such.
        int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            if (!plat::ForceDirectories(caminho.pasta)) {
                ReportarLogIndisponivel(arquivo, "a pasta nao pode ser criada");
                return;
            }
            fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        }
        if (fd < 0) {
            ReportarLogIndisponivel(arquivo, std::strerror(errno));
            return;
        }
        if (WriteAll(fd, FormatarLinhaLog(texto) + "\r\n")) ReportarLogDisponivel();
        ::close(fd);
    } catch (...) {
        // A log line must never break its caller.
    }
}

void GravarLogErro(const std::string& psMensagem) { GravarLog("ERRO->" + psMensagem, true); }

void RegistrarLog(const std::string& psMensagem) { GravarLog(psMensagem, true); }
