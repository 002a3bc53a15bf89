#pragma once

#include <QtGlobal>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

// The processor's cycle counter (the time-stamp counter on x86, the virtual counter on ARM):
// far cheaper to read than the clock, for timing many short calls. Its ticks have no fixed unit;
// callers calibrate them against Clock::Microseconds over a longer interval.
namespace CycleCounter
{

inline quint64 Read()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#elif defined(__aarch64__)
    quint64 value;
    asm volatile("mrs %0, cntvct_el0" : "=r"(value));
    return value;
#else
    return 0;
#endif
}

// True when the counter runs at one constant rate on every core whatever the power state (an
// invariant time-stamp counter), so that a calibration holds for a whole search.
bool Reliable();

} // namespace CycleCounter
