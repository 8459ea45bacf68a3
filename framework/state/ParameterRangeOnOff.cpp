/*
 * Maps a switch parameter: any nonzero, non-NaN value normalises to 1, anything else to 0, and
 * text is read as a number or as on/off words.
 */
#include "framework/state/ParameterRangeOnOff.h"

#include "framework/state/TextFunctions.h"

#include <cmath>

namespace zelk
{
float ParameterRangeOnOff::toNormalised (float plainValue) const
{
    // NaN compares unequal to 0, so it needs its own test to count as off.
    return plainValue != 0.0f && ! std::isnan (plainValue) ? 1.0f : 0.0f;
}

float ParameterRangeOnOff::fromNormalised (float normalisedValue) const
{
    return toNormalised (normalisedValue);
}

juce::String ParameterRangeOnOff::valueToText (float plainValue) const
{
    return plainValue > 0.0f ? "on" : "off";
}

float ParameterRangeOnOff::textToValue (const juce::String& text) const
{
    const auto t = commaToDecimalPoint (text);
    auto v = finiteOrZero (readFiniteNumber (t));

    if (t.containsIgnoreCase ("on") || t.containsIgnoreCase ("tr") || t.startsWithChar ('y'))
        v = 1.0f;

    // This is checked after the on-words, so it wins: "none" contains "on" but starts with 'n',
    // and gives 0.
    if (t.containsIgnoreCase ("of") || t.containsIgnoreCase ("fa") || t.startsWithChar ('n'))
        v = 0.0f;

    return v;
}

int ParameterRangeOnOff::getNumSteps() const
{
    return 2;
}

bool ParameterRangeOnOff::isDiscrete() const
{
    return true;
}
} // namespace zelk
