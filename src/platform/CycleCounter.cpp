#include "platform/CycleCounter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace CycleCounter
{

bool Reliable()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool invariant = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        // GCC's header returns unsigned, clang's int.
        if (static_cast<unsigned>(__get_cpuid_max(0x80000000, nullptr)) < 0x80000007u)
            return false;
        __cpuid(0x80000007, eax, ebx, ecx, edx);
        return (edx & (1u << 8)) != 0; // invariant TSC
    }();
    return invariant;
#elif defined(__aarch64__)
    return true; // the generic timer runs at a fixed frequency by definition
#else
    return false;
#endif
}

} // namespace CycleCounter
