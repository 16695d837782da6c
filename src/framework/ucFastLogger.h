#pragma once
// The queued log writer: callers only stamp and enqueue a line; one writer
// thread drains the queue into the log file every 50 ms, or as soon as a
// block of the queue fills. The hot path never waits for the disk: the queue
// has its own short lock, the file its own.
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

#include "platform/FileLock.h"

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
    // Emptied blocks kept for the next batch: up to 256 (16 MiB) while lines
    // keep coming, 16 (1 MiB) once a pass finds nothing to write.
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
    static Bloco NovoBloco();  // empty, its room taken and touched

    // The rest below run with FWriteLock held, and those that touch the file
    // with the log's lock (TravarLog) held too, shared unless said otherwise.
    bool OpenFile(bool truncate);  // as at start: folder, first line, append
    bool FollowPath();             // the path still names the open file; reads its size
    bool RotacaoAdiada() const;    // a failed rotation waits for its next attempt
    // Rotates when the counted size reached the threshold, turning `trava`
    // exclusive meanwhile.
    void CheckRotate(plat::FileLock& trava);
    bool WritePending();  // FPendente in one writev (IOV_MAX pieces at a time)
    void WriteBatch(plat::FileLock& trava);
    void CloseFile();
    void Execute();
    void Acordar();  // wakes the writer thread

    std::string FPasta;
    std::string FArquivo;
    std::uintmax_t FMaxBytes;
    int FFile = -1;
    // Bytes in the file: read once per batch, then counted as lines are written.
    std::uintmax_t FTamanho = 0;
    bool FRotacaoFalhou = false;
    std::chrono::steady_clock::time_point FProximaRotacao{};
    std::string FFalhaRotacao;  // reported once the log's lock is released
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
    // The writer thread's sleep: ended by the stop or by a filled block.
    bool FStop = false;
    bool FAcordar = false;
    std::mutex FSinalLock;
    std::condition_variable FSinal;
    std::thread FThread;
};

// Creates the process-wide queued writer once (again after FreeFastLogger).
void InitFastLogger();
// Ends the process-wide writer: its queue is written, later lines are dropped.
void FreeFastLogger();
// The process-wide writer, or null when none exists.
std::shared_ptr<TFastLogger> FastLogger();
