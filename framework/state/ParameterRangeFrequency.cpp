/*
 * Frequency range on the log mapping. Named values come first in both directions. Text from 999.9
 * Hz up is divided by 1000, and getUnit switches to "kHz" at the same point, so the number and its
 * unit stay in step. textToValue reads a number, scaled by 1000 when the text contains a "k".
 * Otherwise it reads a note name with optional cents, which it converts through the shared atomic
 * A4 reference pitch.
 */
#include "framework/state/ParameterRangeFrequency.h"

#include "framework/state/ReferencePitch.h"
#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
constexpr float lowestFrequency = 10.0f; // Hz
constexpr float highestFrequency = 30000.0f; // Hz
constexpr float defaultFrequency = 1000.0f; // Hz
constexpr int frequencyDigits = 3;
constexpr float kiloThreshold = 999.9f; // Hz; from here on texts are in kHz
constexpr double hzPerKilohertz = 1000.0;
constexpr double centsPerSemitone = 100.0;
constexpr int referenceNote = 69; // A4
constexpr double semitonesPerOctave = 12.0;
} // namespace

ParameterRangeFrequency::ParameterRangeFrequency()
    : ParameterRangeLog ({ lowestFrequency, highestFrequency }, "Hz")
{
    setMarks (false,
        { 100.0f, 1000.0f, 10000.0f },
        { 50.0f, 500.0f, 5000.0f },
        { 20.0f, 25.0f, 31.5f, 40.0f, 50.0f, 63.0f, 80.0f, 125.0f, 160.0f, 200.0f, 250.0f, 315.0f, 400.0f, 500.0f, 630.0f, 800.0f, 1250.0f, 1600.0f, 2000.0f, 2500.0f, 3150.0f, 4000.0f, 6300.0f, 8000.0f, 12500.0f, 16000.0f, 20000.0f });
    // The default is written in plain Hz, like every value of this range.
    defaultValue = defaultFrequency;
    significantDigits = frequencyDigits;
}

juce::String ParameterRangeFrequency::valueToText (float plainValue) const
{
    if (const auto* name = findNamedValueName (plainValue))
        return *name;

    // For example, 1500 Hz is shown as 1.5 with unit kHz, and 440 Hz as 440 with unit Hz.
    const auto shown = plainValue >= kiloThreshold ? plainValue / hzPerKilohertz : static_cast<double> (plainValue);
    return juce::String::fromUTF8 (formatSignificant (shown, significantDigits, false, true).c_str());
}

float ParameterRangeFrequency::textToValue (const juce::String& text) const
{
    const auto t = commaToDecimalPoint (text);

    if (const auto* named = findNamedValueByName (t))
        return named->value;

    // An infinity, or a number beyond float, is the end it points to.
    if (const auto v = readNumberOrInfinity (t); v != 0.0)
        return floatOrEnd (t.containsIgnoreCase ("k") ? v * hzPerKilohertz : v, std::min (min, max), std::max (min, max));

    // A note name with optional cents: "a4", "c#3+25", "bb2-10".
    auto noteName = t;
    double cents = 0.0;

    // "+" is checked first. For "bb2-10", cents read "-10" from the last "-", and the name is the
    // text before the first "-".
    for (const auto* sign : { "+", "-" })
    {
        if (t.contains (sign))
        {
            cents = readFiniteNumber (t.substring (t.lastIndexOf (sign)));
            noteName = t.substring (0, t.indexOf (sign));
            break;
        }
    }

    const auto note = midiNoteFromName (noteName);

    // Text that is neither a nonzero number nor a note name gives 0.
    if (note == -1)
        return 0.0f;

    const auto a4 = referencePitchA4.load (std::memory_order_relaxed);
    // With A4 at 440, "a4" gives 440. "a4+100" adds one semitone: 440 × 2^(1/12) ≈ 466.2.
    return finiteOrZero (a4 * std::exp2 ((cents / centsPerSemitone + note - referenceNote) / semitonesPerOctave));
}

juce::String ParameterRangeFrequency::getUnit (float plainValue) const
{
    return plainValue >= kiloThreshold ? "kHz" : "Hz";
}

bool ParameterRangeFrequency::isUnitValueDependent() const
{
    return true;
}
} // namespace zelk
