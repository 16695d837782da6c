#pragma once
// The main thread as a place to run work: the worker hands each cycle's
// fueling work to it and waits (the original thread library's synchronise
// call). Promises:
// - runSync(fn) runs fn on the thread inside runLoop(), one call at a time,
//   in the order the calls arrived, and returns only after fn finished; what
//   fn threw is rethrown in the caller, unchanged.
// - runSync called on the main thread itself runs fn at once (no deadlock).
// - Calls made before runLoop() starts wait for it.
// - requestStop() makes runLoop() return once the calls already queued ran;
//   a runSync after that throws plat::Exception instead of waiting forever.
// The configuration window replaces it with one that posts to its event loop.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat {

class MainThread {
public:
    MainThread();
    virtual ~MainThread() = default;
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    virtual void runSync(const std::function<void()>& fn);
    // Serves runSync calls on the calling thread until requestStop().
    virtual void runLoop();
    virtual void requestStop();
    // True on the thread that runs (or last ran) runLoop; before that, on
    // the thread that created this object.
    bool isMainThread() const;

private:
    struct Call;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Call>> queue_;
    std::thread::id mainId_;
    bool stopRequested_ = false;
    bool stopped_ = false;
};

// The process-wide main thread (created on first use: call it from main()
// first so the main thread is the one it knows).
MainThread& GetMainThread();
// Replaces it (the configuration window installs one that posts to its
// event loop) before any worker asks for it; null restores the default.
void SetMainThread(std::shared_ptr<MainThread> mainThread);

}  // namespace plat
