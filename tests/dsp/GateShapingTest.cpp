/*
 * Checks the gate-shaping objects (debounce, gap hold, segment peak look-ahead, box filter
 * cascade, delay line, gain ramp) against short hand-traced signals and long random ones cut into
 * uneven blocks. For debounce, gap hold, the look-ahead and the cascade, a plain per-sample model
 * written here runs beside the real object, and the outputs must agree to the bit. Any shortcut
 * over steady runs or block edges therefore shows up as a mismatch. The inBlocks helper takes its
 * input by value and processes that copy in place, chunk after chunk.
 */
#include "product/processor/dsp/BoxFilterCascade.h"
#include "product/processor/dsp/DelayLine.h"
#include "product/processor/dsp/GainRamp.h"
#include "product/processor/dsp/GapHold.h"
#include "product/processor/dsp/GateDebounce.h"
#include "product/processor/dsp/SegmentPeakLookahead.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <random>

using namespace zelk;

namespace
{
using Samples = std::vector<float>;

// Runs an in-place processor over x in blocks of the given size.
template <typename Object>
Samples inBlocks (Object& object, Samples x, int blockSize)
{
    // The last chunk is whatever remains: nine samples in blocks of 2 go through as 2, 2, 2, 2 and
    // 1.
    for (std::size_t i = 0; i < x.size(); i += (std::size_t) blockSize)
        object.process (x.data() + i, (int) std::min ((std::size_t) blockSize, x.size() - i));
    return x;
}
} // namespace

TEST (GateDebounce, OpensAfterTheWindowAndClosesOneSampleLater)
{
    GateDebounce debounce;
    debounce.setLength (4);
    // Traced with the per-sample model further down: each detection adds 0.5/4 = 0.125 to the
    // ramp, so the fourth one reaches 0.5 and opens the gate, which sets the ramp to 1. Zeros then
    // take it to 0.875, 0.75, 0.625 and 0.5, which is still open. The fifth zero gives 0.375 and
    // closes it.
    EXPECT_EQ (inBlocks (debounce, { 1, 1, 1, 1, 0, 0, 0, 0, 0 }, 2), (Samples { 0, 0, 0, 1, 1, 1, 1, 1, 0 }));

    // Interrupted detections only delay the opening; any non-zero counts.
    debounce.reset();
    // Ramp trace: 0.125, 0.25, back to 0.125, then 0.25 and 0.375 (0.5 and -1 both count), and 0.5
    // at the sixth sample, where the gate opens.
    EXPECT_EQ (inBlocks (debounce, { 1, 1, 0, 0.5f, -1, 1, 1, 1 }, 8), (Samples { 0, 0, 0, 0, 0, 1, 1, 1 }));

    // Lengths below 1 act as 1: open at once, close after two zeros.
    for (const int length : { 0, -7, INT_MIN })
    {
        GateDebounce d;
        d.setLength (length);
        EXPECT_EQ (d.getLength(), 1);
        // With a step of 0.5, one detection opens the gate and resets the ramp to 1. One zero
        // leaves it at 0.5, which stays open, and the second zero closes it.
        EXPECT_EQ (inBlocks (d, { 1, 0, 1, 0, 0, 1 }, 1), (Samples { 1, 1, 1, 1, 0, 1 }));
    }

    GateDebounce huge;
    huge.setLength (INT_MAX);
    // A requested length past the limit is clamped to maxLength.
    EXPECT_EQ (huge.getLength(), GateDebounce::maxLength);
}

