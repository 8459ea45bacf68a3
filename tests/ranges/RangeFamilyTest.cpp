/*
 * Exercises the family of parameter range types, checking that toNormalised and fromNormalised map
 * plain values to 0..1 and back along each type's curve, and that valueToText and textToValue
 * write and read values, including units, named values and malformed text. Shared helpers check a
 * table of exact points in both directions, sweep the bounds for round trips, and compare texts or
 * read-back values. Several tests depend on settings made after construction, such as exponent,
 * knee fields or named values. One test changes the shared reference pitch and restores it before
 * it ends.
 */
#include "framework/state/ParameterRangeFamily.h"
#include "framework/state/ReferencePitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace zelk;

// One expected pairing of a plain value with its normalised position, checked by expectMapping in
// both directions.
struct Mapping
{
    float plain;
    float normalised;
};

// Checks a table of exact points in both directions.
void expectMapping (const ParameterRange& range, std::initializer_list<Mapping> points, float tolerance)
{
    for (const auto& p : points)
    {
        // The normalised side uses the caller's tolerance, while the plain side below uses one
        // that grows with magnitude: for 100 it is 100 * 1e-5 + 1e-4 = 0.0011, so large plain
        // values are not held to a fixed absolute bound.
        EXPECT_NEAR (range.toNormalised (p.plain), p.normalised, tolerance) << "toNormalised (" << p.plain << ")";
        EXPECT_NEAR (range.fromNormalised (p.normalised), p.plain, std::abs (p.plain) * 1.0e-5f + 1.0e-4f) << "fromNormalised (" << p.normalised << ")";
    }
}

// fromNormalised undoes toNormalised at every point of a sweep over the bounds.
void expectRoundTrip (const ParameterRange& range, float relativeTolerance)
{
    // 1000 intervals give 1001 sample points, both bounds included.
    constexpr int points = 1000;

    for (int i = 0; i <= points; ++i)
    {
        const auto x = range.min + (range.max - range.min) * static_cast<float> (i) / points;
        // The tolerance scales with the larger of the value and the span, so a point near zero in
        // -60..12 is still allowed 72 * relativeTolerance instead of almost nothing.
        const auto tolerance = std::max (std::abs (x), std::abs (range.max - range.min)) * relativeTolerance;
        EXPECT_NEAR (range.fromNormalised (range.toNormalised (x)), x, tolerance) << x;
    }
}

// Text is compared exactly, so any change in digit count or rounding fails here.
void expectTexts (const ParameterRange& range, std::initializer_list<std::pair<float, const char*>> cases)
{
    for (const auto& [value, text] : cases)
        EXPECT_EQ (range.valueToText (value), text) << value;
}

void expectReads (const ParameterRange& range, std::initializer_list<std::pair<const char*, float>> cases)
{
    // The tolerance is purely relative, so an expected value of 0 must read back as exactly 0.
    for (const auto& [text, value] : cases)
        EXPECT_NEAR (range.textToValue (text), value, std::abs (value) * 1.0e-6f) << text;
}

// Builds the gain range shared by two tests: -60..12 dB with the knee at position 0.2 and -20 dB,
// knee width 0.2, two significant digits, and -60 written and read as "-inf".
pr::ParameterRangeMixerGain makeLevelRange()
{
    pr::ParameterRangeMixerGain range { { -60.0f, 12.0f }, "dB" };
    range.kneePosition = 0.2f;
    range.kneeValue = -20.0f;
    range.kneeWidth = 0.2f;
    range.significantDigits = 2;
    range.addNamedValue (-60.0f, "-inf");
    return range;
}

