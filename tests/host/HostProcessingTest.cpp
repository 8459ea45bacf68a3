// Audio through the host: every rate with blocks from 1 to 4096 samples,
// samples that no plug-in should pass on, and automation from other threads
// while the audio runs.

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tools/hosting/VoiceDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace hosttest
{
namespace
{
// The host announces 4096 samples as its largest block (a VST3 host must not
// exceed what it announced: JUCE's plug-in client sizes its buffers by it).
// The plug-in prepares its own processing for at most 1024 samples and
// divides larger blocks itself.
constexpr int preparedBlock = 4096;

// Sizes from 1 to 4096, below, at and above the plug-in's own 1024, in an
// order that moves every block boundary around.
const std::vector<int> mixedBlockSizes { 1, 2, 3, 5, 16, 64, 100, 511, 512, 513, 1000, 1023, 1024, 1025, 2048, 4096, 7, 333 };

// With the defaults the two parts add up to the input within float rounding.
constexpr float transparencyTolerance = 1.0e-4f;

// The largest level gain is +12 dB.
constexpr float maxLevelGain = 3.9811f;
} // namespace

TEST (HostProcessing, DefaultsPassTheSignalDelayedAtEveryRateAndBlockSize)
{
    struct Rate
    {
        double hz;
        int latency;
    };

    for (const auto rate : { Rate { 44100.0, 1328 }, Rate { 48000.0, 1400 }, Rate { 96000.0, 2800 }, Rate { 192000.0, 5600 } })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << rate.hz << " Hz, " << channels << " channel(s)");
            HostedKestra k (rate.hz, preparedBlock);
            ASSERT_TRUE (k.isLoaded());
            ASSERT_TRUE (k.setLayout (channels));
            k.prepare (rate.hz, preparedBlock);
            ASSERT_EQ (k.waitForLatency (rate.latency), rate.latency);

            // The demo makes the detector find S events, so both parts carry signal.
            auto input = kestrahost::VoiceDemo::render (rate.hz, channels);
            if (channels == 2)
                input.applyGain (1, 0, input.getNumSamples(), -0.5f); // channels that differ

            const auto output = k.process (input, mixedBlockSizes);
            const auto check = inspect (output);
            const auto match = compareDelayed (output, input, k.latency());

            EXPECT_EQ (check.nonFinite, 0);
            EXPECT_EQ (check.subnormal, 0);
            EXPECT_LT (match.difference, transparencyTolerance);
            EXPECT_EQ (match.beforeDelay, 0.0f) << "the delay lines start silent";
        }
}

TEST (HostProcessing, SamplesThatMustNotPassAreCleanedAndTheSoundRecovers)
{
    constexpr double rate = 48000.0;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* what;
        float value;
        bool everyOtherSample;
    };

    const Case cases[] = {
        { "NaN", nan, false },
        { "+infinity", inf, false },
        { "-infinity", -inf, false },
        { "subnormal", 1.0e-41f, false },
        { "huge", 1.0e30f, false },
        { "NaN every other sample", nan, true },
        { "+infinity every other sample", inf, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedKestra k (rate, preparedBlock);
        ASSERT_TRUE (k.isLoaded());
        ASSERT_TRUE (k.setLayout (2));
        k.prepare (rate, preparedBlock);
        ASSERT_EQ (k.waitForLatency (1400), 1400);

        const auto length = static_cast<int> (rate * 1.5);
        const auto badStart = 9000;
        const auto badLength = 777;
        auto input = kestrahost::VoiceDemo::render (rate, 2);
        input.setSize (2, length, true, true);

        auto spoilt = input;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = badStart; i < badStart + badLength; ++i)
                if (! c.everyOtherSample || i % 2 == 0)
                    spoilt.setSample (ch, i, c.value);

        const auto output = k.process (spoilt, mixedBlockSizes);
        const auto check = inspect (output);
        EXPECT_EQ (check.nonFinite, 0);
        EXPECT_EQ (check.subnormal, 0);
        EXPECT_LE (check.peak, 1000.0f) << "outputs are limited to +-1000";

        // Once the bad samples have left the delay line, the output is the input again.
        const auto recovered = badStart + badLength + k.latency();
        juce::AudioBuffer<float> tailOut (2, length - recovered);
        juce::AudioBuffer<float> tailIn (2, length - recovered);
        for (int ch = 0; ch < 2; ++ch)
        {
            tailOut.copyFrom (ch, 0, output, ch, recovered, length - recovered);
            tailIn.copyFrom (ch, 0, input, ch, recovered - k.latency(), length - recovered);
        }
        EXPECT_LT (maxDifference (tailOut, tailIn), transparencyTolerance);
    }
}

