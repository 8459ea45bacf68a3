// Switching bypass crossfades over 50 ms between the processed signal and the
// input delayed by the latency; bypassed, the processing does not run; when
// bypass turns off, the output stays the delayed input until the processing
// has run for the latency.

#include "AudioPathTestProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace audiopath_test
{
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int fadeLength = 2205; // 50 ms at 44.1 kHz
constexpr int numChannels = 2;

/** Runs a stream of blocks through a processor whose `process` writes a
    constant, and keeps what came out. */
class CrossfadeRun
{
public:
    CrossfadeRun (float processedValue, int latency, bool bypassedAtPrepare)
    {
        processor.latencyToReport = latency;
        processor.setBypass (bypassedAtPrepare);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.onProcessFloat = [processedValue] (juce::AudioBuffer<float>& b, juce::MidiBuffer&)
        {
            for (int c = 0; c < b.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), processedValue, b.getNumSamples());
        };
    }

    struct Block
    {
        std::vector<float> output; // channel 0
        bool processed = false;
        int fadeFinishedCalls = 0; // during this block
    };

    /** One block of `input(t)` for stream time t; both channels carry it. */
    template <typename InputFn>
    Block run (InputFn&& input)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, input (time + i));

        const int callsBefore = processor.processCalls;
        const int finishedBefore = processor.fadeFinishedCalls;
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        time += blockSize;

        Block block;
        block.output.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        block.processed = processor.processCalls > callsBefore;
        block.fadeFinishedCalls = processor.fadeFinishedCalls - finishedBefore;

        for (int i = 0; i < blockSize; ++i)
            EXPECT_EQ (buffer.getSample (1, i), block.output[static_cast<size_t> (i)]) << "channels differ at " << i;
        return block;
    }

    AudioPathTestProcessor processor;
    int time = 0; // samples since prepare
};

// Gain of the processed signal k samples into a fade from `from` to `to`.
double fadeGain (double from, double to, int k)
{
    return from + (to - from) * std::min (k, fadeLength) / fadeLength;
}

constexpr float rampTolerance = 1.0e-6f; // far below one fade step (1/2205)
} // namespace