TEST (ParameterRangePower, CurveClampsOnTheWayInOnly)
{
    ParameterRangePower range { { 0.1f, 100.0f }, "ms" };
    range.exponent = 2.0f;

    // With exponent 2, normalised n lands at min + n² * span: 0.5 gives a quarter of the span, and
    // 0.1 gives a hundredth.
    expectMapping (range, { { 0.1f, 0.0f }, { 100.0f, 1.0f }, { 0.1f + 0.25f * 99.9f, 0.5f }, { 0.1f + 0.01f * 99.9f, 0.1f } }, 1.0e-6f);
    // Plain values outside the bounds clamp to 0 and 1 on the way in, but the next checks show
    // that normalised values above 1 pass through unclamped.
    EXPECT_EQ (range.toNormalised (200.0f), 1.0f);
    EXPECT_EQ (range.toNormalised (-5.0f), 0.0f);
    EXPECT_GT (range.fromNormalised (1.1f), 100.0f); // not clamped
    expectRoundTrip (range, 1.0e-5f);

    EXPECT_EQ (range.getNumSteps(), 0);
    EXPECT_FALSE (range.isDiscrete());
    // Three significant digits: 25.075 becomes "25.1", and exact values such as 10 drop their
    // decimals.
    expectTexts (range, { { 25.075f, "25.1" }, { 0.1f, "0.1" }, { 10.0f, "10" } });
    // A comma is read as a decimal point, and "nan" reads as 0.
    expectReads (range, { { "2,5", 2.5f }, { "nan", 0.0f } });
}

TEST (ParameterRangePowerSym, CentreSitsAtHalfWay)
{
    ParameterRangePowerSym symmetric { { -100.0f, 100.0f }, "%" };
    symmetric.exponent = 2.0f;
    // Each half maps separately around the centre: 0.25 is halfway into the lower half, 0.5² =
    // 0.25 of the half span 100, so it lands at -25.
    expectMapping (symmetric, { { -100.0f, 0.0f }, { -25.0f, 0.25f }, { 0.0f, 0.5f }, { 25.0f, 0.75f }, { 100.0f, 1.0f } }, 1.0e-6f);
    expectRoundTrip (symmetric, 1.0e-5f);

    // Each half scales to its own bound.
    ParameterRangePowerSym lopsided { { -50.0f, 200.0f }, {} };
    lopsided.centre = 0.0f;
    lopsided.exponent = 2.0f;
    // With centre 0, the lower half spans 50 and the upper 200: 0.25 gives 0.25 * 50 = 12.5 below,
    // and 0.75 gives 0.25 * 200 = 50 above.
    expectMapping (lopsided, { { -50.0f, 0.0f }, { -12.5f, 0.25f }, { 0.0f, 0.5f }, { 50.0f, 0.75f }, { 200.0f, 1.0f } }, 1.0e-6f);
    expectRoundTrip (lopsided, 1.0e-5f);
}

TEST (ParameterRangeLog, EqualRatiosTakeEqualTravel)
{
    ParameterRangeLog range { { 10.0f, 30000.0f }, "Hz" };
    // The range keeps log2 of min and log2 of max/min, so equal ratios move equal distances and
    // the midpoint is the geometric mean sqrt(10 * 30000).
    EXPECT_FLOAT_EQ (range.log2Min, std::log2 (10.0f));
    EXPECT_FLOAT_EQ (range.log2Ratio, std::log2 (3000.0f));

    expectMapping (range, { { 10.0f, 0.0f }, { 30000.0f, 1.0f }, { std::sqrt (300000.0f), 0.5f } }, 1.0e-6f);
    expectRoundTrip (range, 1.0e-5f);

    // Zero and negative values count as 1e-6 and lie below the range.
    EXPECT_EQ (range.toNormalised (0.0f), range.toNormalised (1.0e-6f));
    EXPECT_EQ (range.toNormalised (-3.0f), range.toNormalised (1.0e-6f));
    EXPECT_LT (range.toNormalised (0.0f), 0.0f);

    // setRange recomputes the log fields, so the new midpoint is sqrt(20 * 20000) ≈ 632.455, and
    // the unit is kept.
    range.setRange ({ 20.0f, 20000.0f });
    expectMapping (range, { { 20.0f, 0.0f }, { 20000.0f, 1.0f }, { 632.455f, 0.5f } }, 1.0e-6f);
    EXPECT_EQ (range.unit, "Hz");
}

