/*
 * Hands work from other threads to one serving thread. runSync wraps the function in a Call,
 * queues it and sleeps until runLoop, on the serving thread, has run it and set done; an exception
 * travels back inside the Call. One mutex guards the queue, the flags and mainId_, and one
 * condition variable wakes both the loop and the waiting callers.
 */
#include "platform/MainThread.h"

#include <atomic>
#include <exception>
#include <vector>

#include "platform/Exceptions.h"

namespace plat {

struct MainThread::Call {
    std::function<void()> fn;
    std::exception_ptr error;
    bool done = false;
};

MainThread::MainThread() : mainId_(std::this_thread::get_id()) {}

bool MainThread::isMainThread() const {
    std::lock_guard lock(mutex_);
    return mainId_ == std::this_thread::get_id();
}

void MainThread::runSync(const std::function<void()>& fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    auto call = std::make_shared<Call>();
    call->fn = fn;
    std::unique_lock lock(mutex_);
    if (stopRequested_ || stopped_) throw Exception("A thread principal nao atende mais chamadas");
    queue_.push_back(call);
    // The loop and the waiting callers share wake_, so notify_all is needed: a single wake-up
    // could reach another caller and leave the loop asleep.
    wake_.notify_all();
    wake_.wait(lock, [&] { return call->done; });
    if (call->error) std::rethrow_exception(call->error);
}

void MainThread::runLoop() {
    std::unique_lock lock(mutex_);
    mainId_ = std::this_thread::get_id();
    stopped_ = false;
    for (;;) {
        wake_.wait(lock, [&] { return stopRequested_ || !queue_.empty(); });
        if (queue_.empty()) break;  // asked to stop and nothing left
        auto call = queue_.front();
        queue_.pop_front();
        // fn runs unlocked because isMainThread, and so a nested runSync, takes the same
        // non-recursive mutex.
        lock.unlock();
        try {
            call->fn();
        } catch (...) {
            call->error = std::current_exception();
        }
        lock.lock();
        call->done = true;
        wake_.notify_all();
    }
    stopped_ = true;
    // stopped_ goes on refusing calls until runLoop starts again and clears it.
    stopRequested_ = false;
}

void MainThread::requestStop() {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    wake_.notify_all();
}

namespace {
std::shared_ptr<MainThread> g_replaced;  // kept alive for the life of the process
std::atomic<MainThread*> g_current{nullptr};
}  // namespace

MainThread& GetMainThread() {
    static MainThread instance;
    MainThread* current = g_current.load();
    return current ? *current : instance;
}

void SetMainThread(std::shared_ptr<MainThread> mainThread) {
    g_current.store(mainThread.get());
    // The previous one stays alive: a caller may still hold its reference.
    static std::vector<std::shared_ptr<MainThread>> retired;
    if (g_replaced) retired.push_back(g_replaced);
    g_replaced = std::move(mainThread);
}

}  // namespace plat
