#pragma once

#include <atomic>

namespace zelk
{
/** The process-wide reference pitch taken from the global setting "tuning".
    Every processor instance writes it (the last write wins); the frequency
    range's note names read the A4 frequency, the graph handles its log2.
    Atomics with relaxed order: hosts construct instances on their own threads
    while editors read on the message thread. */
inline std::atomic<double> referencePitchA4 { 440.0 };
inline std::atomic<double> referencePitchLog2 { 8.78135971352466 }; // log2 (440)
} // namespace zelk
