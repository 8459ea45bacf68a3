#include "platform/CpuFeatures.h"

#include <atomic>

namespace zelk::platform
{
namespace
{
std::atomic<bool> avx2Allowed { true };

bool processorHasAvx2() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // GCC's check reads both the processor's feature bit and whether the
    // system saves the wide registers (XGETBV).
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return supported;
#else
    return false;
#endif
}
} // namespace

bool hasAvx2() noexcept
{
    return avx2Allowed.load (std::memory_order_relaxed) && processorHasAvx2();
}

void allowAvx2 (bool allowed) noexcept
{
    avx2Allowed.store (allowed, std::memory_order_relaxed);
}
} // namespace zelk::platform
