#pragma once

#include "framework/state/ParameterRange.h"
#include "framework/state/ParameterRangeMixerGain.h"
#include "framework/state/ParameterRangePower.h"

/** The product's parameter ranges: plain values in the state and the DSP,
    normalised only at the host boundary and in the widgets. Built when the
    module loads and never changed afterwards, so any thread may read them.
    A range's defaultValue is the property value written before binding. */
namespace ProductRanges
{
/** Level of the S and the non-S part, dB: -60 (shown as minus infinity, and
    muting) .. +12, a fader law with its knee at -20 dB. */
extern const zelk::pr::ParameterRangeMixerGain levelRange;
/** Minimum event duration, ms: 2..20, power curve. */
extern const zelk::ParameterRangePower windowRange;
/** Crossfade time, ms: 0.1..100, power curve. */
extern const zelk::ParameterRangePower crossfadeRange;
/** Quiet/loud detector threshold, dB: -100..0. */
extern const zelk::ParameterRange quietLoudRange;
/** Bright/dark detector threshold, 0..100. */
extern const zelk::ParameterRange brightDarkRange;
/** Tone/noise detector threshold, 0..100. */
extern const zelk::ParameterRange toneNoiseRange;
/** S-Max line, dB: -80..+6. */
extern const zelk::ParameterRange sMaxRange;
/** S-Min line, dB: -80..+6. */
extern const zelk::ParameterRange sMinRange;

/** A plain value made safe for the DSP: non-finite gives the range's
    default, anything else is clamped to the range's bounds. */
[[nodiscard]] float clampToRange (const zelk::ParameterRange& range, float plainValue) noexcept;
} // namespace ProductRanges
