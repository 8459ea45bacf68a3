#pragma once

#include "framework/state/ParameterRange.h"

namespace zelk
{
/** A range of integers: positions step through every integer of min..max,
    values are shown and read as whole numbers. */
class ParameterRangeInt : public ParameterRange
{
public:
    ParameterRangeInt (juce::Range<int> bounds, const juce::String& unitLabel);

    [[nodiscard]] float toNormalised (float plainValue) const override;
    [[nodiscard]] float fromNormalised (float normalisedValue) const override;
    [[nodiscard]] juce::String valueToText (float plainValue) const override;
    /** A named value by name (ignoring case), else the leading integer. */
    [[nodiscard]] float textToValue (const juce::String& text) const override;
    /** The count of integers in the range. */
    [[nodiscard]] int getNumSteps() const override;
};
} // namespace zelk
