/*
 * Checks how ParameterRange converts between plain values, normalised positions and text, and how
 * RangeMarks orders marks and finds the nearest or next one. Most text tests share the -60..+12 dB
 * range from makeLevelRange, whose span is 72 dB and whose bottom is named "-inf". Each test
 * builds its own range, so no state carries from one test to another. The expected values pin down
 * precedence: a custom formatter or parser comes before named values, and named values come before
 * number reading and before infinity handling.
 */
#include "framework/state/ParameterRange.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

namespace
{
using zelk::ParameterRange;
using zelk::RangeMark;
using zelk::RangeMarks;

// A level range as a product would build it: -60..+12 dB with a named bottom.
ParameterRange makeLevelRange()
{
    ParameterRange range { { -60.0f, 12.0f }, "dB" };
    // With three significant digits, the display cases below print -59.856 as "-59.9" and -6 as
    // "-6".
    range.significantDigits = 3;
    range.defaultValue = 0.0f;
    // The name sits at normalised 0, so "-inf" is shown for -60 and "-inf" in any case reads back
    // as -60.
    range.addNamedValue (-60.0f, "-inf");
    return range;
}

TEST (ParameterRange, DefaultsAreTheLinearUnitRange)
{
    const ParameterRange range;
    EXPECT_EQ (range.min, 0.0f);
    EXPECT_EQ (range.max, 1.0f);
    EXPECT_EQ (range.defaultValue, 0.0f);
    EXPECT_EQ (range.significantDigits, 3);
    EXPECT_TRUE (range.unit.isEmpty());
    EXPECT_TRUE (range.marks.empty());
    EXPECT_TRUE (range.namedValues.empty());
    EXPECT_EQ (range.getNumSteps(), 0);
    EXPECT_FALSE (range.isDiscrete());
    EXPECT_FALSE (range.isUnitValueDependent());

    const ParameterRange bounded { { 20.0f, 40.0f }, "ms" };
    // The constructor leaves defaultValue at 0 even though 0 lies outside 20..40, so a builder
    // must set it explicitly.
    EXPECT_EQ (bounded.defaultValue, 0.0f); // not moved into the bounds
    EXPECT_EQ (bounded.getUnit (0.0f), "ms");
    EXPECT_EQ (bounded.getUnit (35.0f), "ms");
}

TEST (ParameterRange, LinearMappingBothWaysWithoutClamping)
{
    const ParameterRange range { { -100.0f, 0.0f }, "dB" };
    // Mapping is (plain - min) / (max - min): -86 gives 14 / 100 = 0.14. Values past the ends map
    // past 0 and 1, so 20 gives 1.2 and -120 gives -0.2.
    const std::pair<float, float> cases[] = { { -100.0f, 0.0f }, { -50.0f, 0.5f }, { 0.0f, 1.0f }, { -86.0f, 0.14f }, { 20.0f, 1.2f }, { -120.0f, -0.2f } };

    for (const auto& [plain, normalised] : cases)
    {
        EXPECT_NEAR (range.toNormalised (plain), normalised, 1.0e-6f) << plain;
        EXPECT_NEAR (range.fromNormalised (normalised), plain, 1.0e-4f) << normalised;
    }

    // A reversed range (juce::Range cannot hold one, so the builder sets the
    // bounds) maps its min to 0 as well.
    ParameterRange reversed;
    reversed.min = 10.0f;
    reversed.max = -10.0f;
    // The same formula with a negative width: 10 gives 0, and 0.25 gives 10 + 0.25 * (-20) = 5.
    EXPECT_FLOAT_EQ (reversed.toNormalised (10.0f), 0.0f);
    EXPECT_FLOAT_EQ (reversed.fromNormalised (0.25f), 5.0f);
}

TEST (ParameterRange, ValueToTextUsesSignificantDigitsWithoutUnit)
{
    const ParameterRange range { { 0.0f, 100.0f }, "%" };
    // The unit "%" is never appended to the text.
    const std::pair<float, const char*> cases[] = { { 35.0f, "35" }, { 35.27f, "35.3" }, { 0.0f, "0" }, { 0.004f, "0.00" }, { 99.9f, "100" }, { 7.25f, "7.25" } };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (range.valueToText (value), text) << value;

    ParameterRange twoDigits { { 0.0f, 100.0f }, {} };
    twoDigits.significantDigits = 2;
    // With two digits, 35.27 keeps only "35" and 1.26 rounds to "1.3".
    EXPECT_EQ (twoDigits.valueToText (35.27f), "35");
    EXPECT_EQ (twoDigits.valueToText (1.26f), "1.3");
}

TEST (ParameterRange, NamedValueWinsWithinATenthOfAPercent)
{
    const auto range = makeLevelRange(); // 72 dB wide
    const auto span = range.max - range.min;

    EXPECT_EQ (range.valueToText (-60.0f), "-inf");
    // 0.0009 of the span is 0.0648 dB, which is still within a tenth of a percent of the named
    // value, so the name is shown.
    EXPECT_EQ (range.valueToText (-60.0f + 0.0009f * span), "-inf");
    // 0.002 of the span is 0.144 dB, which is past the tolerance, so the number -59.856 is
    // printed.
    EXPECT_EQ (range.valueToText (-60.0f + 0.002f * span), "-59.9");
    // -61 lies 1/72, about 0.0139, below the named position in normalised terms.
    EXPECT_EQ (range.valueToText (-61.0f), "-61"); // 0.0139 away: a number

    EXPECT_EQ (range.valueToEditText (-60.0f), "-inf");
    EXPECT_EQ (range.valueToDisplayText (-60.0f), "-inf");
}

TEST (ParameterRange, EditTextIgnoresTheFormatterAndShowsSixDigits)
{
    auto range = makeLevelRange();
    range.textFormatter = [] (float v)
    { return juce::String (v, 1) + " dB!"; };

    EXPECT_EQ (range.valueToText (-12.5f), "-12.5 dB!");
    // valueToText hands every value to the formatter, even the named -60.
    EXPECT_EQ (range.valueToText (-60.0f), "-60.0 dB!"); // the formatter comes before names
    EXPECT_EQ (range.valueToEditText (-12.5f), "-12.5");
    // Edit text rounds to six significant digits, so -12.345678 becomes "-12.3457".
    EXPECT_EQ (range.valueToEditText (-12.345678f), "-12.3457");
    EXPECT_EQ (range.valueToEditText (-60.0f), "-inf");
    EXPECT_EQ (range.valueToEditText (0.005f), "0");
}

TEST (ParameterRange, DisplayTextPrefersTheDisplayFormatter)
{
    auto range = makeLevelRange();
    EXPECT_EQ (range.valueToDisplayText (-6.0f), "-6");

    range.displayFormatter = [] (float)
    { return juce::String ("shown"); };
    // The display formatter changes only valueToDisplayText; valueToText still goes to the number.
    EXPECT_EQ (range.valueToDisplayText (-6.0f), "shown");
    EXPECT_EQ (range.valueToText (-6.0f), "-6");
}

TEST (ParameterRange, TextToValueReadsCommasNamesAndNumbers)
{
    const auto range = makeLevelRange();
    // Commas become points and leading spaces and trailing units are skipped. Name matching
    // ignores case. Text with no number reads as 0, and results are not clamped. Only the first
    // number counts, so "-1,5,2" reads as -1.5.
    const std::pair<const char*, float> cases[] = {
        { "1,5", 1.5f },
        { "-12.5", -12.5f },
        { " -6 dB", -6.0f },
        { "-INF", -60.0f },
        { "-Inf", -60.0f },
        { "abc", 0.0f },
        { "", 0.0f },
        { "40", 40.0f }, // not clamped
        { "1e1", 10.0f },
        { "-1,5,2", -1.5f },
    };

    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (range.textToValue (text), value) << text;
}

TEST (ParameterRange, InfinitiesAndNumbersBeyondFloatAreTheEnds)
{
    const auto minusInfinity = juce::String::fromUTF8 ("-\xe2\x88\x9e");
    const auto infinity = juce::String::fromUTF8 ("\xe2\x88\x9e");

    struct Case
    {
        juce::String text;
        float expected;
    };
    // Infinities and numbers beyond float range ("-1e40", "1e39") become the range's ends. "1e30"
    // still fits in a float and is returned as it is, while every NaN spelling reads as 0.
    const Case cases[] = {
        { "-inf", -60.0f },
        { "-Infinity", -60.0f },
        { "-1e40", -60.0f },
        { "-1e400", -60.0f },
        { minusInfinity, -60.0f },
        { " -INF dB", -60.0f },
        { "inf", 12.0f },
        { "+Inf", 12.0f },
        { "infinity", 12.0f },
        { "1e39", 12.0f },
        { infinity, 12.0f },
        { "1e30", 1.0e30f }, // a float: not clamped
        { "nan", 0.0f }, // no number: 0, as any text without one
        { "NAN", 0.0f },
        { "-nan", 0.0f },
    };

    ParameterRange range { { -60.0f, 12.0f }, "dB" };
    for (const auto& c : cases)
        EXPECT_EQ (range.textToValue (c.text), c.expected) << c.text;

    // The ends are the lower and upper bound, whichever way round the range runs.
    ParameterRange falling;
    falling.min = 10.0f;
    falling.max = -10.0f;
    // The ends are chosen by value, not by field: here "-inf" gives max (-10) and "1e39" gives min
    // (10).
    EXPECT_EQ (falling.textToValue ("-inf"), -10.0f);
    EXPECT_EQ (falling.textToValue ("1e39"), 10.0f);

    // A named value of that spelling still wins.
    range.addNamedValue (-20.0f, "-inf");
    // The name is matched before the infinity rule, so "-inf" gives -20 and not the bottom of the
    // range.
    EXPECT_EQ (range.textToValue ("-inf"), -20.0f);

    // A parser that produces a non-finite value gives 0.
    range.textParser = [] (const juce::String& t)
    { return t == "x" ? std::numeric_limits<float>::infinity() : 2.0f; };
    // A non-finite result from the parser is replaced by 0, not by an end of the range.
    EXPECT_EQ (range.textToValue ("x"), 0.0f);
}

TEST (ParameterRange, ParserSeesTheCommaFixedText)
{
    auto range = makeLevelRange();
    juce::String seen;
    range.textParser = [&seen] (const juce::String& t)
    { seen = t; return 7.0f; };

    // The parser receives text with commas already turned into points, and it runs before the
    // names, so even "-inf" returns 7.
    EXPECT_EQ (range.textToValue ("-inf"), 7.0f); // the parser comes before names
    EXPECT_EQ (range.textToValue ("3,25"), 7.0f);
    EXPECT_EQ (seen, "3.25");
}

TEST (ParameterRange, AddNamedValueRenamesTheSameValue)
{
    ParameterRange range { { 0.0f, 10.0f }, {} };
    range.addNamedValue (0.0f, "off");
    range.addNamedValue (10.0f, "max");
    // Adding a value that already has a name replaces that name in place, so the list stays at two
    // entries. Names are stored by normalised position: 10 in 0..10 becomes 1.0.
    range.addNamedValue (0.0f, "none");

    ASSERT_EQ (range.namedValues.size(), 2u);
    EXPECT_EQ (range.namedValues[0].name, "none");
    EXPECT_EQ (range.namedValues[0].normalised, 0.0f);
    EXPECT_EQ (range.namedValues[1].normalised, 1.0f);
    EXPECT_EQ (range.valueToText (0.0f), "none");
    // "OFF" no longer matches any name and has no number, so it reads as 0, which happens to be
    // the old value.
    EXPECT_FLOAT_EQ (range.textToValue ("OFF"), 0.0f); // the old name is gone: reads as a number
    EXPECT_FLOAT_EQ (range.textToValue ("Max"), 10.0f);
}

TEST (ParameterRange, SetRangeKeepsNamedValuePositions)
{
    ParameterRange range { { 0.0f, 10.0f }, {} };
    range.addNamedValue (5.0f, "half");

    // setRange keeps normalised positions, so "half" moves from 5 to 10 while 5 now prints as a
    // number.
    range.setRange ({ 0.0f, 20.0f });
    EXPECT_EQ (range.min, 0.0f);
    EXPECT_EQ (range.max, 20.0f);
    EXPECT_FLOAT_EQ (range.toNormalised (10.0f), 0.5f);
    EXPECT_EQ (range.valueToText (10.0f), "half"); // the name stays at normalised 0.5
    EXPECT_EQ (range.valueToText (5.0f), "5");
}

TEST (ParameterRange, MovesWithItsFieldsAndFormatters)
{
    auto source = makeLevelRange();
    // Marks and a formatter are set before the move so that the test can check both arrived in the
    // new object.
    source.setMarks (false, { -60.0f, 0.0f }, {}, {});
    source.textFormatter = [] (float)
    { return juce::String ("moved"); };

    ParameterRange moved { std::move (source) };
    EXPECT_EQ (moved.min, -60.0f);
    EXPECT_EQ (moved.unit, "dB");
    EXPECT_EQ (moved.marks.size(), 2u);
    EXPECT_EQ (moved.valueToText (3.0f), "moved");
    EXPECT_EQ (moved.valueToEditText (-60.0f), "-inf");

    ParameterRange assigned;
    assigned = std::move (moved);
    EXPECT_EQ (assigned.max, 12.0f);
    EXPECT_EQ (assigned.namedValues.size(), 1u);
}

// Converts marks to (value, kind) pairs so whole lists compare with EXPECT_EQ. Kinds 0, 1 and 2
// follow setMarks' argument order: majors, minors, fines.
std::vector<std::pair<float, int>> asPairs (const RangeMarks& marks)
{
    std::vector<std::pair<float, int>> pairs;
    for (const auto& m : marks)
        pairs.emplace_back (m.value, m.kind);
    return pairs;
}

TEST (RangeMarks, MirroredMarksFollowTheirOriginals)
{
    ParameterRange range { { -12.0f, 12.0f }, "dB" };
    range.setMarks (true, { 0.0f, 12.0f }, { 6.0f }, {});

    // Originals come first in kind order, then their negations. Zero is not mirrored, so no second
    // 0 appears.
    const std::vector<std::pair<float, int>> expected { { 0.0f, 0 }, { 12.0f, 0 }, { 6.0f, 1 }, { -12.0f, 0 }, { -6.0f, 1 } };
    EXPECT_EQ (asPairs (range.marks), expected);

    // 12 and 6 are both 3 away from 9; the tie goes to the mark earlier in the list.
    const auto nearest = range.marks.nearestMark (9.0f); // 12 and 6 equally near: 12 comes first
    EXPECT_EQ (nearest.value, 12.0f);
    EXPECT_EQ (nearest.kind, RangeMark::major);
    EXPECT_EQ (range.marks.nearestMark (-5.0f).value, -6.0f);
    EXPECT_EQ (range.marks.nearestMark (0.4f).value, 0.0f);
}

TEST (RangeMarks, NotMirroredKeepsKindsInOrderAndRefills)
{
    RangeMarks marks;
    marks.setMarks (false, { 100.0f }, { 50.0f, 20.0f }, { 10.0f });
    EXPECT_EQ (asPairs (marks), (std::vector<std::pair<float, int>> { { 100.0f, 0 }, { 50.0f, 1 }, { 20.0f, 1 }, { 10.0f, 2 } }));

    marks.setMarks (false, {}, {}, { 3.0f });
    // A second setMarks replaces the whole earlier list.
    EXPECT_EQ (asPairs (marks), (std::vector<std::pair<float, int>> { { 3.0f, 2 } }));
}

TEST (RangeMarks, EmptyListReturnsTheValueAsAFineMark)
{
    const RangeMarks marks;
    // With no marks, the queried value itself comes back as a fine mark.
    const auto mark = marks.nearestMark (0.37f);
    EXPECT_EQ (mark.value, 0.37f);
    EXPECT_EQ (mark.kind, RangeMark::fine);

    // A widget's normalised copy snaps the same way.
    RangeMarks normalised;
    normalised.push_back ({ 0.0f, RangeMark::major });
    normalised.push_back ({ 1.0f, RangeMark::major });
    // 0.6 is 0.4 from 1 and 0.6 from 0, so it snaps to 1.
    EXPECT_EQ (normalised.nearestMark (0.6f).value, 1.0f);
}

// The Shift wheel's rule on a widget's normalised copy, whose marks are in the
// order they were set (majors, then minors, then fines), not by value.
TEST (RangeMarks, NextMarkIsTheNearestBeyondTheValueInTheTravelsDirection)
{
    RangeMarks marks;
    // The list is unsorted on purpose and holds 1.8, beyond the widget's 0..1, plus a NaN. The
    // cases show that neither is ever returned.
    marks.setMarks (false, { 1.0f, 0.0f, 1.8f }, { 0.5f }, { 0.75f, 0.25f, std::numeric_limits<float>::quiet_NaN() });

    struct Case
    {
        const char* what;
        float x;
        float travel;
        std::optional<float> expected;
    };
    // Only the sign of travel matters, so a travel of 3 still moves one mark. A value a hair away
    // from a mark counts as sitting on it, so the next mark is the one after it.
    const Case cases[] = {
        { "up from a mark", 0.5f, 0.2f, 0.75f },
        { "down from a mark", 0.5f, -0.2f, 0.25f },
        { "up between marks", 0.6f, 0.2f, 0.75f },
        { "down between marks", 0.6f, -0.2f, 0.5f },
        { "a hair below a mark is at it", 0.74996f, 0.2f, 1.0f },
        { "a hair above a mark is at it", 0.50004f, -0.2f, 0.25f },
        { "any travel is one mark", 0.25f, 3.0f, 0.5f },
        { "up at the top: none (1.8 is beyond the widget's reach)", 1.0f, 0.2f, std::nullopt },
        { "down at the bottom: none", 0.0f, -0.2f, std::nullopt },
        { "no travel: none", 0.5f, 0.0f, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (marks.nextMark (c.x, c.travel), c.expected) << c.what;

    // Unlike nearestMark, an empty list gives no mark at all.
    EXPECT_EQ (RangeMarks().nextMark (0.5f, 0.2f), std::nullopt) << "no marks";
}
} // namespace
