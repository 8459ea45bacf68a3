/*
 * Logarithmic mapping. It caches log2(min), log2(max/min) and the inverse ratio, so each
 * conversion costs one log2 or exp2. Those caches must be recomputed whenever min or max change,
 * which setRange does.
 */
#include "framework/state/ParameterRangeLog.h"

#include <cmath>

namespace zelk
{
namespace
{
constexpr float smallestValue = 1.0e-6f; // values at or below 0 count as this
}

ParameterRangeLog::ParameterRangeLog (juce::Range<float> bounds, const juce::String& unitLabel)
{
    // The bounds are assigned before updateLogFields reads them.
    min = bounds.getStart();
    max = bounds.getEnd();
    updateLogFields();
    unit = unitLabel;
}

float ParameterRangeLog::toNormalised (float plainValue) const
{
    // For 10..30000, 1000 gives (log2 1000 − log2 10) / log2 3000 ≈ 6.64 / 11.55 ≈ 0.575.
    return (std::log2 (std::max (plainValue, smallestValue)) - log2Min) * inverseLog2Ratio;
}

float ParameterRangeLog::fromNormalised (float normalisedValue) const
{
    return std::exp2 (normalisedValue * log2Ratio + log2Min);
}

void ParameterRangeLog::setRange (juce::Range<float> newBounds)
{
    ParameterRange::setRange (newBounds);
    updateLogFields();
}

void ParameterRangeLog::updateLogFields() noexcept
{
    log2Min = std::log2 (min);
    log2Ratio = std::log2 (max / min);
    inverseLog2Ratio = 1.0f / log2Ratio;
}
} // namespace zelk