// Processed 1 over silent input shows the processed weight; processed 0 over an
// input of 1 shows the dry weight.
TEST (BypassCrossfade, FadesIntoBypassAndBackOver2205SamplesWithTheLinearRamp)
{
    struct Case
    {
        float processed;
        float input;
    };

    for (const auto c : { Case { 1.0f, 0.0f }, Case { 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "processed " << c.processed << " input " << c.input);
        CrossfadeRun run (c.processed, 0, false);
        const auto input = [&] (int)
        { return c.input; };
        const auto expectedAt = [&] (double gain)
        { return static_cast<float> (c.processed * gain + c.input * (1.0 - gain)); };

        ASSERT_EQ (run.processor.getCrossfade().getFadeLength(), fadeLength);
        auto block = run.run (input);
        EXPECT_TRUE (block.processed);
        EXPECT_EQ (block.output[0], c.processed);

        for (const bool bypass : { true, false })
        {
            SCOPED_TRACE (bypass ? "into bypass" : "back to processing");
            run.processor.setBypass (bypass);
            const double from = bypass ? 1.0 : 0.0;
            const double to = 1.0 - from;

            // Four whole blocks and 157 samples of the fifth; the processing runs all along.
            for (int b = 0; b < 5; ++b)
            {
                block = run.run (input);
                EXPECT_TRUE (block.processed);
                EXPECT_EQ (block.fadeFinishedCalls, b == 4 ? 1 : 0) << "block " << b;

                for (int i = 0; i < blockSize; ++i)
                    ASSERT_NEAR (block.output[static_cast<size_t> (i)], expectedAt (fadeGain (from, to, b * blockSize + i)), rampTolerance)
                        << "block " << b << " sample " << i;

                // To the bit: each block ramps linearly between the gains at its
                // ends, sample i weighted start + i × (end − start) / m.
                const double step = (to - from) / fadeLength;
                const int leftBefore = fadeLength - b * blockSize;
                const int m = std::min (leftBefore, blockSize);
                const double start = b == 0 ? from : to - leftBefore * step;
                const double end = to - (leftBefore - m) * step;
                for (int i = 0; i < m; ++i)
                {
                    const auto processedWeight = static_cast<float> (start + i * (end - start) / m);
                    const auto dryWeight = static_cast<float> ((1.0 - start) + i * ((1.0 - end) - (1.0 - start)) / m);
                    ASSERT_EQ (block.output[static_cast<size_t> (i)], c.processed * processedWeight + c.input * dryWeight)
                        << "block " << b << " sample " << i;
                }
            }

            // The fade's first and last samples, and where it ends.
            EXPECT_EQ (block.output[fadeLength - 4 * blockSize], expectedAt (to));
            EXPECT_NE (block.output[fadeLength - 4 * blockSize - 1], expectedAt (to));

            block = run.run (input);
            EXPECT_EQ (block.processed, ! bypass) << "the processing runs only when not bypassed";
            EXPECT_EQ (block.fadeFinishedCalls, 0);
            for (float s : block.output)
                ASSERT_EQ (s, expectedAt (to));
        }

        EXPECT_EQ (run.processor.fadeFinishedCalls, 2);
    }
}

TEST (BypassCrossfade, SwitchingBackDuringAFadeStartsAFullFadeFromTheCurrentGain)
{
    CrossfadeRun run (1.0f, 0, false);
    const auto silence = [] (int)
    { return 0.0f; };
    run.run (silence);

    run.processor.setBypass (true);
    run.run (silence);
    const auto block = run.run (silence);
    const double reached = 1.0 - 2.0 * blockSize / fadeLength;
    EXPECT_NEAR (block.output.back(), fadeGain (1.0, 0.0, 2 * blockSize - 1), rampTolerance);

    // Back up from where it stood, over a whole fade length again.
    run.processor.setBypass (false);
    int finishedAt = -1;
    for (int b = 0; b < 6; ++b)
    {
        const auto back = run.run (silence);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (back.output[static_cast<size_t> (i)], fadeGain (reached, 1.0, b * blockSize + i), rampTolerance)
                << "block " << b << " sample " << i;
        if (back.fadeFinishedCalls > 0 && finishedAt < 0)
            finishedAt = b;
    }
    EXPECT_EQ (finishedAt, 4); // 2205 samples after the switch
    EXPECT_EQ (run.processor.fadeFinishedCalls, 1);
}

// With a latency of 4410 samples (8.6 blocks) the processing must run for nine
// blocks before its output is valid: until then the host hears exactly the
// input delayed by the latency, then the fade back begins in the tenth block.
TEST (BypassCrossfade, RestartKeepsTheDelayedInputUntilTheProcessingHasRunForTheLatency)
{
    constexpr int latency = 4410;
    constexpr float processed = 0.125f;
    const auto input = [] (int t)
    { return static_cast<float> (t % 1000 + 1) / 1024.0f; };
    const auto delayedInput = [&] (int t)
    { return t < latency ? 0.0f : input (t - latency); };

    CrossfadeRun run (processed, latency, true);

    // Bypassed from prepare on: the delayed input, no processing, no fade.
    for (int b = 0; b < 12; ++b)
    {
        const int start = run.time;
        const auto block = run.run (input);
        EXPECT_FALSE (block.processed);
        EXPECT_EQ (block.fadeFinishedCalls, 0);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (block.output[static_cast<size_t> (i)], delayedInput (start + i)) << "bypassed block " << b << " sample " << i;
    }

    run.processor.setBypass (false);

    for (int b = 0; b < 9; ++b)
    {
        const int start = run.time;
        const auto block = run.run (input);
        EXPECT_TRUE (block.processed) << "the processing restarts at once";
        EXPECT_EQ (block.fadeFinishedCalls, 0);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (block.output[static_cast<size_t> (i)], delayedInput (start + i)) << "restart block " << b << " sample " << i;
    }

    // The tenth block: 4608 samples have been processed, the fade begins.
    int finishedCalls = 0;
    for (int b = 0; b < 5; ++b)
    {
        const int start = run.time;
        const auto block = run.run (input);
        EXPECT_TRUE (block.processed);
        finishedCalls += block.fadeFinishedCalls;
        EXPECT_EQ (finishedCalls, b == 4 ? 1 : 0) << "fade block " << b;

        for (int i = 0; i < blockSize; ++i)
        {
            const double g = fadeGain (0.0, 1.0, b * blockSize + i);
            const auto expected = static_cast<float> (processed * g + delayedInput (start + i) * (1.0 - g));
            ASSERT_NEAR (block.output[static_cast<size_t> (i)], expected, rampTolerance) << "fade block " << b << " sample " << i;
        }

        if (b == 0)
        {
            EXPECT_EQ (block.output[0], delayedInput (start));
        }
    }

    const auto block = run.run (input);
    for (float s : block.output)
        ASSERT_EQ (s, processed);
}

// While nothing fades and nothing is bypassed the dry path is not heard, but
// it keeps taking the input: a later switch into bypass hears the input
// delayed by exactly the latency, whether that is shorter or longer than a
// block or a fade.
TEST (BypassCrossfade, TheDryPathKeptWhileUnheardIsTheInputDelayedByTheLatency)
{
    const auto input = [] (int t)
    { return static_cast<float> (t % 1000 + 1) / 1024.0f; };

    for (const int latency : { 0, 1, 100, 512, 700, 3000, 9000 })
    {
        SCOPED_TRACE (testing::Message() << "latency " << latency);
        const auto delayedInput = [&] (int t)
        { return t < latency ? 0.0f : input (t - latency); };

        // Processed for longer than the latency, so the fade need not wait.
        CrossfadeRun run (0.0f, latency, false);
        for (int b = 0; b < 21; ++b)
            run.run (input);

        // Processed 0: the fade and the bypassed blocks carry only the dry signal.
        run.processor.setBypass (true);
        for (int b = 0; b < 12; ++b)
        {
            const int start = run.time;
            const auto block = run.run (input);
            for (int i = 0; i < blockSize; ++i)
            {
                const auto k = b * blockSize + i;
                const auto expected = static_cast<float> (delayedInput (start + i) * (1.0 - fadeGain (1.0, 0.0, k)));
                ASSERT_NEAR (block.output[static_cast<size_t> (i)], expected, rampTolerance) << "block " << b << " sample " << i;
                if (k >= fadeLength)
                {
                    ASSERT_EQ (block.output[static_cast<size_t> (i)], delayedInput (start + i)) << "block " << b << " sample " << i;
                }
            }
        }
    }
}

TEST (BypassCrossfade, WithoutABypassParameterTheHostsBypassLeavesTheBlockAlone)
{
    AudioPathTestProcessor processor (false);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.onProcessFloat = [] (juce::AudioBuffer<float>& b, juce::MidiBuffer&)
    { b.applyGain (0.5f); };

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        buffer.setSample (0, i, static_cast<float> (i) / 1024.0f);
        buffer.setSample (1, i, 3000.0f);
    }
    const juce::AudioBuffer<float> original (buffer);

    juce::MidiBuffer midi;
    for (int b = 0; b < 8; ++b)
        processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (processor.processCalls, 0);
    for (int i = 0; i < blockSize; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
        ASSERT_EQ (buffer.getSample (1, i), 3000.0f) << "not even sanitised";
    }

    // Ordinary blocks are processed and never faded.
    for (int b = 0; b < 8; ++b)
        processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.processCalls, 8);
    EXPECT_EQ (processor.fadeFinishedCalls, 0);
    EXPECT_EQ (buffer.getSample (0, 256), original.getSample (0, 256) / 256.0f);
}

TEST (BypassCrossfade, AnEmptyBlockChangesNothingAndCallsNothing)
{
    AudioPathTestProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setBypass (true);

    juce::AudioBuffer<float> empty (2, 0);
    juce::AudioBuffer<double> emptyDouble (2, 0);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);
    processor.processBlock (emptyDouble, midi);
    processor.processBlockBypassed (empty, midi);

    EXPECT_EQ (processor.processCalls, 0);
    EXPECT_EQ (processor.fadeFinishedCalls, 0);
    EXPECT_EQ (processor.getCrossfade().getGain(), 1.0);
    EXPECT_EQ (processor.getCrossfade().getFadeSamplesLeft(), 0.0);
}
} // namespace audiopath_test
