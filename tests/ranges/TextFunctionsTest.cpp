/*
 * Tests the free text helpers used by the ranges: significant-digit formatting, comma handling,
 * version-number packing and clamping, MIDI note naming in both directions, and readers that turn
 * text into finite numbers. Most tests walk a table of inputs and expected outputs, while
 * formatSignificant is checked by a parameterised suite with one case per row.
 */
#include "framework/state/TextFunctions.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One formatSignificant call. stripZeros drops trailing zeros always, and stripIfExact drops them
// only when the value is exact at that precision.
struct FormatCase
{
    double value;
    int digits;
    bool stripZeros;
    bool stripIfExact;
    const char* expected;
};

// Lets gtest print a failing parameter readably instead of as raw bytes.
void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.value << " at " << c.digits << " digits" << (c.stripZeros ? " stripZeros" : "") << (c.stripIfExact ? " stripIfExact" : "");
}

class FormatSignificant : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (FormatSignificant, GivesTheDocumentedText)
{
    const auto& c = GetParam();
    EXPECT_EQ (zelk::formatSignificant (c.value, c.digits, c.stripZeros, c.stripIfExact), c.expected);
}

constexpr auto inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P (Cases, FormatSignificant, ::testing::Values (
                                                        // The standard text: 3 digits, stripped only when exact.
                                                        FormatCase { 0.0, 3, false, true, "0" },
                                                        FormatCase { -0.0, 3, false, true, "0" },
                                                        FormatCase { 0.5, 3, false, true, "0.5" },
                                                        FormatCase { 2.456, 3, false, true, "2.46" },
                                                        FormatCase { 10.0, 3, false, true, "10" },
                                                        FormatCase { 12.34, 3, false, true, "12.3" },
                                                        FormatCase { -60.0, 3, false, true, "-60" },
                                                        FormatCase { 1000.0, 3, false, true, "1000" },
                                                        FormatCase { 123456.0, 3, false, true, "123456" },
                                                        FormatCase { 0.004, 3, false, true, "0.00" }, // not exact: keeps its zeros
                                                        FormatCase { 0.000001, 3, false, true, "0" }, // tiny counts as exact
                                                        FormatCase { 99.9, 3, false, true, "100" }, // three integer digits by the formula
                                                        FormatCase { 9.9999, 3, false, true, "10.0" }, // counted as two digits, not exact
                                                        FormatCase { 0.99995, 3, false, true, "1.00" },
                                                        FormatCase { 35.27, 3, false, true, "35.3" },
                                                        FormatCase { 0.1f, 3, false, true, "0.1" }, // float noise is within the tolerance
                                                        // The edit text: 6 digits, zeros stripped, no exactness test.
                                                        FormatCase { 12.5, 6, true, false, "12.5" },
                                                        FormatCase { 0.00123456, 6, true, false, "0.00123" },
                                                        FormatCase { 0.005, 6, true, false, "0" }, // printed 0.00500 ends in a zero
                                                        FormatCase { -0.005, 6, true, false, "0" },
                                                        FormatCase { 100.0, 6, true, false, "100" }, // the integer's zeros stay
                                                        FormatCase { 2.5, 3, false, false, "2.50" }, // no stripping at all
                                                        FormatCase { 1.25, 0, false, true, "1" }, // no digits still prints the integer
                                                        FormatCase { 1.5, -4, true, false, "2" },
                                                        // Non-finite values print as such and do not crash.
                                                        FormatCase { inf, 3, false, true, "inf" },
                                                        FormatCase { -inf, 6, true, false, "-inf" }));

TEST (FormatSignificantText, NaNAndHugeValuesStayInTheBuffer)
{
    // NaN prints as "nan". The output stays under 64 characters for 1e300, and 3e38 prints all 39
    // integer digits.
    EXPECT_EQ (zelk::formatSignificant (std::numeric_limits<double>::quiet_NaN(), 3, false, true), "nan");
    EXPECT_LT (zelk::formatSignificant (1.0e300, 3, false, true).size(), 64u);
    EXPECT_EQ (zelk::formatSignificant (3.0e38, 3, false, true).size(), 39u);
}

TEST (CommaToDecimalPoint, ReplacesOnlyTheFirstComma)
{
    // Only the first comma becomes a point, so "1,5,6" becomes "1.5,6".
    EXPECT_EQ (zelk::commaToDecimalPoint ("1,5"), "1.5");
    EXPECT_EQ (zelk::commaToDecimalPoint ("1,5,6"), "1.5,6");
    EXPECT_EQ (zelk::commaToDecimalPoint ("12.5"), "12.5");
    EXPECT_EQ (zelk::commaToDecimalPoint (""), "");
}

