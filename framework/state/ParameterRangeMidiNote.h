#pragma once

#include "framework/state/ParameterRangeInt.h"

namespace zelk
{
/** MIDI note numbers shown as upper-case note names with sharps ("C4" is 60);
    text reads note names or numbers (clamped to 0..127). */
class ParameterRangeMidiNote : public ParameterRangeInt
{
public:
    using ParameterRangeInt::ParameterRangeInt;

    /** The note name; empty outside 0..127. */
    [[nodiscard]] juce::String valueToText (float plainValue) const override;
    [[nodiscard]] float textToValue (const juce::String& text) const override;
};
} // namespace zelk
