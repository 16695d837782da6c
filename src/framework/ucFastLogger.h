#pragma once
// The queued log writer: callers only stamp and enqueue a line; one writer
// thread drains the queue into the log file every 50 ms. The hot path never
// waits for the disk: the queue has its own short lock, the file its own.
#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TFastLogger {
public:
    // A log that cannot be opened does not stop the program: its lines are
    // dropped until Reabrir succeeds.
    TFastLogger(const std::string& APasta, const std::string& AAplicativo, int AMaxSizeMB);
    ~TFastLogger();
    TFastLogger(const TFastLogger&) = delete;
    TFastLogger& operator=(const TFastLogger&) = delete;

    void Log(const std::string& Msg);
    // Writes every queued line, rotating as soon as the file reaches the
    // threshold, and flushes.
    void ProcessQueue();
    void Flush();
    const std::string& Arquivo() const { return FArquivo; }
    // True while a log file is open.
    bool Aberto();
    // Tries once more to open a log that could not be opened.
    void Reabrir();

    // Creates a missing log file with one first line holding its own path.
    static bool EnsureFile(const std::string& path);

    // A failed rotation waits this long before the next attempt.
    static constexpr std::chrono::minutes kRetryRotation{1};

private:
    static constexpr size_t kBlockBytes = 64 * 1024;  // the queue's blocks
    // Emptied blocks kept for the next batch: as many as the last batch used
    // (a burst is likely to go on), at least 16 (1 MiB), at most 256.
    static constexpr size_t kMinSpareBlocks = 16;
    static constexpr size_t kMaxSpareBlocks = 256;

    // The queue's unit: stamped lines back to back, as they go into the file,
    // and where each ends (a message may hold line breaks of its own). A
    // block's text goes to the file as it stands; the ends only say where a
    // rotation falls.
    struct Bloco {
        std::string texto;
        std::vector<size_t> fins;
    };

    // The rest below run with FWriteLock held.
    bool OpenFile(bool truncate);  // as at start: folder, first line, append
    bool FollowPath();             // the path still names the open file
    bool RotacaoAdiada() const;    // a failed rotation waits for its next attempt
    void CheckRotate();            // rotates when the counted size reached the threshold
    bool WritePending();           // FPendente in one writev (IOV_MAX pieces at a time)
    void WriteBatch();
    void CloseFile();
    void Execute();

    std::string FPasta;
    std::string FArquivo;
    std::uintmax_t FMaxBytes;
    int FFile = -1;
    // Bytes in the file: read once per batch, then counted as lines are written.
    std::uintmax_t FTamanho = 0;
    bool FRotacaoFalhou = false;
    std::chrono::steady_clock::time_point FProximaRotacao{};
    // The batch being written and its pieces of text not yet written; both
    // keep their room from one batch to the next.
    std::vector<Bloco> FLote;
    std::vector<iovec> FPendente;
    // No allocation per line, and a growing queue never copies what it holds.
    std::vector<Bloco> FQueue;
    std::vector<Bloco> FSpareBlocks;  // emptied blocks of earlier batches
    std::mutex FQueueLock;
    std::recursive_mutex FWriteLock;
    std::atomic<bool> FActive{true};
    bool FStop = false;
    std::mutex FStopLock;
    std::condition_variable FStopSignal;
    std::thread FThread;
};

// Creates the process-wide queued writer once (again after FreeFastLogger).
void InitFastLogger();
// Ends the process-wide writer: its queue is written, later lines are dropped.
void FreeFastLogger();
// The process-wide writer, or null when none exists.
std::shared_ptr<TFastLogger> FastLogger();