TEST (ParameterRangeFrequency, BuildsTheAudioRange)
{
    const ParameterRangeFrequency range;
    EXPECT_EQ (range.min, 10.0f);
    EXPECT_EQ (range.max, 30000.0f);
    EXPECT_EQ (range.defaultValue, 1000.0f);
    EXPECT_EQ (range.significantDigits, 3);
    EXPECT_TRUE (range.isUnitValueDependent());
    // 33 marks run from 100 to 20000, and nearestMark(1100) snaps to 1000.
    ASSERT_EQ (range.marks.size(), 33u);
    EXPECT_EQ (range.marks.front().value, 100.0f);
    EXPECT_EQ (range.marks[3].kind, RangeMark::minor);
    EXPECT_EQ (range.marks.back().value, 20000.0f);
    EXPECT_EQ (range.marks.back().kind, RangeMark::fine);
    EXPECT_EQ (range.marks.nearestMark (1100.0f).value, 1000.0f);
}

TEST (ParameterRangeFrequency, WritesKilohertzFromTheThreshold)
{
    ParameterRangeFrequency range;
    // Each row gives a value, its number text and the unit from getUnit. The kHz switch falls
    // between 999.8, which stays "1000" Hz, and 999.95, which becomes "1.00" kHz with its zeros
    // kept.
    const std::tuple<float, const char*, const char*> cases[] = {
        { 1000.0f, "1", "kHz" },
        { 2500.0f, "2.5", "kHz" },
        { 440.0f, "440", "Hz" },
        { 999.95f, "1.00", "kHz" },
        { 12500.0f, "12.5", "kHz" },
        { 31.5f, "31.5", "Hz" },
        { 20000.0f, "20", "kHz" },
        { 10.0f, "10", "Hz" },
        { 999.8f, "1000", "Hz" },
    };

    for (const auto& [value, text, unit] : cases)
    {
        EXPECT_EQ (range.valueToText (value), text) << value;
        EXPECT_EQ (range.getUnit (value), unit) << value;
    }

    // Even with a textFormatter set, valueToText(1000) still gives the frequency text "1", while a
    // named value still takes precedence for 10.
    range.textFormatter = [] (float)
    { return juce::String ("ignored"); };
    range.addNamedValue (10.0f, "low");
    EXPECT_EQ (range.valueToText (1000.0f), "1");
    EXPECT_EQ (range.valueToText (10.0f), "low");
}

TEST (ParameterRangeFrequency, ReadsHertzKilohertzAndNoteNames)
{
    ParameterRangeFrequency range;
    range.addNamedValue (30000.0f, "max");
    const auto a4 = 440.0f;

    // A "k", "K" or "kHz" suffix multiplies by 1000. Note names map through the reference pitch
    // with optional cents: "c#4-25" is note 61 less 25 cents, so 440 * 2^((-0.25 + 61 - 69) / 12).
    // Named values match in any case, and unreadable or empty text gives 0.
    expectReads (range, {
                            { "250", 250.0f },
                            { "1k", 1000.0f },
                            { "2,5k", 2500.0f },
                            { "2kHz", 2000.0f },
                            { "1.5K", 1500.0f },
                            { "a4", a4 },
                            { "A3", a4 * 0.5f },
                            { "a4+50", a4 * std::exp2 (1.0f / 24.0f) },
                            { "c#4-25", a4 * std::exp2 ((-0.25f + 61.0f - 69.0f) / 12.0f) },
                            { "MAX", 30000.0f },
                            { "xyz", 0.0f },
                            { "", 0.0f },
                        });
}

TEST (ParameterRangeFrequency, NotesFollowTheReferencePitch)
{
    const ParameterRangeFrequency range;
    // referencePitchA4 is shared global state, so the old value is saved and restored, letting
    // later tests see 440 again.
    const auto previous = referencePitchA4.load();

    referencePitchA4.store (432.0);
    EXPECT_FLOAT_EQ (range.textToValue ("a4"), 432.0f);
    EXPECT_FLOAT_EQ (range.textToValue ("a5"), 864.0f);
    referencePitchA4.store (previous);

    EXPECT_FLOAT_EQ (range.textToValue ("a4"), 440.0f);
}

