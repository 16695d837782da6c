#include "framework/ucFastLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

std::mutex gInstanceLock;
std::shared_ptr<TFastLogger> gInstance;
bool gInitialised = false;

bool WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

TFastLogger::TFastLogger(const std::string& APasta, const std::string& AAplicativo, int AMaxSizeMB)
    : FPasta(APasta),
      FArquivo(plat::JoinPath(APasta, AAplicativo + ".log")),
      FMaxBytes(static_cast<std::uintmax_t>(AMaxSizeMB) * 1024 * 1024) {
    {
        std::lock_guard<std::recursive_mutex> write(FWriteLock);
        plat::FileLock trava;
        TravarLog(trava, FArquivo, plat::FileLock::Mode::Shared);
        OpenFile(false);
    }
    FThread = std::thread([this] { Execute(); });
}

TFastLogger::~TFastLogger() {
    {
        std::lock_guard<std::mutex> lock(FSinalLock);
        FStop = true;
    }
    FSinal.notify_all();
    if (FThread.joinable()) FThread.join();
    Flush();
    std::lock_guard<std::recursive_mutex> lock(FWriteLock);
    FActive = false;
    CloseFile();
}

bool TFastLogger::EnsureFile(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string line = path + "\r\n";
    bool ok = WriteAll(fd, line.data(), line.size());
    ::close(fd);
    return ok;
}

void TFastLogger::CloseFile() {
    if (FFile >= 0) ::close(FFile);
    FFile = -1;
}

bool TFastLogger::OpenFile(bool truncate) {
    CloseFile();
    plat::ForceDirectories(FPasta);
    EnsureFile(FArquivo);
    // O_APPEND: every write lands at the current end, so another process
    // writing the same file never has its lines overwritten.
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    FFile = ::open(FArquivo.c_str(), flags, 0644);
    struct stat st {};
    if (FFile < 0 || ::fstat(FFile, &st) != 0) {
        const int erro = errno;
        CloseFile();
        ReportarLogIndisponivel(FArquivo, std::strerror(erro));
        return false;
    }
    FTamanho = static_cast<std::uintmax_t>(st.st_size);
    ReportarLogDisponivel();
    return true;
}

bool TFastLogger::FollowPath() {
    struct stat aberto {};
    struct stat caminho {};
    if (::fstat(FFile, &aberto) == 0 && ::stat(FArquivo.c_str(), &caminho) == 0 && aberto.st_dev == caminho.st_dev &&
        aberto.st_ino == caminho.st_ino) {
        FTamanho = static_cast<std::uintmax_t>(aberto.st_size);
        return true;
    }
    // Removed or replaced (by hand, or moved away by another process's
    // rotation): lines written to the old file would be lost with it.
    return OpenFile(false);
}

bool TFastLogger::Aberto() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    return FFile >= 0;
}

void TFastLogger::Reabrir() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    if (!FActive || FFile >= 0) return;
    plat::FileLock trava;
    TravarLog(trava, FArquivo, plat::FileLock::Mode::Shared);
    OpenFile(false);
}

void TFastLogger::Log(const std::string& Msg) {
    const std::string_view stamp = CarimboLog();
    const size_t length = stamp.size() + Msg.size() + 2;
    bool cheio = false;
    std::optional<Bloco> novo;  // made outside the lock when no emptied block is at hand
    {
        std::unique_lock<std::mutex> lock(FQueueLock);
        if (!FActive) return;
        auto precisa = [&] {
            return FQueue.empty() ||
                   (!FQueue.back().texto.empty() && FQueue.back().texto.size() + length > kBlockBytes);
        };
        if (precisa() && FSpareBlocks.empty()) {
            // Its memory is taken and touched without holding up the other callers.
            lock.unlock();
            novo = NovoBloco();
            lock.lock();
            if (!FActive) return;
        }
        if (precisa()) {
            // The block before this one is full: the writer need not wait for its tick.
            cheio = !FQueue.empty();
            if (novo) {
                FQueue.push_back(std::move(*novo));
                novo.reset();
            } else {
                FQueue.push_back(std::move(FSpareBlocks.back()));
                FSpareBlocks.pop_back();
            }
        }
        Bloco& block = FQueue.back();
        block.texto.append(stamp);
        block.texto.append(Msg);
        block.texto.append("\r\n", 2);
        block.fins.push_back(block.texto.size());
        if (novo) FSpareBlocks.push_back(std::move(*novo));  // another caller began a block meanwhile
    }
    // One signal per block, not per line.
    if (cheio) Acordar();
}

TFastLogger::Bloco TFastLogger::NovoBloco() {
    Bloco bloco;
    // Written once, so that its pages are in place before it is filled.
    bloco.texto.resize(kBlockBytes);
    bloco.texto.clear();
    bloco.fins.resize(kBlockBytes / 64);
    bloco.fins.clear();
    return bloco;
}

void TFastLogger::Acordar() {
    {
        std::lock_guard<std::mutex> lock(FSinalLock);
        FAcordar = true;
    }
    FSinal.notify_one();
}

