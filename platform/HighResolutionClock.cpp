/*
 * Gives the editor's clock from CLOCK_MONOTONIC, unless a test has set a replacement function,
 * which every read then calls instead.
 */
#include "platform/HighResolutionClock.h"

#include <atomic>
#include <ctime>

namespace zelk::platform
{
namespace
{
std::atomic<ClockSource> injectedClock { nullptr };

double readMonotonicSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    // Whole seconds plus nanoseconds scaled to seconds: tv_sec 12 and tv_nsec 500000000 give 12.5.
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}
} // namespace

double getHighResolutionSeconds() noexcept
{
    // Acquire pairs with the setter's release store; a null source falls through to the system
    // clock.
    if (const auto source = injectedClock.load (std::memory_order_acquire))
        return source();
    return readMonotonicSeconds();
}

void setHighResolutionClockForTesting (ClockSource source) noexcept
{
    injectedClock.store (source, std::memory_order_release);
}
} // namespace zelk::platform
