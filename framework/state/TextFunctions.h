#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace zelk
{
/** The value in fixed-point notation with `digits` significant digits counted
    from its integer part (integers are never shortened: 1000 at 3 digits is
    "1000"). With stripZeros, trailing zeros and a bare decimal point go; with
    stripIfExact they go only when the printed text equals the value (within
    1e-5 relative). Non-finite values give "nan", "inf" or "-inf". */
[[nodiscard]] std::string formatSignificant (double value, int digits, bool stripZeros, bool stripIfExact);

/** The text with its first ',' replaced by '.' (typed decimal commas). */
[[nodiscard]] juce::String commaToDecimalPoint (const juce::String& text);

/** A version text a.b.c as a * 65536 + b * 256 + c. Pieces are split at '.'
    and ',', empty pieces are dropped, missing ones read as 0. Each piece is
    held to 0..65535 and the result to 0..INT_MAX, so no text wraps around to
    a small (accepted) version. */
[[nodiscard]] int parseVersionNumber (const juce::String& text);

/** Lower-case note name with flats and the octave, note 60 = "c4"; the note
    is clamped to 0..127. */
[[nodiscard]] std::string midiNoteName (int note);

/** The MIDI note of a name such as "A4", "c#4", "bb3" or "c-1", clamped to
    0..127; -1 when the text is no note name. */
[[nodiscard]] int midiNoteFromName (const juce::String& text);

/** The text read as a number (leading white space, sign, digits, point,
    exponent); 0 when it does not start with a number or reads as NaN or
    infinity. */
[[nodiscard]] double readFiniteNumber (const juce::String& text) noexcept;

/** The text read as a number as readFiniteNumber does, except that an
    infinity after the sign ("inf", "-Infinity", "-∞") reads as plus or minus
    infinity, and a number beyond double ("1e400") as the infinity it
    overflows to. 0 for NaN and for text that does not start with a number. */
[[nodiscard]] double readNumberOrInfinity (const juce::String& text) noexcept;

/** The value as float, with the ends for what a float cannot hold: an
    infinity or a number beyond float is `lowest` when negative and `highest`
    when positive; NaN is 0. */
[[nodiscard]] float floatOrEnd (double value, float lowest, float highest) noexcept;

/** The text read as a leading integer the way C's atol does (white space,
    sign, digits; anything else 0), saturating instead of overflowing. */
[[nodiscard]] std::int64_t readLeadingInteger (const juce::String& text) noexcept;

/** The value as float, or 0 when it is not finite as a float. */
[[nodiscard]] float finiteOrZero (double value) noexcept;
} // namespace zelk
