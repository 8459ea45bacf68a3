#pragma once

#include "framework/state/ParameterRange.h"

namespace zelk
{
/** A logarithmic range: equal ratios of the plain value take equal travel.
    The bounds must be positive; values at or below 0 count as 1e-6. */
class ParameterRangeLog : public ParameterRange
{
public:
    ParameterRangeLog (juce::Range<float> bounds, const juce::String& unitLabel);

    [[nodiscard]] float toNormalised (float plainValue) const override;
    [[nodiscard]] float fromNormalised (float normalisedValue) const override;
    /** Stores the bounds as the base does, then always recomputes the log fields. */
    void setRange (juce::Range<float> newBounds) override;

    float log2Min = 0.0f; // log2 (min)
    float log2Ratio = 1.0f; // log2 (max / min)
    float inverseLog2Ratio = 1.0f; // 1 / log2Ratio

private:
    void updateLogFields() noexcept;
};
} // namespace zelk