TEST (ParameterRangeInt, StepsThroughEveryInteger)
{
    ParameterRangeInt range { { 1, 16 }, {} };
    // 1..16 inclusive is 16 steps, spaced 1/15 apart in normalised terms.
    EXPECT_EQ (range.getNumSteps(), 16);
    EXPECT_EQ (range.min, 1.0f);
    EXPECT_EQ (range.max, 16.0f);

    expectMapping (range, { { 1.0f, 0.0f }, { 16.0f, 1.0f }, { 9.0f, 8.0f / 15.0f } }, 1.0e-6f);
    // 2.4 is rounded to 2 before mapping, giving one step of 1/15.
    EXPECT_FLOAT_EQ (range.toNormalised (2.4f), 1.0f / 15.0f); // rounded before mapping
    EXPECT_EQ (range.fromNormalised (0.5f), 9.0f);
    // 0.03 * 15 = 0.45, which rounds to step 0, so the result is 1.
    EXPECT_EQ (range.fromNormalised (0.03f), 1.0f);

    // Half-way values go to the even neighbour here: 2.5 gives "2" and 3.5 gives "4". Large values
    // such as 1e10 print every integer digit.
    expectTexts (range, { { 2.5f, "2" }, { 3.5f, "4" }, { 7.0f, "7" }, { 6.6f, "7" }, { -0.4f, "0" }, { 1.0e10f, "10000000000" } });
    // Text is read as a leading integer: "12.7" gives 12, and "1,5" gives 1 because no comma
    // conversion applies. Leading blanks are skipped, and non-numbers give 0.
    expectReads (range, { { "12", 12.0f }, { "12.7", 12.0f }, { " -3", -3.0f }, { "abc", 0.0f }, { "1,5", 1.0f }, { "nan", 0.0f } });

    ParameterRangeInt counts { { 0, 16 }, {} };
    counts.addNamedValue (16.0f, "all");
    // A range of 0..16 has 17 steps, and the named value "all" is read in any case.
    EXPECT_EQ (counts.getNumSteps(), 17);
    EXPECT_EQ (counts.valueToText (16.0f), "all");
    EXPECT_EQ (counts.valueToText (15.0f), "15");
    EXPECT_EQ (counts.textToValue ("ALL"), 16.0f);
}

TEST (ParameterRangeEvenInt, ShowsAndStepsEvenNumbers)
{
    ParameterRangeEvenInt range { { 1, 16 }, {} };
    EXPECT_EQ (range.getNumSteps(), 16);
    // Step 2/15 is 1 + 2 = 3, which is odd and moves up to 4. Step 3/15 is already 4.
    EXPECT_EQ (range.fromNormalised (0.0f), 2.0f); // 1 is odd and moves up
    EXPECT_EQ (range.fromNormalised (1.0f), 16.0f);
    EXPECT_EQ (range.fromNormalised (2.0f / 15.0f), 4.0f);
    EXPECT_EQ (range.fromNormalised (3.0f / 15.0f), 4.0f);

    // Values are cut to an integer first, and then an odd result moves away from zero: 2.9 gives
    // 2, 3 gives 4, and in reading, "-3" gives -4.
    expectTexts (range, { { 3.0f, "4" }, { 2.0f, "2" }, { 2.9f, "2" }, { 0.0f, "0" }, { -0.3f, "0" }, { 16.0f, "16" } });
    expectReads (range, { { "3", 4.0f }, { "5", 6.0f }, { "-3", -4.0f }, { "2", 2.0f }, { "x", 0.0f } });

    ParameterRangeEvenInt withName { { 2, 18 }, {} };
    withName.addNamedValue (18.0f, "++");
    EXPECT_EQ (withName.valueToText (18.0f), "++");
    EXPECT_EQ (withName.textToValue ("++"), 18.0f);
}

TEST (ParameterRangeMidiNote, WritesSharpNamesAndReadsNamesOrNumbers)
{
    const ParameterRangeMidiNote range { { 0, 127 }, {} };
    EXPECT_EQ (range.getNumSteps(), 128);

    // Sharp names with 60 as C4. 59.6 rounds to 60. Values outside 0..127, NaN and 1e30 give empty
    // text.
    expectTexts (range, { { 60.0f, "C4" }, { 0.0f, "C-1" }, { 61.0f, "C#4" }, { 70.0f, "A#4" }, { 127.0f, "G9" }, { 59.6f, "C4" }, { 128.0f, "" }, { -2.0f, "" }, { std::numeric_limits<float>::quiet_NaN(), "" }, { 1.0e30f, "" } });
    // Flat names are accepted on reading, and plain numbers clamp to 0..127: "200" gives 127, and
    // "-5" gives 0.
    expectReads (range, { { "c#4", 61.0f }, { "C4", 60.0f }, { "bb3", 58.0f }, { "60", 60.0f }, { "200", 127.0f }, { "-5", 0.0f }, { "xyz", 0.0f } });

    // Every note from 0 to 127 must survive a trip through its own text.
    for (int note = 0; note <= 127; ++note)
        EXPECT_EQ (range.textToValue (range.valueToText (static_cast<float> (note))), static_cast<float> (note));
}

