#include "tools/hosting/ParameterAssignment.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace kestrahost
{
namespace
{
// The plug-in writes its numbers with two or three significant digits, so a
// value read back from its text may differ from the one asked for by this
// much before it counts as clamped to the range.
constexpr double roundTripRelativeTolerance = 0.05;
constexpr double roundTripAbsoluteTolerance = 0.06;
constexpr float normalisedTolerance = 1.0e-6f;
constexpr float neighbourStep = 0.002f; // beyond the 0.001 within which a named value shows

// JUCE's VST3 host cuts a parameter's text to the length asked for, 0 included.
constexpr int wholeText = 1024;

/** The number at the start of the text (a decimal comma counts as a point)
    and what follows it, trimmed. */
std::optional<double> leadingNumber (const juce::String& text, juce::String& rest)
{
    const auto s = text.trim().replaceFirstOccurrenceOf (",", ".").toStdString();
    char* end = nullptr;
    const auto value = std::strtod (s.c_str(), &end);

    if (end == s.c_str() || ! std::isfinite (value))
        return std::nullopt;

    rest = juce::String (juce::CharPointer_UTF8 (end)).trim();
    return value;
}

std::optional<double> textAsNumber (const juce::String& text)
{
    juce::String ignored;
    return leadingNumber (text, ignored);
}

bool isSwitch (const juce::AudioProcessorParameter& p)
{
    return p.getNumSteps() == 2;
}

std::optional<float> parseSwitch (const juce::String& value)
{
    const auto v = value.trim().toLowerCase();

    if (v == "on" || v == "true" || v == "yes" || v == "1")
        return 1.0f;
    if (v == "off" || v == "false" || v == "no" || v == "0")
        return 0.0f;

    return std::nullopt;
}

bool meansMinusInfinity (const juce::String& value)
{
    const auto v = value.trim().toLowerCase().replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-"); // a typographic minus
    return v == "-inf" || v == "-infinity" || v == juce::CharPointer_UTF8 ("-\xe2\x88\x9e"); // -∞
}

juce::String rangeText (juce::AudioProcessorParameter& p)
{
    const auto unit = p.getLabel().isNotEmpty() ? " " + p.getLabel() : juce::String();
    return p.getText (0.0f, wholeText) + " .. " + p.getText (1.0f, wholeText) + unit;
}
} // namespace

int ParameterAssignment::findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    const auto wanted = name.trim();
    const auto& params = plugin.getParameters();

    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (wholeText).trim().equalsIgnoreCase (wanted))
            return i;

    return -1;
}

juce::String ParameterAssignment::describe (juce::AudioProcessorParameter& parameter)
{
    const auto unit = parameter.getLabel().isNotEmpty() ? " " + parameter.getLabel() : juce::String();
    return parameter.getName (wholeText).trimEnd() + " = " + parameter.getCurrentValueAsText() + unit;
}

std::optional<ParameterAssignment> ParameterAssignment::parse (juce::AudioProcessor& plugin,
    const juce::String& text,
    juce::String& error)
{
    const auto equals = text.indexOfChar ('=');

    if (equals < 0)
    {
        error = "\"" + text + "\" is not of the form name=value";
        return std::nullopt;
    }

    const auto name = text.substring (0, equals);
    const auto value = text.substring (equals + 1).trim();
    const auto index = findParameter (plugin, name);

    if (index < 0)
    {
        error = "no parameter named \"" + name.trim() + "\" (--list-params shows them)";
        return std::nullopt;
    }

    auto& parameter = *plugin.getParameters()[index];
    const auto shownName = parameter.getName (wholeText).trimEnd();
    ParameterAssignment result;
    result.index = index;

    if (isSwitch (parameter))
    {
        if (const auto v = parseSwitch (value))
        {
            result.normalised = *v;
            return result;
        }

        error = shownName + " is a switch: on or off, not \"" + value + "\"";
        return std::nullopt;
    }

    if (meansMinusInfinity (value))
    {
        // Only a range whose bottom the plug-in shows as minus infinity has one.
        if (! textAsNumber (parameter.getText (0.0f, wholeText)).has_value())
        {
            result.normalised = 0.0f;
            return result;
        }

        error = shownName + " has no -inf; its range is " + rangeText (parameter);
        return std::nullopt;
    }

    juce::String unit;
    const auto number = leadingNumber (value, unit);

    if (! number.has_value())
    {
        error = shownName + ": \"" + value + "\" is not a number";
        return std::nullopt;
    }

    if (unit.isNotEmpty() && ! unit.equalsIgnoreCase (parameter.getLabel()))
    {
        error = shownName + " is set in " + (parameter.getLabel().isNotEmpty() ? parameter.getLabel() : juce::String ("plain numbers")) + ", not " + unit;
        return std::nullopt;
    }

    const auto normalised = parameter.getValueForText (juce::String (*number, 9));
    const auto clamped = juce::jlimit (0.0f, 1.0f, normalised);

    // Read back through the plug-in's text. Where that is a word (the bottom
    // of a level reads as minus infinity), its neighbour stands in.
    auto backAsNumber = textAsNumber (parameter.getText (clamped, wholeText));
    if (! backAsNumber.has_value())
        backAsNumber = textAsNumber (parameter.getText (clamped < 0.5f ? clamped + neighbourStep : clamped - neighbourStep, wholeText));

    const auto tolerance = std::max (roundTripAbsoluteTolerance, roundTripRelativeTolerance * std::abs (*number));
    const bool outside = ! std::isfinite (normalised)
                         || normalised < -normalisedTolerance
                         || normalised > 1.0f + normalisedTolerance
                         || (backAsNumber.has_value() && std::abs (*backAsNumber - *number) > tolerance);

    if (outside)
    {
        error = shownName + ": " + value + " lies outside its range " + rangeText (parameter);
        return std::nullopt;
    }

    result.normalised = juce::jlimit (0.0f, 1.0f, normalised);
    return result;
}
} // namespace kestrahost