TEST (GapHold, FillsGapsUpToTheHoldLength)
{
    GapHold hold;
    hold.setHoldLength (2);
    // Hold 2: the two zeros after the 1 take its value, and the third zero is past the hold and
    // passes through.
    EXPECT_EQ (inBlocks (hold, { 1, 0, 0, 0, 1 }, 1), (Samples { 1, 1, 1, 0, 1 }));
    // The 0.5 is the new last value. Its two held copies straddle the block edge after three
    // samples.
    EXPECT_EQ (inBlocks (hold, { 0.5f, 0, 0, 0, 0 }, 3), (Samples { 0.5f, 0.5f, 0.5f, 0, 0 }));

    // The hold counts from the last value: a longer hold set during a gap
    // fills it up to the new length (samples 5 and 6 after the 0.5).
    hold.setHoldLength (6);
    // The gap is already four samples old here. Samples five and six of it fall within the new
    // length, and seven and eight do not.
    EXPECT_EQ (inBlocks (hold, { 0, 0, 0, 0 }, 4), (Samples { 0.5f, 0.5f, 0, 0 }));

    hold.reset();
    // Reset drops the last value, so a gap right after it stays zero.
    EXPECT_EQ (inBlocks (hold, { 0, 0 }, 2), (Samples { 0, 0 }));

    GapHold none;
    none.setHoldLength (-3);
    // A negative hold fills nothing: a zero right after a value passes through.
    EXPECT_EQ (inBlocks (none, { 1, 0, 1 }, 1), (Samples { 1, 0, 1 }));
}

// Both pass long steady runs without stepping through every sample: the
// outputs must still follow the per-sample rules, in any blocks, with odd
// values (NaN and -0 count as no detection and as a gap).
TEST (GateShaping, DebounceAndGapHoldFollowThePerSampleRulesThroughLongRuns)
{
    std::mt19937 random (5);
    // -0 and NaN compare neither below nor above zero, so they count as no detection. 0.5 and -1
    // count as detections and are also what the gap hold repeats.
    const float values[] = { 0.0f, 1.0f, 0.0f, 1.0f, -0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -1.0f };
    Samples x;
    while (x.size() < 40000)
    {
        // Mostly long runs, some flicker shorter than the windows.
        const auto runLength = random() % 4 == 0 ? 1 + random() % 8 : 1 + random() % 900;
        x.insert (x.end(), runLength, values[random() % std::size (values)]);
    }

    for (const int length : { 1, 3, 48, 480 })
    {
        Samples debounced (x.size()), held (x.size());
        // r is the debounce ramp in 0..1 and g the gate it drives, 0 or 1.
        float r = 0.0f, g = 0.0f;
        // The step is 0.5/length, so length detections in a row lift a closed ramp from 0 to 0.5.
        const auto step = 0.5f / (float) length;
        std::int64_t sinceValue = 0;
        float last = 0.0f;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const bool detected = x[i] < 0.0f || x[i] > 0.0f;
            r = std::clamp (detected ? r + step : r - step, 0.0f, 1.0f);
            // Each switch snaps the ramp to the far end, which gives hysteresis. Opening needs the
            // net count to reach length; closing from 1 needs the ramp below 0.5, so it takes
            // length + 1 net non-detections.
            if (g != 0.0f && r < 0.5f)
                r = g = 0.0f;
            else if (g == 0.0f && r >= 0.5f)
                r = g = 1.0f;
            debounced[i] = g;

            // A detected sample passes and becomes the new last value. A gap sample is replaced by
            // that value while it is at most length samples into the gap, and otherwise passes
            // unchanged.
            held[i] = x[i];
            if (detected)
                last = x[i], sinceValue = 0;
            else if (++sinceValue <= length)
                held[i] = last;
        }

        for (const int maxBlock : { 1, 64, 700 })
        {
            GateDebounce debounce;
            debounce.setLength (length);
            GapHold gapHold;
            gapHold.setHoldLength (length);
            Samples a = x, b = x;
            for (std::size_t i = 0; i < x.size();)
            {
                // Block sizes are random from 1 to maxBlock, cut short at the end of the signal.
                const auto n = std::min<std::size_t> (1 + random() % (unsigned) maxBlock, x.size() - i);
                debounce.process (a.data() + i, (int) n);
                gapHold.process (b.data() + i, (int) n);
                i += n;
            }
            for (std::size_t i = 0; i < x.size(); ++i)
            {
                ASSERT_EQ (a[i], debounced[i]) << "debounce " << length << ", blocks up to " << maxBlock << ", sample " << i;
                // memcmp compares bits: -0 must stay -0 rather than turn into 0, and a NaN that
                // passes must match the NaN in the model, which ASSERT_EQ would reject.
                ASSERT_TRUE (std::memcmp (&b[i], &held[i], sizeof (float)) == 0) << "gap hold " << length << ", blocks up to " << maxBlock << ", sample " << i;
            }
        }
    }
}

