/*
 * Hands out the process-wide clock and sleeper: the installed replacement if there is one,
 * otherwise the built-in default, which is why setting nullptr restores it.
 */
#include "platform/Clock.h"

#include <thread>

namespace plat {

namespace {
std::shared_ptr<Clock> gDefaultClock = std::make_shared<Clock>();
std::shared_ptr<Sleeper> gDefaultSleeper = std::make_shared<Sleeper>();
std::shared_ptr<Clock> gCustomClock;
std::shared_ptr<Sleeper> gCustomSleeper;
}  // namespace

void Sleeper::Sleep(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

// The caller gets no ownership, and a later SetClock may destroy the object.
Clock& SystemClock() { return gCustomClock ? *gCustomClock : *gDefaultClock; }
Sleeper& SystemSleeper() { return gCustomSleeper ? *gCustomSleeper : *gDefaultSleeper; }
void SetClock(std::shared_ptr<Clock> clock) { gCustomClock = std::move(clock); }
void SetSleeper(std::shared_ptr<Sleeper> sleeper) { gCustomSleeper = std::move(sleeper); }

}  // namespace plat
