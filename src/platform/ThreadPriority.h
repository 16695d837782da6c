#pragma once
// Thread priorities of the original thread library, as Linux nice values of
// one thread (a thread id from CurrentThreadId()). Promises:
// - tpIdle puts the thread in SCHED_IDLE; every other level puts it in
//   SCHED_OTHER with the process's nice value plus the level's offset:
//   tpLowest +2, tpLower +1, tpNormal 0, tpHigher -1, tpHighest -2,
//   tpTimeCritical -3 (clamped to -20..19).
// - Raising a priority above the process's needs CAP_SYS_NICE; without it
//   the call returns false and the thread keeps what it had.
#include <sys/types.h>

namespace plat {

enum class ThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

pid_t CurrentThreadId();
// The nice offset of a level relative to the process (tpIdle: 0).
int NiceOffset(ThreadPriority priority);
bool SetThreadPriority(pid_t threadId, ThreadPriority priority);
// The thread's nice value and whether it runs under SCHED_IDLE.
int ThreadNice(pid_t threadId);
bool ThreadIsIdle(pid_t threadId);

}  // namespace plat