namespace
{
// The look-ahead as a plain, unbounded model to compare against.
Samples referenceLookahead (const Samples& signal, const Samples& gate, int w)
{
    // A segment is a run of open gate from start to end. peak is the largest magnitude among its
    // first w signal samples.
    struct Segment
    {
        long long start, end;
        float peak;
    };
    std::deque<Segment> segments;
    bool inSegment = false;
    float output = 0.0f;
    Samples out;
    for (long long k = 0; k < (long long) gate.size(); ++k)
    {
        // Only values above zero open the gate; NaN, zero and negatives close it.
        const bool c = gate[(std::size_t) k] > 0.0f;
        if (c != inSegment)
        {
            inSegment = c;
            if (c)
                segments.push_back ({ k, k, 0.0f });
        }
        if (c)
        {
            segments.back().end = k;
            // Only the first w samples of a segment feed its peak, so with w = 0 every peak stays
            // 0.
            if (k - segments.back().start < w)
                segments.back().peak = std::max (segments.back().peak, std::abs (signal[(std::size_t) k]));
        }
        // A segment is dropped once its last open sample is more than w samples behind k.
        while (! segments.empty() && segments.front().end < k - w)
            segments.pop_front();
        // Once the oldest remaining segment started at least w samples ago, its peak becomes the
        // output. Otherwise the previous output holds.
        if (! segments.empty() && k - w >= segments.front().start)
            output = segments.front().peak;
        out.push_back (output);
    }
    return out;
}
} // namespace

TEST (SegmentPeakLookahead, ReportsThePeakOfEachSegmentsFirstSamplesLate)
{
    SegmentPeakLookahead lookahead;
    lookahead.setLookahead (3);
    const Samples gate { 0, 1, 1, 1, 1, 1, 0 };
    const Samples signal { 0, 0.2f, -0.9f, 0.1f, 1.0f, 1.0f, 0 };
    Samples out (gate.size());
    lookahead.process (signal.data(), gate.data(), out.data(), (int) gate.size());
    // Worked with w = 3: the segment starts at sample 1 and its first three samples peak at
    // |-0.9|. Output switches at sample 1 + 3 = 4 and holds after the gate closes. The later 1.0
    // samples fall outside the first three and are ignored.
    EXPECT_EQ (out, (Samples { 0, 0, 0, 0, 0.9f, 0.9f, 0.9f }));

    // Any room asked for stays within what a look-ahead can hold.
    lookahead.reserve (INT_MAX);
    // Neither an enormous nor a negative request may fail.
    lookahead.reserve (-1);

    // Reset forgets segments and output; the counter runs on.
    lookahead.reset();
    Samples zeros (4, 0.0f);
    lookahead.process (zeros.data(), zeros.data(), out.data(), 4);
    // After reset an all-closed gate gives 0 rather than the 0.9 held before.
    EXPECT_EQ (Samples (out.begin(), out.begin() + 4), Samples (4, 0.0f));
}

TEST (SegmentPeakLookahead, MatchesThePlainModelEvenWithManyOverlappingSegments)
{
    // Random gates, down to a toggle every other sample: hundreds of short
    // segments inside one look-ahead.
    kestra_test::Random random { 99 };
    // w = 0 checks that a look-ahead of nothing reports only zero peaks. 4800 spans many blocks.
    for (const int w : { 0, 1, 3, 480, 4800 })
        for (const float density : { 0.5f, 0.05f, 0.001f })
        {
            Samples gate (30000), signal (30000);
            float g = 0.0f;
            for (std::size_t i = 0; i < gate.size(); ++i)
            {
                // A toggle happens when the random draw's magnitude falls under density, so lower
                // densities give longer segments.
                if (std::abs (random.bipolar()) < density)
                    g = 1.0f - g;
                gate[i] = g;
                signal[i] = random.bipolar();
            }
            // Toggling at every sample pair at the start: the densest case.
            for (std::size_t i = 0; i < 10000; ++i)
                gate[i] = (float) (i % 2);

            SegmentPeakLookahead lookahead;
            lookahead.setLookahead (w);
            Samples out (gate.size());
            // 30000 samples in blocks of 333 make 90 full blocks and a last one of 30.
            for (std::size_t i = 0; i < gate.size(); i += 333)
            {
                const auto n = (int) std::min<std::size_t> (333, gate.size() - i);
                lookahead.process (signal.data() + i, gate.data() + i, out.data() + i, n);
            }
            EXPECT_EQ (out, referenceLookahead (signal, gate, w)) << "look-ahead " << w << ", density " << density;
        }
}

