#include "platform/Clock.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <time.h>

namespace
{

// Read directly rather than through QElapsedTimer (the same monotonic clock): the matcher reads
// the clock around every engine call.
long long monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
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
    static const long long start = monotonicNanoseconds();
    return static_cast<double>(monotonicNanoseconds() - start) / 1000.0;
}

long long Ticks()
{
    return static_cast<long long>(std::floor(Microseconds() * 60.0 / 1e6));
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
