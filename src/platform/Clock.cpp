#include "platform/Clock.h"

#include <QElapsedTimer>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

QElapsedTimer &startTimer()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

std::mutex gSourceMutex;
std::function<double()> gSource;
std::atomic<bool> gHasSource{false};

} // namespace

namespace Clock {

double Microseconds()
{
    if (gHasSource.load(std::memory_order_acquire)) {
        std::lock_guard lock(gSourceMutex);
        if (gSource)
            return gSource();
    }
    return startTimer().nsecsElapsed() / 1000.0;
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
