#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>

namespace zelk
{
/** Timing shared by the processor timer and the editor timer, so that both
    read "guirate" the same way. */
namespace EditorTiming
{
/** Refresh rates in Hz accepted from "guirate", and the shortest interval in ms. */
inline constexpr float minGuiRateHz = 1.0f;
inline constexpr float maxGuiRateHz = 250.0f;
inline constexpr int minTimerIntervalMs = 1;

/** The timer interval in ms for a "guirate" value: 1000 / rate truncated,
    the rate clamped to 1..250 Hz and narrowed to float, at least 1 ms.
    Missing, NaN, text and anything below 1 Hz give 1 Hz (1000 ms); the
    default 30 Hz gives 33 ms, 250 Hz and above give 4 ms. */
[[nodiscard]] inline int timerIntervalFromGuiRate (const juce::var& guiRate) noexcept
{
    const auto stored = static_cast<float> (static_cast<double> (guiRate));

    // Written so that NaN fails the comparison and counts as the minimum.
    const auto rate = stored >= minGuiRateHz ? std::min (stored, maxGuiRateHz) : minGuiRateHz;

    return std::max (minTimerIntervalMs, static_cast<int> (1000.0f / rate));
}

/** Time in ms since 1970 at which the undo manager's current transaction
    began; 0 when it has none. Preset loads (processor) and preset saves
    (preset GUI) stamp "presetundotimestamp" with it. */
[[nodiscard]] inline juce::int64 currentUndoTransactionTime (const juce::UndoManager& undoManager)
{
    return undoManager.getTimeOfUndoTransaction().toMilliseconds();
}
} // namespace EditorTiming
} // namespace zelk
