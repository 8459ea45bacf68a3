// The audio path allocates nothing per block while the block size and the
// latency rest: not when dividing blocks, not in fades, not while bypassed.

#include "common/AllocationCounter.h"
#include "AudioPathTestProcessor.h"

#include <gtest/gtest.h>

namespace audiopath_test
{
using kestra_test::ScopedAllocationCount;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int latency = 4800;

template <typename SampleType>
long allocationsOverAStream (AudioPathTestProcessor& processor)
{
    // Host blocks of many sizes, up to four pieces; the largest is made first.
    juce::AudioBuffer<SampleType> buffer (6, 4000);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    const int sizes[] = { 4000, 1, 64, 511, 1024, 1025, 3000, 480 };
    long allocations = 0;

    // Processing, fading into bypass, bypassed, restarting for the latency,
    // fading back, processing: about 20 s of audio.
    for (int step = 0; step < 400; ++step)
    {
        processor.setBypass ((step / 100) % 2 == 1);
        const int n = sizes[step % 8];
        buffer.setSize (6, n, false, false, true);
        for (int c = 0; c < 6; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, static_cast<SampleType> ((i % 50) - 25) / SampleType (32));
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), n - 1);

        const ScopedAllocationCount count;
        processor.processBlock (buffer, midi);
        allocations += count.count();
    }

    return allocations;
}
} // namespace

TEST (AudioPathAllocation, NoAllocationPerBlockWhileBlockSizeAndLatencyRest)
{
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";
    for (const auto precision : { juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision })
    {
        SCOPED_TRACE (precision == juce::AudioProcessor::singlePrecision ? "float" : "double");
        AudioPathTestProcessor processor;
        processor.latencyToReport = latency;
        processor.setProcessingPrecision (precision);
        processor.setRateAndBufferSizeDetails (sampleRate, 4096);
        processor.prepareToPlay (sampleRate, 4096);

        processor.onProcessFloat = [] (juce::AudioBuffer<float>& b, juce::MidiBuffer&)
        { b.applyGain (0.5f); };
        processor.onProcessDouble = [] (juce::AudioBuffer<double>& b, juce::MidiBuffer&)
        { b.applyGain (0.5); };

        const long allocations = precision == juce::AudioProcessor::singlePrecision
                                     ? allocationsOverAStream<float> (processor)
                                     : allocationsOverAStream<double> (processor);
        EXPECT_EQ (allocations, 0);

        // The stream went through every state of the crossfade.
        EXPECT_EQ (processor.fadeFinishedCalls, 3);
    }
}

// The count is real: a new latency resizes the dry delays on the audio thread.
TEST (AudioPathAllocation, ANewLatencyIsSeenByTheCount)
{
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";
    AudioPathTestProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    processor.setLatencySamples (latency);
    const ScopedAllocationCount count;
    processor.processBlock (buffer, midi);
    EXPECT_GT (count.count(), 0);
}
} // namespace audiopath_test