TEST (BoxFilterCascade, StageLengthsAddUpToTheLengthPlusTwo)
{
    struct Case
    {
        int length, first, second, third;
    };
    // The stages get length + 2 split three ways: the third stage takes a third, the second half
    // of the rest, the first the remainder. For 441: 443 / 3 = 147, then 296 / 2 = 148, leaving
    // 148. Three boxes of lengths a, b and c convolve to a + b + c - 2 samples, so the step
    // settles after exactly length samples. Lengths below 1 give stages of 1.
    for (const auto c : { Case { 441, 148, 148, 147 }, Case { 190, 64, 64, 64 }, Case { 2, 2, 1, 1 }, Case { 1, 1, 1, 1 }, Case { 0, 1, 1, 1 }, Case { -50, 1, 1, 1 }, Case { INT_MAX, (BoxFilterCascade::maxLength + 2) - 2 * ((BoxFilterCascade::maxLength + 2) / 3), (BoxFilterCascade::maxLength + 2) / 3, (BoxFilterCascade::maxLength + 2) / 3 } })
    {
        BoxFilterCascade cascade;
        cascade.setLength (c.length);
        EXPECT_EQ (cascade.getStageLength (0), c.first) << c.length;
        EXPECT_EQ (cascade.getStageLength (1), c.second) << c.length;
        EXPECT_EQ (cascade.getStageLength (2), c.third) << c.length;
    }
}

TEST (BoxFilterCascade, AStepRisesSmoothlyOverTheLengthAndLandsExactly)
{
    for (const int n : { 1, 2, 64, 221, 441, 4410 })
    {
        BoxFilterCascade cascade;
        cascade.setLength (n);
        cascade.reset();

        // Three times the length of ones plus ten, so the step finishes well inside the signal.
        Samples x (3 * (std::size_t) n + 10, 1.0f);
        const auto up = inBlocks (cascade, x, 100);
        // The step response may never fall back.
        for (std::size_t i = 1; i < up.size(); ++i)
            ASSERT_GE (up[i], up[i - 1]) << "n " << n << ", sample " << i;
        // Symmetric around the middle of the transition; short ones visibly
        // short of 1 until their last sample (long ones come closer to 1 than
        // a float can tell).
        if (n >= 64)
        {
            // For long filters the sample at the middle of the transition is close to 0.5.
            EXPECT_NEAR (up[(std::size_t) (n - 1) / 2], 0.5f, 0.02f) << n;
        }
        if (n > 1 && n <= 441)
        {
            // One sample before the end of the transition, the output is still below 1.
            EXPECT_LT (up[(std::size_t) n - 2], 1.0f) << n;
        }
        // From sample n - 1, the n-th output, it is exactly 1.
        for (std::size_t i = (std::size_t) n - 1; i < up.size(); ++i)
            ASSERT_EQ (up[i], 1.0f) << "n " << n << ", sample " << i;

        // And back down to exactly 0.
        const auto down = inBlocks (cascade, Samples (x.size(), 0.0f), 100);
        for (std::size_t i = (std::size_t) n - 1; i < down.size(); ++i)
            ASSERT_EQ (down[i], 0.0f) << "n " << n << ", sample " << i;
    }
}

