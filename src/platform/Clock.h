#pragma once

#include <functional>

// The one clock of the program: Microseconds since start-up and Ticks (1/60 s).
// Tests replace the source to drive time-sliced work deterministically. The real ticks come from
// the coarse monotonic clock, cheap enough to read after every item of a sliced loop; they may
// lag Microseconds by a few milliseconds.
namespace Clock
{

double Microseconds();
long long Ticks();

// Replaces the microsecond source; an empty function restores the real clock.
void SetSource(std::function<double()> source);
// True while a replaced source (a test clock) is installed.
bool IsReplaced();

// A manual clock for tests: installs itself on construction and restores the real clock on destruction.
class FakeClock
{
public:
    FakeClock();
    ~FakeClock();
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    void SetMicroseconds(double us) { mNow = us; }
    void AdvanceMicroseconds(double us) { mNow += us; }
    void AdvanceTicks(long long ticks) { mNow += ticks * 1e6 / 60.0; }
    double Now() const { return mNow; }

private:
    double mNow = 0;
};

// A test clock that moves forward by a fixed step on every reading, so time-sliced work ends its
// slices after a fixed amount of work.
class AdvancingClock
{
public:
    explicit AdvancingClock(double microsecondsPerReading);
    ~AdvancingClock();
    AdvancingClock(const AdvancingClock &) = delete;
    AdvancingClock &operator=(const AdvancingClock &) = delete;

private:
    double mNow = 0;
};

} // namespace Clock
