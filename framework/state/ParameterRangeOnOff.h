#pragma once

#include "framework/state/ParameterRange.h"

namespace zelk
{
/** A switch: 0 is off, anything else on (NaN counts as off). Hosts see a
    parameter with this range as boolean. */
class ParameterRangeOnOff : public ParameterRange
{
public:
    ParameterRangeOnOff() = default;

    [[nodiscard]] float toNormalised (float plainValue) const override;
    [[nodiscard]] float fromNormalised (float normalisedValue) const override;
    /** "on" for values above 0, else "off". */
    [[nodiscard]] juce::String valueToText (float plainValue) const override;
    /** Words such as on/true/yes give 1 and off/false/no give 0; a number is
        passed through. */
    [[nodiscard]] float textToValue (const juce::String& text) const override;
    [[nodiscard]] int getNumSteps() const override;
    [[nodiscard]] bool isDiscrete() const override;
};
} // namespace zelk
