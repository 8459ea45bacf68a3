#pragma once

#include "framework/state/ParameterRangeLog.h"

namespace zelk
{
/** A logarithmic range for frequencies, 10 Hz .. 30 kHz, default 1 kHz, with
    the third-octave scale marks. Values from 999.9 Hz up are written in kHz
    (the unit follows the value); text reads plain Hz, "1.5k", "2kHz" and
    note names with optional cents ("a4", "c#3+25") at the process-wide
    reference pitch. */
class ParameterRangeFrequency : public ParameterRangeLog
{
public:
    ParameterRangeFrequency();

    [[nodiscard]] juce::String valueToText (float plainValue) const override;
    [[nodiscard]] float textToValue (const juce::String& text) const override;
    [[nodiscard]] juce::String getUnit (float plainValue) const override;
    [[nodiscard]] bool isUnitValueDependent() const override;
};
} // namespace zelk
