#include "product/editor/TypedValue.h"

#include "framework/state/ParameterRange.h"
#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zelk
{
namespace
{
// True when the whole text is one finite number (white space around it is fine).
bool isWholeFiniteNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return false;

    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}
} // namespace

std::optional<float> readTypedValue (const ParameterRange& range, const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    std::optional<float> value;
    for (const auto& named : range.namedValues)
        if (trimmed.equalsIgnoreCase (named.name))
            value = named.value;

    if (! value)
    {
        auto number = commaToDecimalPoint (trimmed);
        if (range.unit.isNotEmpty() && number.endsWithIgnoreCase (range.unit))
            number = number.dropLastCharacters (range.unit.length()).trimEnd();

        // strtod also reads "nan", "inf" and hexadecimal: only plain finite numbers pass.
        if (! isWholeFiniteNumber (number) || number.containsAnyOf ("xXnN"))
            return std::nullopt;

        value = range.textToValue (trimmed);
    }

    if (! std::isfinite (*value))
        return std::nullopt;

    const auto lo = std::min (range.min, range.max);
    const auto hi = std::max (range.min, range.max);
    return std::clamp (*value, lo, hi);
}
} // namespace zelk