TEST (ParameterRangeOnOff, AnyNonZeroIsOn)
{
    const ParameterRangeOnOff range;
    EXPECT_EQ (range.getNumSteps(), 2);
    EXPECT_TRUE (range.isDiscrete());

    // Each pair gives an input and the expected result in both directions: any non-zero value,
    // even -1, maps to 1, while NaN maps to 0.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.7f, 1.0f }, { -1.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    for (const auto& [value, normalised] : cases)
    {
        EXPECT_EQ (range.toNormalised (value), normalised) << value;
        EXPECT_EQ (range.fromNormalised (value), normalised) << value;
    }

    // Text uses a different test from the mapping: -1 normalises to 1 yet prints "off", and 0.5
    // prints "on".
    expectTexts (range, { { 1.0f, "on" }, { 0.5f, "on" }, { 0.0f, "off" }, { -1.0f, "off" } });
}

TEST (ParameterRangeOnOff, ReadsWordsAndNumbers)
{
    const ParameterRangeOnOff range;
    // Words and numbers are both accepted: finite numbers are kept as read ("0.7" stays 0.7, with
    // a comma allowed), while non-finite or over-float numbers, unknown words and empty text all
    // give 0.
    expectReads (range, {
                            { "on", 1.0f },
                            { "ON", 1.0f },
                            { "True", 1.0f },
                            { "yes", 1.0f },
                            { "off", 0.0f },
                            { "Off", 0.0f },
                            { "FALSE", 0.0f },
                            { "no", 0.0f },
                            { "none", 0.0f },
                            { "nope", 0.0f },
                            { "0.7", 0.7f },
                            { "0,5", 0.5f },
                            { "Yes", 0.0f },
                            { "1", 1.0f },
                            { "0", 0.0f },
                            { "nan", 0.0f },
                            { "inf", 0.0f },
                            { "-inf", 0.0f },
                            { "1e39", 0.0f },
                            { "", 0.0f },
                        });
}

TEST (PredefinedRanges, OnOffIsTheDefaultSwitch)
{
    // pr::onOff is a shared predefined ParameterRangeOnOff over 0..1 with default 0, and with no
    // unit, marks, named values or textFormatter.
    EXPECT_NE (dynamic_cast<const ParameterRangeOnOff*> (&pr::onOff), nullptr);
    EXPECT_EQ (pr::onOff.min, 0.0f);
    EXPECT_EQ (pr::onOff.max, 1.0f);
    EXPECT_EQ (pr::onOff.defaultValue, 0.0f);
    EXPECT_EQ (pr::onOff.significantDigits, 3);
    EXPECT_TRUE (pr::onOff.unit.isEmpty());
    EXPECT_TRUE (pr::onOff.marks.empty());
    EXPECT_TRUE (pr::onOff.namedValues.empty());
    EXPECT_FALSE (pr::onOff.textFormatter);
    EXPECT_EQ (pr::onOff.getUnit (0.0f), "");
    EXPECT_EQ (pr::onOff.valueToText (pr::onOff.fromNormalised (1.0f)), "on");
}

