#include "framework/ucFastLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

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
        OpenFile(false);
    }
    FThread = std::thread([this] { Execute(); });
}

TFastLogger::~TFastLogger() {
    {
        std::lock_guard<std::mutex> lock(FStopLock);
        FStop = true;
    }
    FStopSignal.notify_all();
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
    if (FActive && FFile < 0) OpenFile(false);
}

void TFastLogger::Log(const std::string& Msg) {
    const std::string_view stamp = CarimboLog();
    const size_t length = stamp.size() + Msg.size() + 2;
    const size_t record = sizeof(length) + length;
    std::lock_guard<std::mutex> lock(FQueueLock);
    if (!FActive) return;
    if (FQueue.empty() || (!FQueue.back().empty() && FQueue.back().size() + record > kBlockBytes)) {
        if (FSpareBlocks.empty()) {
            FQueue.emplace_back().reserve(kBlockBytes);
        } else {
            FQueue.push_back(std::move(FSpareBlocks.back()));
            FSpareBlocks.pop_back();
        }
    }
    std::string& block = FQueue.back();
    block.append(reinterpret_cast<const char*>(&length), sizeof(length));
    block.append(stamp);
    block.append(Msg);
    block.append("\r\n", 2);
}

bool TFastLogger::FlushBuffer() {
    if (FBuffer.empty()) return true;
    bool ok = FFile >= 0 && WriteAll(FFile, FBuffer.data(), FBuffer.size());
    FBuffer.clear();
    return ok;
}

bool TFastLogger::WriteBuffered(std::string_view text) {
    if (FBuffer.size() + text.size() > 4096 && !FlushBuffer()) return false;
    FBuffer += text;
    return true;
}

void TFastLogger::ProcessQueue() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    if (!FActive) return;
    std::vector<std::string> batch;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        batch.swap(FQueue);
    }
    if (batch.empty()) return;
    // Without a file the batch is dropped; the service's cycle calls Reabrir.
    if (FFile >= 0 && FollowPath()) {
        bool stop = false;
        for (const std::string& block : batch) {
            for (size_t pos = 0; pos < block.size() && !stop;) {
                size_t length;
                std::memcpy(&length, block.data() + pos, sizeof(length));
                pos += sizeof(length);
                const std::string_view line(block.data() + pos, length);
                pos += length;
                if (!WriteBuffered(line)) {
                    stop = true;  // this pass's lines are lost, as a failed write loses them
                    break;
                }
                FTamanho += length;
                if (FTamanho >= FMaxBytes) {
                    FlushBuffer();
                    CheckRotate();
                    stop = FFile < 0;
                }
            }
            if (stop) break;
        }
        FlushBuffer();
    }
    const size_t keep = std::clamp(batch.size(), kMinSpareBlocks, kMaxSpareBlocks);
    std::lock_guard<std::mutex> lock(FQueueLock);
    for (std::string& block : batch) {
        // A block stretched by a long line is freed.
        if (FSpareBlocks.size() >= keep || block.capacity() > kBlockBytes) continue;
        block.clear();
        FSpareBlocks.push_back(std::move(block));
    }
    // Once a burst is over, its blocks are freed.
    if (FSpareBlocks.size() > keep) FSpareBlocks.resize(keep);
}

void TFastLogger::Flush() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    ProcessQueue();
    FlushBuffer();
}

void TFastLogger::CheckRotate() {
    if (FTamanho < FMaxBytes) return;
    const auto agora = plat::SystemClock().Monotonic();
    // Meanwhile the lines go on into the current file.
    if (FRotacaoFalhou && agora < FProximaRotacao) return;
    // No pause before archiving: the write lock is held, and no handle of
    // another process keeps the file from being copied here.
    CloseFile();
    const bool archived = RotacionarLog(FArquivo);
    FRotacaoFalhou = !archived;
    FProximaRotacao = agora + kRetryRotation;
    // Emptied only once it is safely archived; otherwise it keeps growing.
    OpenFile(archived);
}

void TFastLogger::Execute() {
    std::unique_lock<std::mutex> lock(FStopLock);
    while (!FStop) {
        lock.unlock();
        ProcessQueue();
        lock.lock();
        FStopSignal.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStop; });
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
