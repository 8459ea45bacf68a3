/*
 * MIDI note range. Values print as sharp note names with middle C (60) as "C4". Text is read as a
 * note name first, then as an integer clamped to 0..127. Named values are not consulted in either
 * direction.
 */
#include "framework/state/ParameterRangeMidiNote.h"

#include "framework/state/TextFunctions.h"

#include <cmath>

namespace zelk
{
namespace
{
constexpr int lowestNote = 0;
constexpr int highestNote = 127;
constexpr int notesPerOctave = 12;
} // namespace

juce::String ParameterRangeMidiNote::valueToText (float plainValue) const
{
    static const char* const pitchNames[notesPerOctave] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Adding 0.5 before trunc rounds non-negative values to the nearest note: 59.6 becomes 60.
    const auto truncated = std::trunc (plainValue + 0.5f);

    // Written as a negated test, so NaN fails both comparisons and also gives empty text.
    if (! (truncated >= static_cast<float> (lowestNote) && truncated <= static_cast<float> (highestNote)))
        return {};

    const auto note = static_cast<int> (truncated);
    // 61 gives "C#" and 61 / 12 − 1 = 4, so "C#4".
    return juce::String (pitchNames[note % notesPerOctave]) + juce::String (note / notesPerOctave - 1);
}

float ParameterRangeMidiNote::textToValue (const juce::String& text) const
{
    if (const auto note = midiNoteFromName (text); note != -1)
        return static_cast<float> (note);

    // Out-of-range numbers clamp to the nearest end, so "200" gives 127.
    return static_cast<float> (juce::jlimit (std::int64_t { lowestNote }, std::int64_t { highestNote }, readLeadingInteger (text)));
}
} // namespace zelk
