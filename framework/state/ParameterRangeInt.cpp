/*
 * Integer range on float storage. Both mapping directions round to the nearest integer, text is
 * printed and read as whole numbers, and getNumSteps counts the integers between min and max
 * inclusive.
 */
#include "framework/state/ParameterRangeInt.h"

#include "framework/state/TextFunctions.h"

#include <cmath>

namespace zelk
{
ParameterRangeInt::ParameterRangeInt (juce::Range<int> bounds, const juce::String& unitLabel)
    : ParameterRange ({ static_cast<float> (bounds.getStart()), static_cast<float> (bounds.getEnd()) }, unitLabel)
{
}

float ParameterRangeInt::toNormalised (float plainValue) const
{
    // Rounds first: in 0..10, 3.4 becomes 3 and maps to 0.3. abs makes the divisor positive even
    // when min is above max.
    return (std::floor (plainValue + 0.5f) - min) / std::abs (max - min);
}

float ParameterRangeInt::fromNormalised (float normalisedValue) const
{
    // In 0..10, position 0.34 gives floor(3.4 + 0.5) = 3.
    return std::floor (std::abs (max - min) * normalisedValue + min + 0.5f);
}

juce::String ParameterRangeInt::valueToText (float plainValue) const
{
    if (const auto* name = findNamedValueName (plainValue))
        return *name;

    // Rounded half to even and printed without decimals, so a corrupt huge
    // value still gives its number rather than an overflowed integer.
    return juce::String::fromUTF8 (formatSignificant (std::nearbyint (static_cast<double> (plainValue)), 1, false, false).c_str());
}

float ParameterRangeInt::textToValue (const juce::String& text) const
{
    if (const auto* named = findNamedValueByName (text))
        return named->value;

    return static_cast<float> (readLeadingInteger (text));
}

int ParameterRangeInt::getNumSteps() const
{
    // For 0..10 this gives floor(11.5) = 11. The extra 0.5 keeps a float slightly under 10 from
    // dropping a step.
    return static_cast<int> (std::abs (max - min) + 1.5f);
}
} // namespace zelk