TEST (ParameterRangeMixerGain, ProductLawHitsItsBreakpoints)
{
    const auto range = makeLevelRange();
    // From 0.4 (knee position plus width) upward, the law is the straight line through the knee at
    // 40 dB per unit: 0.4 gives -12, 0.7 gives 0, and 1 gives 12. Below that, the rounded corner
    // lies under the knee: 0.2 gives -28, not -20.
    expectMapping (range,
        { { -60.0f, 0.0f }, { -42.0f, 0.1f }, { -28.0f, 0.2f }, { -12.0f, 0.4f }, { 0.0f, 0.7f }, { 6.0f, 0.85f }, { 12.0f, 1.0f } },
        1.0e-6f);
    expectRoundTrip (range, 1.0e-5f);

    // The curve joins the straight piece without a step and rises throughout.
    EXPECT_NEAR (range.fromNormalised (0.4f - 1.0e-6f), range.fromNormalised (0.4f + 1.0e-6f), 1.0e-3f);
    // Strictly rising across 1001 points means toNormalised has a unique inverse everywhere.
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT (range.fromNormalised (static_cast<float> (i) / 1000.0f), range.fromNormalised (static_cast<float> (i + 1) / 1000.0f)) << i;

    // Two significant digits give "-5.5", and the named value turns -60 into "-inf".
    expectTexts (range, { { -60.0f, "-inf" }, { -12.0f, "-12" }, { -5.5f, "-5.5" }, { 0.0f, "0" } });
    expectReads (range, { { "-INF", -60.0f }, { "-6,5", -6.5f }, { "+3", 3.0f } });
}

TEST (ParameterRangeMixerGain, KneeAboveZeroUsesTheLowerStraightPiece)
{
    pr::ParameterRangeMixerGain range { { -80.0f, 6.0f }, "dB" };
    range.kneePosition = 0.5f;
    range.kneeValue = -10.0f;
    range.kneeWidth = 0.1f;

    // Below the corner (0.4 and down) the law is the straight line -80..-10 over 0..0.5.
    expectMapping (range, { { -80.0f, 0.0f }, { -45.0f, 0.25f }, { -24.0f, 0.4f }, { -10.0f + 16.0f * 0.2f, 0.6f }, { 6.0f, 1.0f } }, 1.0e-6f);
    EXPECT_LT (range.fromNormalised (0.5f), -10.0f); // the rounded corner passes below the knee value
    expectRoundTrip (range, 1.0e-5f);
}

TEST (ParameterRangeMixerGain, EqualSlopesGiveAStraightLine)
{
    pr::ParameterRangeMixerGain range { { -60.0f, 12.0f }, "dB" };
    // Both pieces rise 36 dB over half the travel, so the slopes match at 72 and the knee rounding
    // changes nothing: value = -60 + 72n.
    range.kneePosition = 0.5f;
    range.kneeValue = -24.0f;
    range.kneeWidth = 0.2f;

    for (int i = 0; i <= 100; ++i)
    {
        const auto n = static_cast<float> (i) / 100.0f;
        EXPECT_NEAR (range.fromNormalised (n), -60.0f + 72.0f * n, 1.0e-4f) << n;
        EXPECT_NEAR (range.toNormalised (-60.0f + 72.0f * n), n, 1.0e-5f) << n;
    }
}