TEST (BoxFilterCascade, LengthOnePassesTheInputAndLengthChangesKeepAConstant)
{
    BoxFilterCascade identity;
    identity.setLength (1);
    identity.reset();
    const auto x = kestra_test::whiteNoise (1000, 0.3f);
    // Length 1 makes every stage a single tap, so the output is the input up to fixed-point
    // rounding.
    const auto y = inBlocks (identity, x, 64);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i], 1e-12) << i;

    BoxFilterCascade cascade;
    cascade.setLength (441);
    cascade.reset();
    // Settled at a constant 1 before the lengths change.
    inBlocks (cascade, Samples (2000, 1.0f), 512);
    for (const int length : { 100, 2000, 1, 441, 7 })
    {
        cascade.setLength (length);
        const auto held = inBlocks (cascade, Samples (3000, 1.0f), 512);
        // A length change must keep a settled constant exactly, with no dip while the new taps
        // fill.
        EXPECT_EQ (held, Samples (3000, 1.0f)) << "after changing to " << length;
    }

    // Out-of-range input cannot overflow the fixed-point sums.
    const auto wild = inBlocks (cascade, { std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f, std::numeric_limits<float>::infinity() }, 4);
    for (const auto v : wild)
        EXPECT_TRUE (std::isfinite (v));
}

namespace
{
// The cascade sample by sample, in the same fixed point: every tap replaced,
// every sum updated, no shortcut for steady stretches.
class PlainCascade
{
public:
    // Splits length + 2 across the three stages as in the stage-length test. There is no clamping
    // here, so only positive lengths are passed in.
    void setLength (int length)
    {
        int remaining = length + 2;
        for (int s = 3; s >= 1; --s)
        {
            const auto stageLength = remaining / s;
            remaining -= stageLength;
            auto& stage = stages[(std::size_t) (s - 1)];
            // A stage whose length is unchanged keeps its taps and sum untouched.
            if ((std::size_t) stageLength == stage.taps.size())
                continue;
            stage.taps.resize ((std::size_t) stageLength, 0);
            // The old sum is spread evenly over the new taps: carried is its per-tap share, and
            // sum is rounded to a whole multiple of it. A constant input therefore continues
            // exactly.
            stage.carried = stage.sum / stageLength;
            stage.sum = stage.carried * stageLength;
            // Every slot of the resized ring counts as holding carried until it has been
            // overwritten once.
            stage.lead = stageLength;
            stage.pos = 0;
        }
    }

    void reset()
    {
        for (auto& stage : stages)
        {
            stage.sum = stage.carried = 0;
            // Rather than clearing the taps, reset zeroes carried and marks the whole ring as
            // unwritten, so the old taps are never read.
            stage.lead = (int) stage.taps.size();
        }
    }

    float process (float x)
    {
        for (auto& stage : stages)
        {
            const auto length = (int) stage.taps.size();
            // Clamped at each stage, so neither a sample nor a sum can overflow the integer scale.
            x = std::clamp (x, -BoxFilterCascade::maxMagnitude, BoxFilterCascade::maxMagnitude);
            // NaN fails x == x and becomes 0. Each value is pre-divided by the stage length and
            // truncated to an integer, so the running sum is exact integer arithmetic that never
            // drifts over long runs.
            const auto v = (std::int64_t) ((x == x ? (double) x : 0.0) * (140737488355328.0 / length));
            auto& tap = stage.taps[(std::size_t) stage.pos];
            // The value leaving the window is carried while unwritten slots remain, and otherwise
            // the tap stored length samples ago.
            stage.sum += v - (stage.lead > 0 ? stage.carried : tap);
            tap = v;
            stage.lead = std::max (0, stage.lead - 1);
            stage.pos = (stage.pos + 1) % length;
            // The sum, scaled back, is this stage's output and the next stage's input.
            x = (float) ((double) stage.sum / 140737488355328.0);
        }
        return x;
    }

private:
    // One box stage: a ring of taps with their integer sum, pos as the next slot to overwrite, and
    // lead counting slots still standing for carried. The 64-tap default matches a length of 190
    // (192 / 3).
    struct Stage
    {
        std::vector<std::int64_t> taps = std::vector<std::int64_t> (64, 0);
        std::int64_t sum = 0, carried = 0;
        int lead = 64, pos = 0;
    };
    std::array<Stage, 3> stages;
};
} // namespace

