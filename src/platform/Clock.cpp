#include "platform/Clock.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <time.h>

namespace
{

// Read directly rather than through QElapsedTimer (the same monotonic clock): the matcher reads
// the clock around every engine call.
long long monotonicNanoseconds(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long startNanoseconds()
{
    static const long long start = monotonicNanoseconds();
    return start;
}

std::mutex gSourceMutex;
std::function<double()> gSource;
std::atomic<bool> gHasSource{false};

} // namespace

namespace Clock
{

double Microseconds()
{
    if (gHasSource.load(std::memory_order_acquire)) {
        std::lock_guard lock(gSourceMutex);
        if (gSource)
            return gSource();
    }
    return static_cast<double>(monotonicNanoseconds() - startNanoseconds()) / 1000.0;
}

long long Ticks()
{
    if (gHasSource.load(std::memory_order_acquire))
        return static_cast<long long>(std::floor(Microseconds() * 60.0 / 1e6));
    // The sliced loops read the ticks after every item: the coarse clock (the kernel's last timer
    // interrupt, a few milliseconds fine) costs a fraction of a precise read, and a tick is 16.7 ms.
    const long long elapsed = monotonicNanoseconds(CLOCK_MONOTONIC_COARSE) - startNanoseconds();
    return elapsed > 0 ? elapsed * 3 / 50000000 : 0;
}

void SetSource(std::function<double()> source)
{
    std::lock_guard lock(gSourceMutex);
    gSource = std::move(source);
    gHasSource.store(static_cast<bool>(gSource), std::memory_order_release);
}

bool IsReplaced()
{
    return gHasSource.load(std::memory_order_acquire);
}

FakeClock::FakeClock()
{
    SetSource([this] { return mNow; });
}

FakeClock::~FakeClock()
{
    SetSource({});
}

AdvancingClock::AdvancingClock(double microsecondsPerReading)
{
    SetSource([this, microsecondsPerReading] { return mNow += microsecondsPerReading; });
}

AdvancingClock::~AdvancingClock()
{
    SetSource({});
}

} // namespace Clock
