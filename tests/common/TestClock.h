#pragma once

// The editor's high-resolution clock held by the test, so that timed
// behaviour (meters, value bubbles, the waveform) runs without sleeping.

#include "platform/HighResolutionClock.h"

namespace kestra_test
{
/** Replaces the editor's high-resolution clock while it lives; tests move
    it with `now` (seconds). */
struct ScopedTestClock
{
    static inline double now = 1000.0; // s

    ScopedTestClock()
    {
        zelk::platform::setHighResolutionClockForTesting ([]() noexcept
            { return now; });
    }
    explicit ScopedTestClock (double startSeconds)
        : ScopedTestClock()
    {
        now = startSeconds;
    }
    ~ScopedTestClock() { zelk::platform::setHighResolutionClockForTesting (nullptr); }

    ScopedTestClock (const ScopedTestClock&) = delete;
    ScopedTestClock& operator= (const ScopedTestClock&) = delete;
};
} // namespace kestra_test
