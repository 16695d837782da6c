/*
 * Worker threads hand closures to a MainThread while the test's own thread serves them in runLoop.
 * A worker ends its script with requestStop, which lets runLoop return; results are read after
 * join, so the plain variables the worker wrote need no lock by then. The last case leaves the
 * loop out and checks that the process-wide instance can be swapped and brought back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/MainThread.h"

namespace {

TEST(MainThreadTest, RunsCallsOnTheLoopThreadInOrderAndWaits) {
    plat::MainThread main;
    const auto loopId = std::this_thread::get_id();
    std::vector<int> seen;  // touched only on the loop thread
    std::atomic<bool> allOnLoop{true};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i) {
            // The next round starts only after this call returns, so the order 0 to 49 in seen
            // follows from the waiting.
            main.runSync([&, i] {
                allOnLoop = allOnLoop && std::this_thread::get_id() == loopId;
                seen.push_back(i);
            });
            // runSync returned: the call has already run.
            EXPECT_EQ(seen.size(), static_cast<size_t>(i + 1));
        }
        // Without this runLoop would keep waiting for calls and the join after it would not be
        // reached.
        main.requestStop();
    });
    main.runLoop();
    worker.join();
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnLoop);
}

TEST(MainThreadTest, RethrowsTheSameExceptionInTheCaller) {
    plat::MainThread main;
    std::string className, message;
    bool standardCaught = false;
    std::thread worker([&] {
        try {
            // Caught below through the base class, so className shows whether the derived type
            // survived the change of thread.
            main.runSync([] { throw plat::EDatabaseError("falhou o insert"); });
        } catch (const plat::Exception& e) {
            className = e.className();
            message = e.what();
        }
        try {
            main.runSync([] { throw std::out_of_range("fora"); });
        } catch (const std::out_of_range&) {
            standardCaught = true;
        }
        main.requestStop();
    });
    main.runLoop();
    worker.join();
    EXPECT_EQ(className, "EDatabaseError");
    EXPECT_EQ(message, "falhou o insert");
    EXPECT_TRUE(standardCaught);
}

TEST(MainThreadTest, CallFromTheMainThreadRunsAtOnce) {
    plat::MainThread main;
    bool ran = false;
    main.runSync([&] { ran = true; });  // no loop running: must not wait
    EXPECT_TRUE(ran);
}

TEST(MainThreadTest, CallsQueuedBeforeTheLoopStartsAreServedAndLateCallsRefused) {
    plat::MainThread* main = nullptr;
    std::unique_ptr<plat::MainThread> owner;
    std::thread creator([&] { owner = std::make_unique<plat::MainThread>(); });
    creator.join();  // created on another thread: this one is not "main" yet
    main = owner.get();
    std::atomic<bool> ran{false};
    std::thread early([&] {
        main->runSync([&] { ran = true; });
        main->requestStop();
    });
    // The early call may be queued before or after this line runs; both orders must end with ran
    // set.
    main->runLoop();
    early.join();
    EXPECT_TRUE(ran);
    // With the loop over nobody would serve the call, so it has to throw instead of waiting.
    std::thread late([&] { EXPECT_THROW(main->runSync([] {}), plat::Exception); });
    late.join();
}

// The process-wide one can be replaced (the windows' event loop) and restored.
class CountingMainThread : public plat::MainThread {
public:
    void runSync(const std::function<void()>& fn) override {
        ++calls;
        fn();
    }
    int calls = 0;
};

TEST(MainThreadTest, TheProcessWideOneIsReplaceable) {
    plat::MainThread& original = plat::GetMainThread();
    auto replaced = std::make_shared<CountingMainThread>();
    plat::SetMainThread(replaced);
    bool ran = false;
    // The join comes before the checks, so ran and the plain counter can be read here.
    std::thread([&] { plat::GetMainThread().runSync([&] { ran = true; }); }).join();
    EXPECT_TRUE(ran);
    EXPECT_EQ(replaced->calls, 1);
    // Null selects the instance that was there first, compared by address below.
    plat::SetMainThread(nullptr);
    EXPECT_EQ(&plat::GetMainThread(), &original);
}

}  // namespace
