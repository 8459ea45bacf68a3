#include "product/processor/dsp/SampleFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zelk;

TEST (DbToGain, MatchesThePowerOfTenWhereTheProcessorUsesIt)
{
    EXPECT_EQ (dbToGain (0.0f), 1.0f);
    EXPECT_NEAR (dbToGain (-6.0f), 0.501187234f, 0.501187234f * 1e-6f);
    EXPECT_NEAR (dbToGain (-20.0f), 0.1f, 0.1f * 1e-6f);

    // The rational fit of 2^f is a little looser between the points above;
    // across the processor's -100..+12 dB it stays within a few millionths.
    double worst = 0.0;
    for (int step = -1000; step <= 120; ++step)
    {
        const auto db = (float) step * 0.1f;
        const auto exact = std::pow (10.0, (double) db / 20.0);
        worst = std::max (worst, std::abs ((double) dbToGain (db) - exact) / exact);
    }
    EXPECT_LT (worst, 5e-6);
}

TEST (DbToGain, ClampsToTheSpanItCanRepresent)
{
    // Beyond about -758..+764 dB the exponent field would wrap into garbage,
    // even negative gains; the argument is clamped instead.
    const auto bottom = dbToGain (minGainDb);
    const auto top = dbToGain (maxGainDb);
    EXPECT_GT (bottom, 0.0f);
    EXPECT_TRUE (std::isnormal (bottom));
    EXPECT_TRUE (std::isfinite (top));
    EXPECT_GT (top, 1e38f);

    constexpr auto inf = std::numeric_limits<float>::infinity();
    for (const auto db : { -759.0f, -1000.0f, -1e30f, -inf, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (dbToGain (db), bottom) << db;
    for (const auto db : { 765.0f, 800.0f, 1e30f, inf })
        EXPECT_EQ (dbToGain (db), top) << db;
}

TEST (SampleFunctions, DownmixInvertAndAdd)
{
    std::vector<float> first { 1.0f, -2.0f, 0.5f };
    const std::vector<float> second { 3.0f, 2.0f, 0.0f };
    downmixToMono (first.data(), second.data(), 3);
    EXPECT_EQ (first, (std::vector<float> { 2.0f, 0.0f, 0.25f }));

    // Only an exact zero (either sign) counts as closed.
    std::vector<float> gate { 0.0f, -0.0f, 1.0f, 1e-30f, -0.5f };
    invertGate (gate.data(), gate.data(), 5);
    EXPECT_EQ (gate, (std::vector<float> { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }));

    std::vector<float> sum (3);
    addBuffers (sum.data(), first.data(), second.data(), 3);
    EXPECT_EQ (sum, (std::vector<float> { 5.0f, 2.0f, 0.25f }));
}

TEST (GainToDb, IsTheFastInverseOfDbToGain)
{
    // Across the span the editor draws (-80..+12 dB) it stays within 0.01 dB
    // of the exact value and undoes dbToGain.
    double worst = 0.0, worstRoundTrip = 0.0;
    for (int step = -800; step <= 120; ++step)
    {
        const auto db = (float) step * 0.1f;
        const auto gain = (float) std::pow (10.0, (double) db / 20.0);
        worst = std::max (worst, std::abs ((double) gainToDb (gain) - (double) db));
        worstRoundTrip = std::max (worstRoundTrip, std::abs ((double) gainToDb (dbToGain (db)) - (double) db));
    }
    EXPECT_LT (worst, 0.01);
    EXPECT_LT (worstRoundTrip, 0.01);
    EXPECT_NEAR (gainToDb (1.0f), 0.0f, 1e-4f);

    // No gain has no level: zero, negative and NaN give the floor.
    for (const auto nothing : { 0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (gainToDb (nothing), gainToDbFloor);
}

TEST (FastExp2, IsTheCurveBehindDbToGain)
{
    for (const auto db : { -80.0f, -6.0f, 0.0f, 6.0f })
        EXPECT_EQ (fastExp2 (db * 0.166096404f), dbToGain (db));
    EXPECT_TRUE (std::isnormal (fastExp2 (-1.0e9f)));
    EXPECT_TRUE (std::isfinite (fastExp2 (1.0e9f)));
    EXPECT_TRUE (std::isnormal (fastExp2 (std::numeric_limits<float>::quiet_NaN())));
}

TEST (SampleFunctions, LeadingRunOfStopsAtTheFirstSampleOfTheOtherKind)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The run ends at every position of a four-sample lane, and past the end.
    for (int end = 0; end <= 11; ++end)
    {
        std::vector<float> values (11, 0.5f), gaps (11, 0.0f);
        for (int i = 0; i < 11; ++i)
            gaps[(std::size_t) i] = i % 3 == 0 ? -0.0f : (i % 3 == 1 ? nan : 0.0f);
        if (end < 11)
        {
            values[(std::size_t) end] = end % 2 == 0 ? nan : -0.0f;
            gaps[(std::size_t) end] = end % 2 == 0 ? -1.0e-30f : 2.0f;
        }
        EXPECT_EQ (zelk::leadingRunOf (values.data(), 11, true), end) << end;
        EXPECT_EQ (zelk::leadingRunOf (gaps.data(), 11, false), end) << end;
        EXPECT_EQ (zelk::leadingRunOf (values.data(), 11, false), end == 0 ? 1 : 0) << end;
    }
    EXPECT_EQ (zelk::leadingRunOf (nullptr, 0, true), 0);
}