// Gates are mostly long runs of one value, which the cascade passes without
// touching every tap: the output must still be the plain filter's, sample for
// sample, across length changes, resets, odd values and any block size.
TEST (BoxFilterCascade, MatchesThePlainFilterThroughSteadyRunsAndChanges)
{
    std::mt19937 random (11);
    // 2000 is far outside the 0..1 of a gate, so it exercises the clamping.
    const float runValues[] = { 0.0f, 1.0f, 0.0f, 1.0f, 0.25f, -0.0f, 2000.0f, 1.0f };
    Samples x;
    while (x.size() < 60000)
    {
        const auto value = runValues[random() % std::size (runValues)];
        x.insert (x.end(), 1 + random() % 700, value);
        // One run in five is followed by a single NaN or 0.5 sample, which breaks up steady
        // stretches.
        if (random() % 5 == 0)
            x.push_back (random() % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f);
    }

    struct Change
    {
        std::size_t at;
        // Length 0 marks a reset rather than a length.
        int length; // 0: reset
    };
    const Change changes[] = { { 5000, 441 }, { 9000, 2 }, { 13000, 1 }, { 17000, 1000 }, { 26000, 0 }, { 31000, 5 }, { 40000, 64 }, { 47000, 2400 } };

    for (const int maxBlock : { 1, 37, 64, 512 })
    {
        BoxFilterCascade cascade;
        PlainCascade plain;
        cascade.setLength (190);
        plain.setLength (190);

        std::size_t next = 0;
        for (std::size_t i = 0; i < x.size();)
        {
            // Changes are applied at the first block start at or after their sample, identically
            // to both filters, so random block sizes only shift them.
            for (; next < std::size (changes) && changes[next].at <= i; ++next)
            {
                if (changes[next].length == 0)
                {
                    cascade.reset();
                    plain.reset();
                }
                else
                {
                    cascade.setLength (changes[next].length);
                    plain.setLength (changes[next].length);
                }
            }

            const auto n = std::min<std::size_t> (1 + random() % (unsigned) maxBlock, x.size() - i);
            Samples block (x.begin() + (std::ptrdiff_t) i, x.begin() + (std::ptrdiff_t) (i + n));
            cascade.process (block.data(), (int) n);
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_EQ (block[k], plain.process (x[i + k])) << "blocks up to " << maxBlock << ", sample " << i + k;
            i += n;
        }
    }
}

TEST (DelayLine, DelaysAfterZerosAndPassesThroughAtZero)
{
    DelayLine delay;
    delay.setDelay (3);
    // Delay 3: the first three outputs are zeros, then the input three samples late, across the
    // block of 2.
    EXPECT_EQ (inBlocks (delay, { 1, 2, 3, 4, 5 }, 2), (Samples { 0, 0, 0, 1, 2 }));
    // The line keeps its contents between calls: 3 and 4 come out now.
    EXPECT_EQ (inBlocks (delay, { 6, 7 }, 2), (Samples { 3, 4 }));

    delay.reset();
    // Reset clears the stored samples, so zeros lead again.
    EXPECT_EQ (inBlocks (delay, { 1, 2, 3, 4 }, 4), (Samples { 0, 0, 0, 1 }));

    // A power-of-two delay uses the whole ring.
    delay.setDelay (4);
    EXPECT_EQ (inBlocks (delay, { 1, 2, 3, 4, 5, 6, 7 }, 3), (Samples { 0, 0, 0, 0, 1, 2, 3 }));

    for (const int d : { 0, -1, INT_MIN })
    {
        delay.setDelay (d);
        EXPECT_EQ (delay.getDelay(), 0);
        // A delay of zero or less is clamped to 0 and passes the input straight through.
        EXPECT_EQ (inBlocks (delay, { 1, 2, 3 }, 1), (Samples { 1, 2, 3 }));
    }

    // Never read from an empty ring; huge delays are clamped.
    DelayLine fresh;
    // A line with no delay set passes its input.
    EXPECT_EQ (inBlocks (fresh, { 1, 2 }, 2), (Samples { 1, 2 }));
    fresh.setDelay (INT_MAX);
    EXPECT_EQ (fresh.getDelay(), DelayLine::maxDelay);
    // Two samples into the longest delay, only zeros come out.
    EXPECT_EQ (inBlocks (fresh, { 1, 2 }, 2), (Samples { 0, 0 }));
}

