#pragma once

#include "framework/state/ParameterRangeInt.h"

namespace zelk
{
/** An integer range that is stepped and shown as even numbers (an odd
    position moves up to the next even value). */
class ParameterRangeEvenInt : public ParameterRangeInt
{
public:
    using ParameterRangeInt::ParameterRangeInt;

    [[nodiscard]] float fromNormalised (float normalisedValue) const override;
    [[nodiscard]] juce::String valueToText (float plainValue) const override;
    [[nodiscard]] float textToValue (const juce::String& text) const override;
};
} // namespace zelk
