#include "framework/ucLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "framework/ucFastLogger.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/ZipWriter.h"

namespace fs = std::filesystem;

std::atomic<bool> LogRapido{true};

namespace {

std::atomic<int> gContadorTamanho{0};
std::atomic<bool> gIndisponivelRelatado{false};
// Serialises the synchronous writer inside this process, so that a rotation
// never runs while another thread appends. Other processes append with
// O_APPEND, one write per line.
std::mutex gSyncMutex;
std::mutex gReporterMutex;
std::function<void(const std::string&)> gReporter;

void ReportRotationFailure(const std::string& text) {
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard<std::mutex> lock(gReporterMutex);
        reporter = gReporter;
    }
    if (reporter) {
        reporter(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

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

}  // namespace

std::string RemoverAcentos(const std::string& psTexto) {
    static const std::u32string de = U"àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ";
    static const std::u32string para = U"aaeouaoaeioucunyAAEOUAOAEIOUCUNY";
    std::u32string cps = plat::Utf8ToCodePoints(psTexto);
    for (char32_t& c : cps) {
        size_t pos = de.find(c);
        if (pos != std::u32string::npos) c = para[pos];
    }
    return plat::CodePointsToUtf8(cps);
}

std::string GetNomeExecutavel() {
    std::string name = plat::ExecutableFileName();
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetPastaLog() { return plat::MapPath("C:\\Moskari\\LOG\\" + GetNomeExecutavel() + "\\"); }

std::string GetArquivoLog() { return GetPastaLog() + GetNomeExecutavel() + ".log"; }

std::string FormatarLinhaLog(const std::string& psMensagem) {
    return plat::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", plat::Now()) + " " + psMensagem;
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

bool RotacionarLog(const std::string& psArquivoLog) {
    const std::string base = fs::path(psArquivoLog).replace_extension().string();
    const std::string copia = base + ".0.log";
    const bool copiar = LogRapido.load();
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
        if (copiar) {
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
        return true;
    } catch (const std::exception& e) {
        // The log keeps its content: a moved file goes back when nothing took its place.
        std::error_code ec;
        if (moved && !fs::exists(psArquivoLog, ec)) fs::rename(copia, psArquivoLog, ec);
        ReportRotationFailure(std::string(" Erro: ") + e.what());
        return false;
    }
}

void VerificarTamanhoLog(const std::string& psArquivoLog) {
    if (++gContadorTamanho <= 100) return;
    gContadorTamanho = 0;
    std::error_code ec;
    auto size = fs::file_size(psArquivoLog, ec);
    if (!ec && size >= kLogRotateBytes) RotacionarLog(psArquivoLog);
}

void GravarLog(const std::string& psMensagem, bool pbRemoverAcentos, bool pbGravarAgora) {
    if (plat::Trim(psMensagem).empty()) return;
    const std::string texto = pbRemoverAcentos ? RemoverAcentos(psMensagem) : psMensagem;
    if (LogRapido) {
        if (auto logger = FastLogger()) {
            logger->Log(texto);
            if (pbGravarAgora) logger->ProcessQueue();
        }
        return;
    }
    try {
        std::lock_guard<std::mutex> lock(gSyncMutex);
        const std::string pasta = GetPastaLog();
        const std::string arquivo = GetArquivoLog();
        if (!plat::ForceDirectories(pasta)) {
            ReportarLogIndisponivel(arquivo, "a pasta nao pode ser criada");
            return;
        }
        VerificarTamanhoLog(arquivo);
        int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
