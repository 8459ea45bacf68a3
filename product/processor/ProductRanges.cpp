/*
 * Builds each of the product's parameter ranges once, at module load, through small helpers that
 * set the unit, curve, display digits, default and scale marks, and exports them as constants.
 * clampToRange then turns any plain value into one the DSP can use with a given range.
 */
#include "product/processor/ProductRanges.h"

#include <algorithm>
#include <cmath>

namespace ProductRanges
{
namespace
{
// "-∞": the level range's minimum reads as minus infinity.
const juce::String minusInfinity = juce::String::fromUTF8 ("-\xe2\x88\x9e");

zelk::pr::ParameterRangeMixerGain makeLevelRange()
{
    zelk::pr::ParameterRangeMixerGain range ({ -60.0f, 12.0f }, "dB");
    range.kneePosition = 0.2f;
    range.kneeValue = -20.0f; // dB
    range.kneeWidth = 0.2f;
    range.significantDigits = 2;
    range.defaultValue = 0.0f;
    range.setMarks (false, { range.min, 0.0f, range.max }, { -24.0f, -12.0f, -6.0f, 6.0f }, { -9.0f, -4.0f, -2.0f, 2.0f, 4.0f, 9.0f });
    // Gives the -60 dB minimum the text minus infinity, so it displays that text instead of a
    // number.
    range.addNamedValue (range.min, minusInfinity);
    return range;
}

// Every time range uses a square-law power curve and has no fine marks.
zelk::ParameterRangePower makeTimeRange (float minMs, float maxMs, float defaultMs, std::vector<float> major, std::vector<float> minor)
{
    zelk::ParameterRangePower range ({ minMs, maxMs }, "ms");
    range.exponent = 2.0f;
    range.significantDigits = 2;
    range.defaultValue = defaultMs;
    range.setMarks (false, std::move (major), std::move (minor), {});
    return range;
}

zelk::ParameterRange makeLinearRange (float min, float max, const char* unit, int digits, float defaultValue, std::vector<float> major, std::vector<float> minor, std::vector<float> fine)
{
    zelk::ParameterRange range ({ min, max }, unit);
    range.significantDigits = digits;
    range.defaultValue = defaultValue;
    range.setMarks (false, std::move (major), std::move (minor), std::move (fine));
    return range;
}

// S-Max and S-Min share this shape and differ only in their defaults, 0 dB and -60 dB.
zelk::ParameterRange makeSLineRange (float defaultDb)
{
    return makeLinearRange (-80.0f, 6.0f, "dB", 2, defaultDb, { -80.0f, 0.0f, 6.0f }, { -48.0f, -36.0f, -30.0f, -24.0f, -18.0f, -12.0f, -6.0f, 6.0f }, { -9.0f, -4.0f, -2.0f, 2.0f, 4.0f });
}

// 50 is absent because it is already a major mark on the 0..100 ranges.
const std::vector<float> tensMinor { 10.0f, 20.0f, 30.0f, 40.0f, 60.0f, 70.0f, 80.0f, 90.0f };
} // namespace

// These globals are built in order of definition within this file, so minusInfinity and tensMinor
// must stay above the ranges that use them.
const zelk::pr::ParameterRangeMixerGain levelRange = makeLevelRange();
// The major mark 100 ms lies outside the window range; the editor's scale keeps it.
const zelk::ParameterRangePower windowRange = makeTimeRange (2.0f, 20.0f, 10.0f, { 2.0f, 10.0f, 100.0f }, { 5.0f, 20.0f });
const zelk::ParameterRangePower crossfadeRange = makeTimeRange (0.1f, 100.0f, 5.0f, { 0.1f, 1.0f, 10.0f, 100.0f }, { 0.1f, 5.0f, 20.0f, 50.0f });
const zelk::ParameterRange quietLoudRange = makeLinearRange (-100.0f, 0.0f, "dB", 0, -86.0f, { -100.0f, -60.0f, -20.0f }, { -90.0f, -80.0f, -70.0f, -50.0f, -40.0f, -30.0f, -10.0f }, {});
const zelk::ParameterRange brightDarkRange = makeLinearRange (0.0f, 100.0f, "", 0, 35.0f, { 0.0f, 50.0f, 100.0f }, tensMinor, {});
const zelk::ParameterRange toneNoiseRange = makeLinearRange (0.0f, 100.0f, "", 0, 45.0f, { 0.0f, 50.0f, 100.0f }, tensMinor, {});
const zelk::ParameterRange sMaxRange = makeSLineRange (0.0f);
const zelk::ParameterRange sMinRange = makeSLineRange (-60.0f);

float clampToRange (const zelk::ParameterRange& range, float plainValue) noexcept
{
    // Example with brightDarkRange: NaN gives the default 35, and 150 is clamped to 100.
    if (! std::isfinite (plainValue))
        plainValue = range.defaultValue;

    // Ordering the bounds keeps std::clamp's precondition lo <= hi, even for a range whose min
    // exceeds its max.
    const auto lo = std::min (range.min, range.max);
    const auto hi = std::max (range.min, range.max);
    return std::clamp (plainValue, lo, hi);
}
} // namespace ProductRanges