TEST (HostProcessing, AutomationFromOtherThreadsWhileAudioRuns)
{
    constexpr double rate = 44100.0;
    constexpr int block = 256;
    constexpr int automationMoves = 3000;
    HostedKestra k (rate, block);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (rate, block);

    const auto input = kestrahost::VoiceDemo::render (rate, 2);
    const auto length = input.getNumSamples();
    const auto inputPeak = input.getMagnitude (0, length);
    SampleCheck outputCheck;
    std::atomic<bool> automationDone { false };
    std::atomic<bool> audioDone { false };
    std::atomic<int> blocksDuringAutomation { 0 };

    // The audio thread, as a DAW's: fixed blocks, one after the other, round
    // the demo until the automation has ended.
    std::thread audio ([&]
        {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        for (int pass = 0; pass < 2 || ! automationDone; ++pass)
        {
            for (int pos = 0; pos + block <= length; pos += block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input, ch, pos, block);

                k.plugin().processBlock (buffer, midi);

                if (! automationDone)
                    ++blocksDuringAutomation;

                const auto c = inspect (buffer);
                outputCheck.nonFinite += c.nonFinite;
                outputCheck.subnormal += c.subnormal;
                outputCheck.peak = std::max (outputCheck.peak, c.peak);
            }
        }

        audioDone = true; });

    // Automation of every parameter, bypass and the times included.
    std::thread automation ([&]
        {
        juce::Random random (7);
        const auto& params = k.plugin().getParameters();

        for (int i = 0; i < automationMoves; ++i)
        {
            params[random.nextInt (params.size())]->setValue (random.nextFloat());
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        automationDone = true; });

    // The message thread keeps serving the host and the plug-in meanwhile.
    while (! audioDone)
        HostedKestra::runMessages (2);

    automation.join();
    audio.join();
    EXPECT_GT (blocksDuringAutomation.load(), 1000);

    EXPECT_EQ (outputCheck.nonFinite, 0);
    EXPECT_EQ (outputCheck.subnormal, 0);
    EXPECT_LE (outputCheck.peak, maxLevelGain * inputPeak * 1.01f) << "no gain beyond the largest level";

    // The host hands the other threads' last values to the plug-in's
    // controller with its timer; that comes before the next values.
    HostedKestra::waitForParameterHandOver();

    // Back at the defaults the plug-in is transparent again.
    for (auto* p : k.plugin().getParameters())
        p->setValue (p->getDefaultValue());

    juce::AudioBuffer<float> first (2, block);
    first.clear();
    k.processBlock (first);
    ASSERT_EQ (k.waitForLatency (1328), 1328);

    const auto again = makeNoise (2, 3 * 44100, 0.3f);
    const auto out = k.process (again, { block });
    const auto settled = 2 * 44100; // the bypass fade and every ramp are over long before
    juce::AudioBuffer<float> tailOut (2, again.getNumSamples() - settled);
    juce::AudioBuffer<float> tailIn (2, again.getNumSamples() - settled);
    for (int ch = 0; ch < 2; ++ch)
    {
        tailOut.copyFrom (ch, 0, out, ch, settled, tailOut.getNumSamples());
        tailIn.copyFrom (ch, 0, again, ch, settled - k.latency(), tailIn.getNumSamples());
    }
    EXPECT_LT (maxDifference (tailOut, tailIn), transparencyTolerance);
}
} // namespace hosttest
