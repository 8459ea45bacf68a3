#pragma once

namespace zelk::platform
{
/** The editor's one high-resolution clock, in seconds from an arbitrary
    origin, monotonic. The meters, the value bubbles and the waveform display
    read it so that their timing agrees; tests replace it. Message thread. */
[[nodiscard]] double getHighResolutionSeconds() noexcept;

/** Replaces the clock with `source` (seconds) until it is reset with
    nullptr. For tests: nothing in the plug-in calls it. */
using ClockSource = double (*)() noexcept;
void setHighResolutionClockForTesting (ClockSource source) noexcept;
} // namespace zelk::platform
