/*
 * Lowers one helper thread in three steps, reading each result back by thread id, then checks that
 * the thread running the test kept its nice value and did not become idle.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/ThreadPriority.h"

namespace {

TEST(ThreadPriorityTest, LowerAndIdleChangeOnlyTheGivenThread) {
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    int lowerNice = 0, lowestNice = 0;
    bool idle = false, okLower = false, okLowest = false, okIdle = false;
    std::thread t([&] {
        pid_t me = plat::CurrentThreadId();
        okLower = plat::SetThreadPriority(me, plat::ThreadPriority::tpLower);
        lowerNice = plat::ThreadNice(me);
        okLowest = plat::SetThreadPriority(me, plat::ThreadPriority::tpLowest);
        lowestNice = plat::ThreadNice(me);
        okIdle = plat::SetThreadPriority(me, plat::ThreadPriority::tpIdle);
        idle = plat::ThreadIsIdle(me);
    });
    // The lambda writes the captured locals by reference, so they may be read only after the join.
    t.join();
    EXPECT_TRUE(okLower && okLowest && okIdle);
    // Nice stops at 19: from 0 the steps give 1 and 2, from 18 both give 19.
    EXPECT_EQ(lowerNice, std::min(processNice + 1, 19));
    EXPECT_EQ(lowestNice, std::min(processNice + 2, 19));
    EXPECT_TRUE(idle);
    // The test's own thread is untouched.
    EXPECT_EQ(plat::ThreadNice(plat::CurrentThreadId()), processNice);
    EXPECT_FALSE(plat::ThreadIsIdle(plat::CurrentThreadId()));
}

}  // namespace