bool TFastLogger::WritePending() {
    bool ok = FFile >= 0;
    for (size_t i = 0; ok && i < FPendente.size();) {
        const int count = static_cast<int>(std::min<size_t>(FPendente.size() - i, IOV_MAX));
        const ssize_t n = ::writev(FFile, &FPendente[i], count);
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        // A short write goes on from where it stopped.
        auto left = static_cast<size_t>(n);
        for (; i < FPendente.size() && left >= FPendente[i].iov_len; ++i) left -= FPendente[i].iov_len;
        if (left > 0) {
            FPendente[i].iov_base = static_cast<char*>(FPendente[i].iov_base) + left;
            FPendente[i].iov_len -= left;
        }
    }
    FPendente.clear();
    return ok;
}

bool TFastLogger::RotacaoAdiada() const { return FRotacaoFalhou && plat::SystemClock().Monotonic() < FProximaRotacao; }

void TFastLogger::WriteBatch(plat::FileLock& trava) {
    FPendente.clear();
    for (const Bloco& block : FLote) {
        const char* texto = block.texto.data();
        size_t inicio = 0;  // of the block's text not yet taken
        for (auto fim = block.fins.begin(); fim != block.fins.end();) {
            // The first line whose end takes the file to the threshold: the
            // rotation falls right after it. Before it, whole runs of lines
            // go as one piece.
            const std::uintmax_t falta = FTamanho >= FMaxBytes ? 0 : FMaxBytes - FTamanho;
            const auto alvo = std::lower_bound(fim, block.fins.end(), inicio + falta);
            const size_t ate = alvo == block.fins.end() ? block.texto.size() : *alvo;
            FPendente.push_back({const_cast<char*>(texto + inicio), ate - inicio});
            FTamanho += ate - inicio;
            inicio = ate;
            if (alvo == block.fins.end()) break;
            fim = alvo + 1;
            if (RotacaoAdiada()) continue;  // meanwhile the lines go on into the current file
            // This pass's lines are lost when a write fails, as a failed write loses them.
            if (!WritePending()) return;
            CheckRotate(trava);
            if (FFile < 0) return;
        }
    }
    WritePending();
}

void TFastLogger::ProcessQueue() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    if (!FActive) return;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        FLote.swap(FQueue);
    }
    if (FLote.empty()) {
        // A pass with nothing to write: the burst is over, its blocks are freed.
        std::lock_guard<std::mutex> lock(FQueueLock);
        if (FSpareBlocks.size() > kMinSpareBlocks) FSpareBlocks.resize(kMinSpareBlocks);
        return;
    }
    // Without a file the batch is dropped; the service's cycle calls Reabrir.
    if (FFile >= 0) {
        plat::FileLock trava;
        TravarLog(trava, FArquivo, plat::FileLock::Mode::Shared);
        if (FollowPath()) WriteBatch(trava);
    }
    if (!FFalhaRotacao.empty()) ReportarFalhaRotacao(std::exchange(FFalhaRotacao, {}));
    std::lock_guard<std::mutex> lock(FQueueLock);
    for (Bloco& block : FLote) {
        // A block stretched by a long line is freed.
        if (FSpareBlocks.size() >= kMaxSpareBlocks || block.texto.capacity() > kBlockBytes) continue;
        block.texto.clear();
        block.fins.clear();
        FSpareBlocks.push_back(std::move(block));
    }
    FLote.clear();
}

void TFastLogger::Flush() { ProcessQueue(); }

void TFastLogger::CheckRotate(plat::FileLock& trava) {
    if (FTamanho < FMaxBytes) return;
    const auto agora = plat::SystemClock().Monotonic();
    // Meanwhile the lines go on into the current file.
    if (FRotacaoFalhou && agora < FProximaRotacao) return;
    trava.Change(plat::FileLock::Mode::Exclusive);
    // Read again with the lock exclusive: another process may have rotated
    // the log meanwhile (moved away, or archived and emptied), and then it is
    // not rotated again.
    if (FollowPath() && FTamanho >= FMaxBytes) {
        // No pause before archiving: no handle of another process keeps the
        // file from being copied here, and none writes to it until it is emptied.
        CloseFile();
        std::string falha = ArquivarLog(FArquivo, true);
        const bool archived = falha.empty();
        FRotacaoFalhou = !archived;
        FProximaRotacao = agora + kRetryRotation;
        FFalhaRotacao = std::move(falha);
        // Emptied only once it is safely archived; otherwise it keeps growing.
        OpenFile(archived);
    }
    trava.Change(plat::FileLock::Mode::Shared);
    // And again: another process may have come in between the two modes.
    if (FFile >= 0) FollowPath();
}

void TFastLogger::Execute() {
    std::unique_lock<std::mutex> lock(FSinalLock);
    while (!FStop) {
        FAcordar = false;  // a block filled from here on calls for another pass
        lock.unlock();
        ProcessQueue();
        lock.lock();
        FSinal.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStop || FAcordar; });
    }
}

void InitFastLogger() {
    std::lock_guard<std::mutex> lock(gInstanceLock);
    if (gInitialised) return;
    gInitialised = true;
    gInstance = std::make_shared<TFastLogger>(GetPastaLog(), GetNomeExecutavel(), 10);
}

void FreeFastLogger() {
    std::shared_ptr<TFastLogger> logger;
    {
        std::lock_guard<std::mutex> lock(gInstanceLock);
        logger.swap(gInstance);
        gInitialised = false;
    }
    // Destroyed here, outside the lock, once the last caller lets go.
}

std::shared_ptr<TFastLogger> FastLogger() {
    std::lock_guard<std::mutex> lock(gInstanceLock);
    return gInstance;
}
