/*
 * Maps priority levels to Linux scheduling of a single thread: the idle level changes the
 * scheduling policy, the others a nice value relative to the process's. The two query functions
 * read back the policy and the nice value.
 */
#include "platform/ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace plat {

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int NiceOffset(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::tpIdle:
            return 0;
        case ThreadPriority::tpLowest:
            return 2;
        case ThreadPriority::tpLower:
            return 1;
        case ThreadPriority::tpNormal:
            return 0;
        case ThreadPriority::tpHigher:
            return -1;
        case ThreadPriority::tpHighest:
            return -2;
        case ThreadPriority::tpTimeCritical:
            return -3;
    }
    return 0;
}

bool SetThreadPriority(pid_t threadId, ThreadPriority priority) {
    sched_param param{};
    // Both policies used here accept only a static priority of 0.
    param.sched_priority = 0;
    if (priority == ThreadPriority::tpIdle) return ::sched_setscheduler(threadId, SCHED_IDLE, &param) == 0;
    // Brings a thread back from SCHED_IDLE before its nice value is set.
    if (::sched_getscheduler(threadId) != SCHED_OTHER && ::sched_setscheduler(threadId, SCHED_OTHER, &param) != 0)
        return false;
    // -1 is also a valid nice value, so only errno tells a failure from it.
    errno = 0;
    int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (base == -1 && errno != 0) return false;
    // With a base of 19, tpLowest gives 21, cut to 19.
    int nice = std::clamp(base + NiceOffset(priority), -20, 19);
    // On Linux PRIO_PROCESS with a thread id sets that one thread.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

int ThreadNice(pid_t threadId) {
    // Cleared so that a caller getting -1 can check errno.
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
}

bool ThreadIsIdle(pid_t threadId) { return ::sched_getscheduler(threadId) == SCHED_IDLE; }

}  // namespace plat