// Every range reads non-finite or oversized text as a finite value.
TEST (RangeFamily, NonFiniteTextGivesAnEndOrZeroAndNeverANonFiniteValue)
{
    // Pairs a range with whether it parses text as a floating-point number, which decides if
    // infinity texts must hit a bound.
    struct Row
    {
        std::unique_ptr<ParameterRange> range;
        bool readsInfinities; // reads the text as a floating-point number
    };
    std::vector<Row> rows;
    rows.push_back ({ std::make_unique<ParameterRange> (juce::Range<float> { -60.0f, 12.0f }, "dB"), true });
    rows.push_back ({ std::make_unique<ParameterRangePower> (juce::Range<float> { 0.1f, 100.0f }, "ms"), true });
    rows.push_back ({ std::make_unique<ParameterRangePowerSym> (juce::Range<float> { -1.0f, 1.0f }, ""), true });
    rows.push_back ({ std::make_unique<ParameterRangeLog> (juce::Range<float> { 10.0f, 30000.0f }, "Hz"), true });
    rows.push_back ({ std::make_unique<ParameterRangeFrequency>(), true });
    rows.push_back ({ std::make_unique<pr::ParameterRangeMixerGain> (juce::Range<float> { -60.0f, 12.0f }, "dB"), true });
    // These read integers as atol does, or on/off words: an infinity is no number to them.
    rows.push_back ({ std::make_unique<ParameterRangeInt> (juce::Range<int> { 1, 16 }, ""), false });
    rows.push_back ({ std::make_unique<ParameterRangeEvenInt> (juce::Range<int> { 1, 16 }, ""), false });
    rows.push_back ({ std::make_unique<ParameterRangeMidiNote> (juce::Range<int> { 0, 127 }, ""), false });
    rows.push_back ({ std::make_unique<ParameterRangeOnOff>(), false });

    // NaN texts must give 0, negative infinities and overflows the lower bound, positive ones the
    // upper bound, and huge but readable texts any finite value.
    const char* zeroTexts[] = { "nan", "NaN", "-nan", "nan dB" };
    const char* lowerEndTexts[] = { "-inf", "-Infinity", "-1e400", "-\xe2\x88\x9e" };
    const char* upperEndTexts[] = { "inf", "+INF", "Infinity", "1e400", "\xe2\x88\x9e" };
    const char* finiteTexts[] = { "1e39", "-1e40", "99999999999999999999999999", "a4+1e30", "c#4-inf", "1e38k" };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& range = *rows[i].range;
        // The bounds are ordered so the checks hold even if min is greater than max.
        const auto lowest = std::min (range.min, range.max);
        const auto highest = std::max (range.min, range.max);

        for (const auto* text : zeroTexts)
            EXPECT_EQ (range.textToValue (text), 0.0f) << "range " << i << ", text " << text;

        for (const auto* text : lowerEndTexts)
        {
            const auto value = range.textToValue (juce::String::fromUTF8 (text));
            EXPECT_TRUE (std::isfinite (value)) << "range " << i << ", text " << text;
            // Integer and on/off ranges need only a finite result for these texts, not a bound.
            if (rows[i].readsInfinities)
            {
                EXPECT_EQ (value, lowest) << "range " << i << ", text " << text;
            }
        }

        for (const auto* text : upperEndTexts)
        {
            const auto value = range.textToValue (juce::String::fromUTF8 (text));
            EXPECT_TRUE (std::isfinite (value)) << "range " << i << ", text " << text;
            if (rows[i].readsInfinities)
            {
                EXPECT_EQ (value, highest) << "range " << i << ", text " << text;
            }
        }

        for (const auto* text : finiteTexts)
            EXPECT_TRUE (std::isfinite (range.textToValue (text))) << "range " << i << ", text " << text;
    }

    // A blank between the sign and the symbol is no number.
    EXPECT_EQ (ParameterRange ({ -60.0f, 12.0f }, "dB").textToValue (juce::String::fromUTF8 ("- \xe2\x88\x9e")), 0.0f);
    // The note text ignores cents that do not read as a number.
    EXPECT_FLOAT_EQ (ParameterRangeFrequency().textToValue ("a4+inf"), 440.0f);
    // Kilohertz beyond float are the top, minus infinity the bottom, with or without the k.
    EXPECT_EQ (ParameterRangeFrequency().textToValue ("1e38k"), 30000.0f);
    EXPECT_EQ (ParameterRangeFrequency().textToValue ("-inf kHz"), 10.0f);
}

// A subclass keeps the base behaviour it does not override.
TEST (RangeFamily, SubclassesKeepEditTextAndDisplayFormatter)
{
    auto range = makeLevelRange();
    // A displayFormatter changes only the display text. Edit text still keeps more digits than
    // significantDigits (-6.25), and it still uses the named value for -60.
    range.displayFormatter = [] (float v)
    { return juce::String (v, 1) + "!"; };
    EXPECT_EQ (range.valueToDisplayText (-6.0f), "-6.0!");
    EXPECT_EQ (range.valueToEditText (-6.25f), "-6.25");
    EXPECT_EQ (range.valueToEditText (-60.0f), "-inf");

    // Move construction keeps the knee settings, so 0 dB still maps to 0.7.
    pr::ParameterRangeMixerGain moved { std::move (range) };
    EXPECT_EQ (moved.kneeValue, -20.0f);
    EXPECT_NEAR (moved.toNormalised (0.0f), 0.7f, 1.0e-6f);
}
} // namespace
