#pragma once
// The queued log writer: callers only stamp and enqueue a line; one writer
// thread drains the queue into the log file every 50 ms. The hot path never
// waits for the disk: the queue has its own short lock, the file its own.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TFastLogger {
public:
    TFastLogger(const std::string& APasta, const std::string& AAplicativo, int AMaxSizeMB);
    ~TFastLogger();
    TFastLogger(const TFastLogger&) = delete;
    TFastLogger& operator=(const TFastLogger&) = delete;

    void Log(const std::string& Msg);
    // Writes every queued line, flushes, then checks the size.
    void ProcessQueue();
    void Flush();
    const std::string& Arquivo() const { return FArquivo; }

    // Creates a missing log file with one first line holding its own path.
    static bool EnsureFile(const std::string& path);

private:
    void CheckRotate();  // FWriteLock held
    bool OpenFile(bool truncate);
    bool WriteBuffered(const std::string& text);  // through the 4096-byte buffer
    bool FlushBuffer();
    void Execute();

    std::string FArquivo;
    int FMaxSizeMB;
    int FFile = -1;
    std::string FBuffer;
    std::deque<std::string> FQueue;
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
