#pragma once
// Wall time, monotonic time and sleeping behind one replaceable seam, so
// tests of the cycle need not wait its 30-second pauses.
#include <chrono>
#include <memory>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point Now() const { return std::chrono::system_clock::now(); }
    virtual std::chrono::steady_clock::time_point Monotonic() const { return std::chrono::steady_clock::now(); }
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(std::chrono::milliseconds ms);
};

// Process-wide instances; tests install their own and restore nullptr.
Clock& SystemClock();
Sleeper& SystemSleeper();
void SetClock(std::shared_ptr<Clock> clock);
void SetSleeper(std::shared_ptr<Sleeper> sleeper);

}  // namespace plat
