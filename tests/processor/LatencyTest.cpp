// The latency: what the parameters give at each rate, when the host hears of
// a change, that the reported latency is the delay the audio really has, and
// that it stays current while bypassed.

#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace processor_test;
using P = KestraAudioProcessor;

struct LatencyCase
{
    double rate;
    bool sRange;
    double crossfadeMs;
    double windowMs;
    int latency;
};

TEST (KestraLatency, FollowsTheParametersAtEveryRate)
{
    // F/2 + c/2 + h + d + W + c, each time rounded half up (5 ms at 44.1 kHz is 221).
    const LatencyCase cases[] = {
        { 44100.0, false, 5.0, 10.0, 1328 }, // 512 + 110 + 44 + 441 + 0 + 221
        { 48000.0, false, 5.0, 10.0, 1400 },
        { 96000.0, false, 5.0, 10.0, 2800 },
        { 192000.0, false, 5.0, 10.0, 5600 },
        { 44100.0, true, 5.0, 10.0, 1328 + 4410 },
        { 44100.0, true, 100.0, 20.0, 12463 }, // 512 + 2205 + 44 + 882 + 4410 + 4410
        { 44100.0, false, 0.1, 2.0, 512 + 2 + 44 + 88 + 4 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        setPlain (*processor, P::sRangeParam, c.sRange ? 1.0 : 0.0);
        setPlain (*processor, P::crossfadeParam, c.crossfadeMs);
        setPlain (*processor, P::windowParam, c.windowMs);
        processor->prepareToPlay (c.rate, 512);
        EXPECT_EQ (processor->getLatencySamples(), c.latency) << c.rate << " Hz, S-Range " << c.sRange << ", " << c.crossfadeMs << " ms, " << c.windowMs << " ms";
    }
}

// Records the latency each time the processor tells its listeners of a change.
struct LatencyListener final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            reported.push_back (processor->getLatencySamples());
    }
    std::vector<int> reported;
};

// The audio path runs with a new latency from the block that brings the
// change; the host hears of it on the message thread, at the next tick (from
// the audio thread JUCE would post a message, which allocates).
TEST (KestraLatency, TheHostHearsOfAChangeAtTheNextTick)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (44100.0, 512);

    LatencyListener listener;
    processor->addListener (&listener);

    automate (*processor, P::sRangeParam, 1.0f); // host automation, from the host's thread
    run (*processor, { silence (512), silence (512) }, 512);
    EXPECT_TRUE (listener.reported.empty()) << "nothing from the audio thread";
    processor->timerCallback();
    ASSERT_EQ (listener.reported, std::vector<int> { 5738 });

    automate (*processor, P::crossfadeParam, 100.0f);
    run (*processor, { silence (512), silence (512) }, 512);
    processor->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 512 + 2205 + 44 + 441 + 4410 + 4410);

    processor->removeListener (&listener);
}

struct DelayCase
{
    double rate;
    int preparedBlock;
    int hostBlock;
    int channels;
};

// With the defaults the S part and the non-S part add up to the input: the
// main output is the input delayed by exactly the reported latency, for noise
// (which the detector splits), tones and silence, at every rate and block
// size (host blocks larger than prepared are divided by the framework).
TEST (KestraLatency, TheOutputIsTheInputDelayedByTheReportedLatency)
{
    const DelayCase cases[] = {
        { 44100.0, 512, 512, 2 },
        { 44100.0, 512, 1, 1 },
        { 44100.0, 64, 4096, 2 },
        { 48000.0, 1024, 441, 1 },
        { 96000.0, 256, 256, 2 },
        { 192000.0, 1024, 1000, 2 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        ASSERT_TRUE (applyLayout (*processor, c.channels));
        processor->prepareToPlay (c.rate, c.preparedBlock);
        const auto latency = processor->getLatencySamples();

        const auto n = static_cast<int> (c.rate * 1.5);
        const auto third = n / 3;
        // Noise bursts and a tone with silence between them.
        const auto left = add (burst (noise (n, 0.4f, 7), 0, third), burst (sine (n, 220.0, c.rate, 0.5f), third + 2000, 2 * third));
        const auto right = add (burst (noise (n, 0.3f, 8), 2 * third, n), burst (sine (n, 3100.0, c.rate, 0.2f), 0, third));

        Channels inputs { left };
        if (c.channels == 2)
            inputs.push_back (right);

        const auto outputs = run (*processor, inputs, c.hostBlock);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto& input = inputs[static_cast<std::size_t> (ch)];
            const auto& output = outputs[static_cast<std::size_t> (ch)];
            const auto tolerance = 1.0e-6f * peak (input);
            EXPECT_LE (delayError (output, input, latency), tolerance) << c.rate << " Hz, block " << c.hostBlock << ", channel " << ch;
            // ... and by no other delay.
            EXPECT_GT (delayError (output, input, latency - 1), 1000.0f * tolerance);
            EXPECT_GT (delayError (output, input, latency + 1), 1000.0f * tolerance);
        }
    }
}

// Changing a parameter while bypassed keeps the reported latency current, so
// un-bypassing crossfades between two signals delayed alike: the output never
// drops out.
TEST (KestraLatency, StaysCurrentWhileBypassed)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, block);

    const auto n = static_cast<int> (rate * 2.0);
    const auto input = add (sine (n, 220.0, rate, 0.25f), noise (n, 0.05f, 3));

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    Signal output;
    auto process = [&] (int start)
    {
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data() + start, block);
        processor->processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    };

    int position = 0;
    automate (*processor, P::bypassParam, 1.0f);
    for (int i = 0; i < 10; ++i, position += block) // the 50 ms fade into bypass, and on
        process (position);

    automate (*processor, P::sRangeParam, 1.0f);
    process (position);
    position += block;
    processor->timerCallback();
    EXPECT_EQ (processor->getLatencySamples(), 1328 + 4410) << "reported while bypassed";

    // Long enough for the bypassed dry path to carry the new delay.
    for (int i = 0; i < 20; ++i, position += block)
        process (position);

    const auto unbypassedAt = position;
    automate (*processor, P::bypassParam, 0.0f);
    for (; position + block <= n; position += block)
        process (position);

    EXPECT_LE (delayError (output, input, 5738, unbypassedAt, position), 1.0e-6f)
        << "the restart and the crossfade back carry the input without a gap";
}
} // namespace
