/*
 * Implements the linear base range and the text path that every subclass reuses. valueToText tries
 * textFormatter first, then a named value, then a number formatted to significantDigits.
 * textToValue fixes decimal commas, then tries textParser, a named value, and finally a number
 * whose infinities clamp to the bounds. Each named value stores the normalised position it had
 * when it was added. It matches a value by that position through the virtual toNormalised, so a
 * subclass's mapping also decides which values show a name.
 */
#include "framework/state/ParameterRange.h"

#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
// In a linear 0..100 range this tolerance is 0.1 plain: 99.95 lies 0.0005 away from 100 and shows
// 100's name.
constexpr float namedValueTolerance = 0.001f; // normalised distance at which a value shows its name
constexpr int editTextDigits = 6; // significant digits put into a value editor
} // namespace

ParameterRange::ParameterRange() = default;

// Only min, max and unit are set here; defaultValue keeps its 0 even when 0 lies outside the
// bounds.
ParameterRange::ParameterRange (juce::Range<float> bounds, const juce::String& unitLabel)
    : unit (unitLabel), min (bounds.getStart()), max (bounds.getEnd())
{
}

ParameterRange::~ParameterRange() = default;

ParameterRange::ParameterRange (ParameterRange&&) noexcept = default;
ParameterRange& ParameterRange::operator= (ParameterRange&&) noexcept = default;

float ParameterRange::toNormalised (float plainValue) const
{
    // With bounds -60..0, -30 gives 0.5 and -70 gives about -0.167, because the result is not
    // clamped.
    return (plainValue - min) / (max - min);
}

float ParameterRange::fromNormalised (float normalisedValue) const
{
    return min + normalisedValue * (max - min);
}

juce::String ParameterRange::valueToText (float plainValue) const
{
    // A formatter replaces the whole chain, so named values are not looked up for this text.
    if (textFormatter)
        return textFormatter (plainValue);

    if (const auto* name = findNamedValueName (plainValue))
        return *name;

    return juce::String::fromUTF8 (formatSignificant (plainValue, significantDigits, false, true).c_str());
}

juce::String ParameterRange::valueToEditText (float plainValue) const
{
    if (const auto* name = findNamedValueName (plainValue))
        return *name;

    // The edit text uses six digits rather than significantDigits, so a value that is opened and
    // confirmed unchanged reads back almost exactly.
    return juce::String::fromUTF8 (formatSignificant (plainValue, editTextDigits, true, false).c_str());
}

float ParameterRange::textToValue (const juce::String& text) const
{
    // The comma fix comes before the parser and the name lookup, so "1,5" reaches each of them as
    // "1.5".
    const auto t = commaToDecimalPoint (text);

    if (textParser)
        return finiteOrZero (textParser (t));

    // A name wins over a number, so a name that also reads as a number gives the named value.
    if (const auto* named = findNamedValueByName (t))
        return named->value;

    // A host's text entry has no key for minus infinity: "-inf", "-Infinity"
    // or "-1e40" mean the bottom of the range, not 0.
    return floatOrEnd (readNumberOrInfinity (t), std::min (min, max), std::max (min, max));
}

int ParameterRange::getNumSteps() const
{
    // The linear base is continuous; ParameterRangeInt returns its integer count here instead.
    return 0;
}

juce::String ParameterRange::getUnit (float) const
{
    return unit;
}

bool ParameterRange::isUnitValueDependent() const
{
    return false;
}

void ParameterRange::setRange (juce::Range<float> newBounds)
{
    // In the base an unchanged range has nothing more to do; ParameterRangeLog still recomputes
    // its log fields after this call.
    if (newBounds.getStart() == min && newBounds.getEnd() == max)
        return;

    min = newBounds.getStart();
    max = newBounds.getEnd();
}

bool ParameterRange::isDiscrete() const
{
    return false;
}

juce::String ParameterRange::valueToDisplayText (float plainValue) const
{
    if (displayFormatter)
        return displayFormatter (plainValue);

    return valueToText (plainValue);
}

void ParameterRange::setMarks (bool mirrored, std::vector<float> majorValues, std::vector<float> minorValues, std::vector<float> fineValues)
{
    marks.setMarks (mirrored, std::move (majorValues), std::move (minorValues), std::move (fineValues));
}

void ParameterRange::addNamedValue (float value, const juce::String& name)
{
    // Duplicates are found by exact float equality. A match is renamed in place, and its position
    // is recomputed at the current bounds.
    for (auto& named : namedValues)
    {
        if (named.value == value)
        {
            named.normalised = toNormalised (value);
            named.name = name;
            return;
        }
    }

    // The position is cached here and is not updated by a later setRange; this is why builders
    // must set the bounds first.
    namedValues.push_back ({ value, toNormalised (value), name });
}

const juce::String* ParameterRange::findNamedValueName (float plainValue) const
{
    // An empty list skips the virtual toNormalised call on every text request.
    if (namedValues.empty())
        return nullptr;

    const auto n = toNormalised (plainValue);

    // When two named values lie within tolerance, the first one added wins.
    for (const auto& named : namedValues)
        if (std::abs (named.normalised - n) < namedValueTolerance)
            return &named.name;

    return nullptr;
}

const NamedValue* ParameterRange::findNamedValueByName (const juce::String& text) const
{
    // This is a linear scan, and the first case-insensitive match in insertion order is returned.
    for (const auto& named : namedValues)
        if (named.name.equalsIgnoreCase (text))
            return &named;

    return nullptr;
}
} // namespace zelk