TEST (ParseVersionNumber, ReadsMajorMinorPatch)
{
    // Packing is major * 65536 + minor * 256 + patch: "1.1.3" gives 65536 + 256 + 3 = 65795, and
    // "1.300.0" gives 65536 + 76800 = 142336 because the minor part is not masked to 8 bits.
    const std::pair<const char*, int> cases[] = {
        { "1.1.3", 65795 },
        { "2", 131072 },
        { "", 0 },
        { "1..2", 66048 }, // empty piece dropped
        { " 1 , 2 , 3 ", 66051 }, // commas and white space
        { "1.2.3.4", 66051 }, // a fourth piece is ignored
        { "1.x.3", 65539 }, // a piece that is no number reads as 0
        { "1.2beta", 66048 },
        { "0.0.0", 0 },
        { "1.300.0", 142336 }, // no masking of a piece
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (zelk::parseVersionNumber (text), expected) << text;
}

TEST (ParseVersionNumber, HugeOrNegativePiecesNeverWrapToAnAcceptedVersion)
{
    const auto product = zelk::parseVersionNumber ("1.1.3");

    // Each piece is held to 0..65535 and the sum to INT_MAX: huge versions stay
    // huge (newer than the product) instead of wrapping around.
    const char* huge[] = { "99999999999999999999999.0.0", "65536.0.0", "32768", "4294967296.1.3", "1.99999999999999999999", "1.1.18446744073709551619" };

    // Every oversized text must compare as newer than 1.1.3, never as an older, accepted version.
    for (const auto* text : huge)
        EXPECT_GT (zelk::parseVersionNumber (text), product) << text;

    // The sum saturates at INT_MAX instead of overflowing.
    EXPECT_EQ (zelk::parseVersionNumber ("99999999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (zelk::parseVersionNumber ("32767.65535.65535"), std::numeric_limits<int>::max());
    EXPECT_EQ (zelk::parseVersionNumber ("1.65535"), 65536 + 65535 * 256);
    // A negative piece reads as 0, so "-1.0.0" gives 0 and "1.-1.0" keeps only the major part.
    EXPECT_EQ (zelk::parseVersionNumber ("-1.0.0"), 0);
    EXPECT_EQ (zelk::parseVersionNumber ("1.-1.0"), 65536);
}

TEST (MidiNoteName, LowerCaseWithFlatsAndClamped)
{
    // Names are lower case, with "#" for C sharp and flats for the other black keys, and notes
    // clamp to 0..127 before naming.
    const std::pair<int, const char*> cases[] = {
        { 60, "c4" },
        { 69, "a4" },
        { 0, "c-1" },
        { 127, "g9" },
        { 61, "c#4" },
        { 63, "eb4" },
        { 70, "bb4" },
        { 11, "b-1" },
        { 12, "c0" },
        { -5, "c-1" },
        { 200, "g9" },
    };

    for (const auto& [note, expected] : cases)
        EXPECT_EQ (zelk::midiNoteName (note), expected) << note;
}

TEST (MidiNoteFromName, ReadsNamesAndRejectsOthers)
{
    // A name is a letter a to g, an optional "#" or "b", then trailing octave digits. Results
    // clamp to 0..127, and texts without a usable letter give -1.
    const std::pair<const char*, int> cases[] = {
        { "A4", 69 },
        { "c#4", 61 },
        { "bb3", 58 },
        { "c-1", 0 },
        { "h4", -1 },
        { "C4", 60 },
        { "g9", 127 },
        { "b9", 127 }, // above the range clamps
        { "c-5", 0 }, // below clamps
        { "e#4", 65 },
        { "fb4", 64 }, // accidentals add or take a semitone
        { "c", -1 },
        { "", -1 },
        { "4", -1 },
        { "ab", 20 }, // no octave digits: octave 0
        { "a 4", 69 }, // only the trailing digits count
        { "c99999999999999999999", 127 }, // long octave text saturates
        { "c-99999999999999999999", 0 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (zelk::midiNoteFromName (text), expected) << text;
}

TEST (MidiNoteFromName, InvertsMidiNoteName)
{
    // Each of the 128 notes must read back from its own name.
    for (int note = 0; note <= 127; ++note)
        EXPECT_EQ (zelk::midiNoteFromName (zelk::midiNoteName (note)), note);
}

TEST (NumberReading, NonFiniteTextReadsAsZeroAndIntegersSaturate)
{
    // NaN, infinity and values beyond double all read as 0.
    const char* nonFinite[] = { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "+inf", "1e999", "-1e400" };

    for (const auto* text : nonFinite)
        EXPECT_EQ (zelk::readFiniteNumber (text), 0.0) << text;

    // The leading number is read and trailing text such as "dB" is ignored.
    EXPECT_EQ (zelk::readFiniteNumber (" -2.5e1dB"), -25.0);
    EXPECT_EQ (zelk::readFiniteNumber ("abc"), 0.0);

    EXPECT_EQ (zelk::readLeadingInteger ("  -42abc"), -42);
    EXPECT_EQ (zelk::readLeadingInteger ("+7"), 7);
    EXPECT_EQ (zelk::readLeadingInteger ("3.9"), 3);
    EXPECT_EQ (zelk::readLeadingInteger ("x1"), 0);
    // Integers saturate at the int64 maximum, and negative ones at its negation rather than the
    // int64 minimum.
    EXPECT_EQ (zelk::readLeadingInteger ("999999999999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (zelk::readLeadingInteger ("-999999999999999999999999999"), -std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (zelk::readLeadingInteger ("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ (zelk::readLeadingInteger ("922337203685477580"), 922337203685477580);

    // finiteOrZero narrows to float and gives 0 when the value is not finite as a float.
    EXPECT_EQ (zelk::finiteOrZero (1.0e39), 0.0f); // beyond the float range
    EXPECT_EQ (zelk::finiteOrZero (std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_EQ (zelk::finiteOrZero (-3.5), -3.5f);
}
} // namespace