TEST (DelayLine, DelaysMatchAcrossBlockSizes)
{
    const auto x = kestra_test::whiteNoise (5000, 0.5f);

    // Delays shorter and longer than the blocks, powers of two (the whole ring) among them.
    for (const int d : { 1, 3, 64, 256, 300, 1024, 1328 })
    {
        Samples expected (x.size(), 0.0f);
        // The expected output is the input shifted d samples later, with d leading zeros.
        std::copy (x.begin(), x.end() - d, expected.begin() + d);

        for (const int blockSize : { 1, 7, 512, 4096 })
        {
            DelayLine delay;
            delay.setDelay (d);
            EXPECT_EQ (inBlocks (delay, x, blockSize), expected) << "delay " << d << ", blocks of " << blockSize;
        }
    }
}

TEST (GainRamp, RampLengthFollowsTheRate)
{
    struct Case
    {
        double rate;
        int length;
    };
    // A 0 or NaN rate gives the same length as 44100. A tiny rate still gives at least 1 sample,
    // and a huge one is capped.
    for (const auto c : { Case { 44100.0, 440 }, Case { 48000.0, 479 }, Case { 96000.0, 959 }, Case { 50.0, 1 }, Case { 0.0, 440 }, Case { std::nan (""), 440 }, Case { 1e300, 16777216 } })
    {
        GainRamp ramp;
        ramp.prepare (c.rate);
        EXPECT_EQ (ramp.getLength(), c.length) << c.rate;
    }
}

TEST (GainRamp, FallsLinearlyToTheTargetOnEveryChannel)
{
    GainRamp ramp;
    ramp.prepare (44100.0);
    ramp.setTarget (0.0f);

    Samples left (600, 1.0f), right (600, 2.0f);
    // Three channels are passed, the last a null pointer, and the two real ones must still come
    // out ramped.
    float* channels[] = { left.data(), right.data(), nullptr };
    // Blocks that split the ramp anywhere give the same gains.
    ramp.process (channels, 3, 100);
    float* rest[] = { left.data() + 100, right.data() + 100, nullptr };
    ramp.process (rest, 3, 500);

    for (int i = 0; i < 440; ++i)
    {
        // Sample i is scaled by 1 - (i + 1) / 440, so the first output is already one step down
        // and sample 439 reaches 0.
        ASSERT_NEAR (left[(std::size_t) i], 1.0f - (float) (i + 1) / 440.0f, 1e-6f) << i;
        // Both channels get the same gain per sample: 2 times it is exact.
        ASSERT_EQ (right[(std::size_t) i], 2.0f * left[(std::size_t) i]) << i;
    }
    for (std::size_t i = 439; i < 600; ++i)
        ASSERT_EQ (left[i], 0.0f) << i;
    EXPECT_EQ (ramp.getCurrentGain(), 0.0f);
}

TEST (GainRamp, ANewTargetMidRampStartsAFullRampFromTheCurrentGain)
{
    GainRamp ramp;
    ramp.prepare (44100.0);
    ramp.setTarget (0.0f);
    Samples x (220, 1.0f);
    float* channels[] = { x.data() };
    // Half of the 440-sample ramp takes the gain to 0.5.
    ramp.process (channels, 1, 220);
    const auto halfway = ramp.getCurrentGain();
    EXPECT_NEAR (halfway, 0.5f, 1e-6f);

    ramp.setTarget (1.0f);
    Samples y (440, 1.0f);
    float* next[] = { y.data() };
    // A new target restarts a full 440-sample ramp from 0.5: after 439 samples it is still short
    // of 1.
    ramp.process (next, 1, 439);
    EXPECT_LT (ramp.getCurrentGain(), 1.0f);
    float* last[] = { y.data() + 439 };
    ramp.process (last, 1, 1);
    EXPECT_EQ (ramp.getCurrentGain(), 1.0f);
    // The first step of the new ramp is (1 - 0.5) / 440 above the starting gain.
    EXPECT_NEAR (y[0], halfway + (1.0f - halfway) / 440.0f, 1e-6f);

    // An unchanged target does nothing; a non-finite one counts as 0.
    ramp.setTarget (1.0f);
    ramp.setTarget (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (ramp.getTargetGain(), 0.0f);
}
