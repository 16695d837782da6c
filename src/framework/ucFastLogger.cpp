#include "framework/ucFastLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "framework/ucLog.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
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
    : FMaxSizeMB(AMaxSizeMB) {
    plat::ForceDirectories(APasta);
    FArquivo = plat::JoinPath(APasta, AAplicativo + ".log");
    EnsureFile(FArquivo);
    if (!OpenFile(false)) throw plat::EInOutError("Não foi possível abrir o arquivo de log " + FArquivo);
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
    if (FFile >= 0) ::close(FFile);
    FFile = -1;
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

bool TFastLogger::OpenFile(bool truncate) {
    if (FFile >= 0) ::close(FFile);
    // O_APPEND: every write lands at the current end, so another process
    // writing the same file never has its lines overwritten.
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    FFile = ::open(FArquivo.c_str(), flags, 0644);
    return FFile >= 0;
}

void TFastLogger::Log(const std::string& Msg) {
    std::string line = FormatarLinhaLog(Msg);
    line += "\r\n";
    std::lock_guard<std::mutex> lock(FQueueLock);
    if (!FActive) return;
    FQueue.push_back(std::move(line));
}

bool TFastLogger::FlushBuffer() {
    if (FBuffer.empty()) return true;
    bool ok = FFile >= 0 && WriteAll(FFile, FBuffer.data(), FBuffer.size());
    FBuffer.clear();
    return ok;
}

bool TFastLogger::WriteBuffered(const std::string& text) {
    if (FBuffer.size() + text.size() > 4096 && !FlushBuffer()) return false;
    FBuffer += text;
    return true;
}

void TFastLogger::ProcessQueue() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    if (!FActive) return;
    std::deque<std::string> batch;
    {
        std::lock_guard<std::mutex> lock(FQueueLock);
        batch.swap(FQueue);
    }
    for (const auto& line : batch)
        if (!WriteBuffered(line)) break;  // this pass's lines are lost, as a failed write loses them
    FlushBuffer();
    CheckRotate();
}

void TFastLogger::Flush() {
    std::lock_guard<std::recursive_mutex> write(FWriteLock);
    ProcessQueue();
    FlushBuffer();
}

void TFastLogger::CheckRotate() {
    std::error_code ec;
    auto size = fs::file_size(FArquivo, ec);
    if (ec || static_cast<double>(size) / 1024.0 / 1024.0 < FMaxSizeMB) return;
    ::close(FFile);
    FFile = -1;
    plat::SystemSleeper().Sleep(std::chrono::milliseconds(3000));
    // Emptied only once it is safely archived; otherwise it keeps growing.
    bool archived = RotacionarLog(FArquivo);
    EnsureFile(FArquivo);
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
    const std::string aplicativo = GetNomeExecutavel();
    const std::string pasta = GetPastaLog();
    plat::ForceDirectories(pasta);
    gInstance = std::make_shared<TFastLogger>(pasta, aplicativo, 10);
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
