#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zelk
{
namespace
{
constexpr int formatBufferSize = 64; // characters, terminator included
constexpr double integerDigitBias = 0.001; // decades: counts 9.9977 and up as two digits
constexpr double exactTolerance = 1.0e-5; // relative difference still counted as exact
constexpr double tinyMagnitude = 1.0e-5; // below this every value is exact
constexpr double smallMagnitude = 0.01; // below this a trailing zero means "rounded to 0"

constexpr std::int64_t versionPieceMax = 65535;
constexpr std::int64_t versionMajorFactor = 65536;
constexpr std::int64_t versionMinorFactor = 256;

constexpr int lowestNote = 0;
constexpr int highestNote = 127;
constexpr int notesPerOctave = 12;

// Stops octave digits from growing without bound; any octave this far out
// clamps to the note range anyway.
constexpr std::int64_t octaveDigitsLimit = 100000;

bool isWhiteSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr juce::juce_wchar infinitySign = 0x221e; // the symbol for infinity

bool isDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}
} // namespace

std::string formatSignificant (double value, int digits, bool stripZeros, bool stripIfExact)
{
    if (value == 0.0)
        value = 0.0; // a negative zero prints as "0", not "-0"

    const auto a = std::abs (value);
    int integerDigits = 1;

    if (std::isfinite (a))
        integerDigits = static_cast<int> (std::floor (std::max (std::log10 (a) + integerDigitBias, 0.0))) + 1;

    const auto decimals = std::max (digits - integerDigits, 0);

    char buffer[formatBufferSize] = {};
    std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, value);
    std::string text (buffer);

    if (stripIfExact)
    {
        const auto readBack = std::strtod (buffer, nullptr);

        if (std::abs (value - readBack) < a * exactTolerance || a < tinyMagnitude)
            stripZeros = true;
    }
    else if (a < smallMagnitude && ! text.empty() && text.back() == '0')
    {
        return "0";
    }

    if (stripZeros)
    {
        auto separator = text.find ('.');

        if (separator == std::string::npos)
            separator = text.find (',');

        if (separator != std::string::npos)
        {
            while (! text.empty() && text.back() == '0')
                text.pop_back();

            if (! text.empty() && (text.back() == '.' || text.back() == ','))
                text.pop_back();
        }
    }

    return text;
}

juce::String commaToDecimalPoint (const juce::String& text)
{
    const auto comma = text.indexOfChar (',');

    if (comma < 0)
        return text;

    return text.substring (0, comma) + "." + text.substring (comma + 1);
}

int parseVersionNumber (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ".,", {});
    pieces.trim();
    pieces.removeEmptyStrings();

    std::int64_t parts[3] = {};

    for (int i = 0; i < 3 && i < pieces.size(); ++i)
        parts[i] = std::clamp (readLeadingInteger (pieces[i]), std::int64_t { 0 }, versionPieceMax);

    const auto version = parts[0] * versionMajorFactor + parts[1] * versionMinorFactor + parts[2];
    return static_cast<int> (std::min (version, static_cast<std::int64_t> (std::numeric_limits<int>::max())));
}

std::string midiNoteName (int note)
{
    static const char* const pitchNames[notesPerOctave] = { "c", "c#", "d", "eb", "e", "f", "f#", "g", "g#", "a", "bb", "b" };

    note = std::clamp (note, lowestNote, highestNote);
    return std::string (pitchNames[note % notesPerOctave]) + std::to_string (note / notesPerOctave - 1);
}

int midiNoteFromName (const juce::String& text)
{
    const auto name = text.toLowerCase();
    const auto length = name.length();

    if (length < 2)
        return -1;

    int base = 0;

    switch (name[0])
    {
        case 'c':
            base = 0;
            break;
        case 'd':
            base = 2;
            break;
        case 'e':
            base = 4;
            break;
        case 'f':
            base = 5;
            break;
        case 'g':
            base = 7;
            break;
        case 'a':
            base = 9;
            break;
        case 'b':
            base = 11;
            break;
        default:
            return -1;
    }

    int accidental = 0;

    if (name[1] == '#')
        accidental = 1;
    else if (name[1] == 'b')
        accidental = -1;

    // The octave is the run of digits at the very end, negated by a '-' right before it.
    auto firstDigit = length;

    while (firstDigit > 0 && isDigit (name[firstDigit - 1]))
        --firstDigit;

    std::int64_t octave = 0;

    for (auto i = firstDigit; i < length; ++i)
        octave = std::min (octave * 10 + (name[i] - '0'), octaveDigitsLimit);

    if (firstDigit < length && firstDigit > 0 && name[firstDigit - 1] == '-')
        octave = -octave;

    const auto note = base + accidental + notesPerOctave * octave + notesPerOctave;
    return static_cast<int> (std::clamp (note, std::int64_t { lowestNote }, std::int64_t { highestNote }));
}

double readFiniteNumber (const juce::String& text) noexcept
{
    // JUCE reads "nan" and "inf" as such; text is never meant to produce them.
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

double readNumberOrInfinity (const juce::String& text) noexcept
{
    const auto value = text.getDoubleValue();

    if (std::isnan (value))
        return 0.0;

    if (value != 0.0)
        return value;

    // JUCE reads "inf" and "infinity" but not the symbol, which is how the
    // level texts write the bottom of their range.
    auto p = text.getCharPointer();

    while (isWhiteSpace (*p))
        ++p;

    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    if (*p == infinitySign)
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    return value;
}

float floatOrEnd (double value, float lowest, float highest) noexcept
{
    if (std::isnan (value))
        return 0.0f;

    // Converting a double beyond the float range is undefined, so test first.
    if (value > static_cast<double> (std::numeric_limits<float>::max()))
        return highest;

    if (value < -static_cast<double> (std::numeric_limits<float>::max()))
        return lowest;

    return static_cast<float> (value);
}

std::int64_t readLeadingInteger (const juce::String& text) noexcept
{
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();

    auto p = text.getCharPointer();

    while (isWhiteSpace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    std::int64_t value = 0;

    for (; isDigit (*p); ++p)
    {
        const auto digit = static_cast<std::int64_t> (*p - '0');
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }

    return negative ? -value : value;
}

float finiteOrZero (double value) noexcept
{
    // Converting a double beyond the float range is undefined, so test first.
    if (! (std::abs (value) <= static_cast<double> (std::numeric_limits<float>::max())))
        return 0.0f;

    return static_cast<float> (value);
}
} // namespace zelk
