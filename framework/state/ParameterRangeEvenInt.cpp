/*
 * Forces an integer range onto even values. fromNormalised rounds the base's integer up when it is
 * odd, valueToText prints the even value, and textToValue rounds typed numbers to an even value.
 */
#include "framework/state/ParameterRangeEvenInt.h"

#include "framework/state/TextFunctions.h"

#include <cmath>

namespace zelk
{
float ParameterRangeEvenInt::fromNormalised (float normalisedValue) const
{
    const auto value = ParameterRangeInt::fromNormalised (normalisedValue);
    // In a 0..10 range, position 0.3 gives 3, which becomes 4.
    return std::fmod (value, 2.0f) != 0.0f ? value + 1.0f : value;
}

juce::String ParameterRangeEvenInt::valueToText (float plainValue) const
{
    if (const auto* name = findNamedValueName (plainValue))
        return *name;

    // Printed without decimals rather than cast, so no value can overflow an integer.
    const auto even = 2.0 * std::trunc (static_cast<double> (plainValue) * 0.5 + 0.5001);
    return juce::String::fromUTF8 (formatSignificant (even, 1, false, false).c_str());
}

float ParameterRangeEvenInt::textToValue (const juce::String& text) const
{
    if (const auto* named = findNamedValueByName (text))
        return named->value;

    // std::round halves away from zero: 3 gives round(1.5) = 2, so 4, and 5 gives 6.
    return 2.0f * std::round (static_cast<float> (readLeadingInteger (text)) * 0.5f);
}
} // namespace zelk
