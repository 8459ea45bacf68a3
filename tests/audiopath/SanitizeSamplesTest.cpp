// Samples that are not finite, or subnormal, never reach the product or the
// host, no sample leaves beyond ±1000, and the caller's floating-point mode
// survives the block.

#include "framework/state/SanitizeSamples.h"
#include "AudioPathTestProcessor.h"
#include "platform/FloatingPointMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace audiopath_test
{
namespace
{
template <typename SampleType>
struct SanitizeCase
{
    SampleType input;
    SampleType expected;
    SampleType limit;
};

template <typename SampleType>
std::vector<SanitizeCase<SampleType>> sanitizeCases()
{
    using L = std::numeric_limits<SampleType>;
    // The 1000 limit here is the same bound the processor test below expects on the host path,
    // where 5000 comes out as 1000 and -1e30 as -1000.
    const SampleType audio = SampleType (1000);

    return {
        { L::quiet_NaN(), 0, audio },
        { -L::quiet_NaN(), 0, audio },
        { L::signaling_NaN(), 0, audio },
        { L::infinity(), 0, audio },
        { -L::infinity(), 0, audio },
        { L::denorm_min(), 0, audio },
        { -L::denorm_min(), 0, audio },
        { L::min() / SampleType (2), 0, audio }, // the largest subnormals
        { -L::min() / SampleType (2), 0, audio },
        { -SampleType (0), 0, audio },
        { L::min(), L::min(), audio }, // the smallest normal number stays
        { SampleType (0.1), SampleType (0.1), audio },
        { SampleType (-123.456), SampleType (-123.456), audio },
        { SampleType (-999.5), SampleType (-999.5), audio },
        { SampleType (1000), SampleType (1000), audio },
        { SampleType (5000), SampleType (1000), audio },
        { SampleType (-5000), SampleType (-1000), audio },
        { SampleType (-1e30), SampleType (-1000), audio },
        { L::max(), SampleType (1000), audio },
        // The waveform display's limits.
        { SampleType (3), SampleType (2), SampleType (2) },
        { SampleType (-1.5), SampleType (-1), SampleType (1) },
        { SampleType (0.25), SampleType (0.25), SampleType (1) },
        { L::quiet_NaN(), 0, SampleType (10) },
    };
}

// Each case is run at every length from 1 to 11 and every position. The faulty sample sits among
// copies of 1/3, and both the sample and its neighbours are then checked.
template <typename SampleType>
void checkSanitizeTable()
{
    // Every mantissa bit in use, so a lane that loses bits shows.
    const SampleType neighbour = SampleType (1) / SampleType (3);

    for (const auto& c : sanitizeCases<SampleType>())
    {
        // Every length and position, so both the four-at-a-time part and the rest are seen.
        for (int length = 1; length <= 11; ++length)
        {
            for (int at = 0; at < length; ++at)
            {
                SCOPED_TRACE (testing::Message() << (sizeof (SampleType) == 4 ? "float " : "double ") << c.input
                                                 << " limit " << c.limit << " length " << length << " at " << at);
                std::vector<SampleType> samples (static_cast<size_t> (length), neighbour);
                samples[static_cast<size_t> (at)] = c.input;

                zelk::sanitizeSamples (samples.data(), length, zelk::SanitizeLimits<SampleType> { c.limit });

                for (int i = 0; i < length; ++i)
                {
                    const auto value = samples[static_cast<size_t> (i)];
                    // The neighbours must come out as 1/3 clamped to the case's limit. Every limit
                    // in the table is at least 1, so they stay 1/3, including beside a NaN with
                    // limit 10.
                    const auto expected = i == at ? c.expected : std::min (neighbour, c.limit);
                    ASSERT_EQ (value, expected) << "sample " << i;
                    // -0 compares equal to 0, so the equality above passes for it; only the sign
                    // bit shows a negative zero that was let through.
                    ASSERT_FALSE (std::signbit (value) && value == 0) << "sample " << i << " is -0";
                }
            }
        }
    }
}
} // namespace

TEST (SanitizeSamples, NonFiniteAndSubnormalBecomeZeroAndTheRestIsClamped)
{
    checkSanitizeTable<float>();
    checkSanitizeTable<double>();
}

TEST (SanitizeSamples, NothingToDoIsHarmless)
{
    // A null pointer with a nonzero length must return without touching memory.
    zelk::sanitizeSamples (static_cast<float*> (nullptr), 16, zelk::SanitizeLimits<float> { 1.0f });
    float one = 5.0f;
    // Zero and negative lengths must leave the sample alone. The 5.0 check below shows that no
    // clamp to 1 happened either.
    zelk::sanitizeSamples (&one, 0, zelk::SanitizeLimits<float> { 1.0f });
    zelk::sanitizeSamples (&one, -3, zelk::SanitizeLimits<float> { 1.0f });
    EXPECT_EQ (one, 5.0f);

    // A limit that is not a number clamps everything to 0 rather than letting anything through.
    double samples[] = { 3.0, -2.0, 0.5, 7.0, 1.0 };
    // The 1.0 and 0.5 in the array are within any sensible limit, yet they too must come out as 0.
    zelk::sanitizeSamples (samples, 5, zelk::SanitizeLimits<double> { std::numeric_limits<double>::quiet_NaN() });
    for (double s : samples)
        EXPECT_EQ (s, 0.0);
}

//==============================================================================
namespace
{
// Both bits must be set while `process` runs, whatever mode the caller arrived with.
constexpr std::uint32_t flushBits = zelk::platform::flushToZeroBit | zelk::platform::denormalsAreZeroBit;
constexpr std::uint32_t roundTowardZero = 0x6000; // MXCSR rounding-control field

/** What `process` saw, and what it leaves behind. */
template <typename SampleType>
struct ProcessProbe
{
    std::vector<SampleType> seen;
    std::uint32_t modeInside = 0;
};

template <typename SampleType>
void checkBlockThroughProcessor (int blockSize, std::uint32_t callerMode)
{
    SCOPED_TRACE (testing::Message() << (sizeof (SampleType) == 4 ? "float" : "double") << " block " << blockSize
                                     << " caller mode 0x" << std::hex << callerMode);
    using L = std::numeric_limits<SampleType>;

    // The processor is prepared for blocks of at most 512, so the 1300-sample block below must be
    // handled in pieces.
    AudioPathTestProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    ProcessProbe<SampleType> probe;
    // The hook records the mode and channel 0 of every call in order. It then writes five faults
    // at the start of whatever piece it was given.
    auto hook = [&probe] (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer&)
    {
        probe.modeInside = zelk::platform::getFloatingPointMode();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            probe.seen.push_back (buffer.getSample (0, i));

        // Faults in the processing that must not reach the host.
        auto* out = buffer.getWritePointer (0);
        out[0] = SampleType (5000);
        out[1] = SampleType (-1e30);
        out[2] = L::quiet_NaN();
        out[3] = L::denorm_min();
        out[4] = L::infinity();
    };
    // The block's sample type decides whether the float or the double callback is used.
    if constexpr (std::is_same_v<SampleType, float>)
        processor.onProcessFloat = hook;
    else
        processor.onProcessDouble = hook;

    juce::AudioBuffer<SampleType> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        buffer.setSample (0, i, SampleType (0.25));
        buffer.setSample (1, i, SampleType (0.25));
    }
    // Channel 0 gets faults at positions 0 to 3; position 4 and all of channel 1 stay 0.25, to
    // show clean samples pass unchanged.
    buffer.setSample (0, 0, L::quiet_NaN());
    buffer.setSample (0, 1, -L::infinity());
    buffer.setSample (0, 2, L::denorm_min());
    buffer.setSample (0, 3, SampleType (5000));

    // The test's own mode is saved first and restored after `modeAfter` is read, so gtest's checks
    // never run under the caller's mode.
    const auto testMode = zelk::platform::getFloatingPointMode();
    zelk::platform::setFloatingPointMode (callerMode);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    const auto modeAfter = zelk::platform::getFloatingPointMode();
    zelk::platform::setFloatingPointMode (testMode);

    EXPECT_EQ (modeAfter, callerMode);
    EXPECT_EQ (probe.modeInside & flushBits, flushBits);

    // This is a fatal assertion, so the indexed reads below never run on a probe that saw fewer
    // samples. The hook's pieces together must add up to the whole block.
    ASSERT_EQ (static_cast<int> (probe.seen.size()), blockSize);
    EXPECT_EQ (probe.seen[0], SampleType (0)); // not a number
    EXPECT_EQ (probe.seen[1], SampleType (0)); // -infinity
    EXPECT_EQ (probe.seen[2], SampleType (0)); // subnormal
    EXPECT_EQ (probe.seen[3], SampleType (1000)); // beyond the limit
    EXPECT_EQ (probe.seen[4], SampleType (0.25));

    // Every piece got the same faults from the processing, and all were cleaned.
    for (int offset = 0; offset < blockSize; offset += 512)
    {
        EXPECT_EQ (buffer.getSample (0, offset + 0), SampleType (1000));
        EXPECT_EQ (buffer.getSample (0, offset + 1), SampleType (-1000));
        EXPECT_EQ (buffer.getSample (0, offset + 2), SampleType (0));
        EXPECT_EQ (buffer.getSample (0, offset + 3), SampleType (0));
        EXPECT_EQ (buffer.getSample (0, offset + 4), SampleType (0));
    }
    EXPECT_EQ (buffer.getSample (1, 0), SampleType (0.25));
}
} // namespace

TEST (AudioPathSanitising, ProcessSeesCleanSamplesTheHostGetsCleanSamplesAndTheCallersModeReturns)
{
    if (zelk::platform::getFloatingPointMode() == 0)
        GTEST_SKIP() << "no floating-point control register on this CPU";

    // The flush bits are cleared here, so the first caller mode proves that `processBlock` itself
    // turns them on.
    const auto defaultMode = zelk::platform::getFloatingPointMode() & ~flushBits;

    for (int blockSize : { 512, 1300 }) // whole, and divided into pieces
    {
        // Round-toward-zero is a mode bit outside the flush bits. Restoring only the flush bits
        // would therefore still fail the check on `modeAfter`.
        for (auto callerMode : { defaultMode, defaultMode | flushBits, defaultMode | roundTowardZero })
        {
            checkBlockThroughProcessor<float> (blockSize, callerMode);
            checkBlockThroughProcessor<double> (blockSize, callerMode);
        }
    }
}
} // namespace audiopath_test
