// The extra outputs "NOS" and "S" in a host where the plug-in declares them
// (this suite runs in the executable whose name the plug-in recognises).

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tools/hosting/VoiceDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace hosttest
{
namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;

struct Setting
{
    const char* name;
    double plain;
};

/** RMS of channel 0 over the middle half of each burst (delayed by the
    latency), and over the vowel between the bursts. */
struct PartLevels
{
    float inBursts;
    float betweenBursts;
};

PartLevels levelsOf (const juce::AudioBuffer<float>& b, int latency)
{
    double burstSum = 0.0;
    int burstCount = 0;
    double voiceSum = 0.0;
    int voiceCount = 0;
    const auto& bursts = kestrahost::VoiceDemo::getBursts();

    for (size_t i = 0; i < bursts.size(); ++i)
    {
        const auto& burst = bursts[i];
        const auto from = latency + static_cast<int> ((burst.start + 0.25 * burst.length) * rate);
        const auto to = latency + static_cast<int> ((burst.start + 0.75 * burst.length) * rate);

        for (int n = from; n < to; ++n)
            burstSum += static_cast<double> (b.getSample (0, n)) * b.getSample (0, n);
        burstCount += to - from;

        // 60 ms of the vowel, 60 ms after the burst has ended.
        const auto voiceFrom = latency + static_cast<int> ((burst.start + burst.length + 0.06) * rate);
        const auto voiceTo = voiceFrom + static_cast<int> (0.06 * rate);

        for (int n = voiceFrom; n < voiceTo; ++n)
            voiceSum += static_cast<double> (b.getSample (0, n)) * b.getSample (0, n);
        voiceCount += voiceTo - voiceFrom;
    }

    return { static_cast<float> (std::sqrt (burstSum / burstCount)), static_cast<float> (std::sqrt (voiceSum / voiceCount)) };
}
} // namespace

TEST (HostExtraOutputs, CarryThePartsThatMakeUpTheMainOutput)
{
    if (! hostGetsExtraOutputs())
        GTEST_SKIP() << "this host gets no extra outputs (see the as_reaper run)";

    struct Case
    {
        int channels;
        std::vector<Setting> settings;
        int latency; // samples, as the host hears it
    };

    // 1328 samples at the defaults; S-Range adds 100 ms.
    const Case cases[] = {
        { 2, {}, 1328 },
        { 1, {}, 1328 },
        { 2, { { "level S", -6.0 }, { "level non-S", 3.0 } }, 1328 },
        { 1, { { "S-Range enabled", 1.0 }, { "S-Max", -20.0 } }, 1328 + 4410 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.channels << " main channel(s), " << c.settings.size() << " setting(s)");
        HostedKestra k (rate, block);
        ASSERT_TRUE (k.isLoaded());
        ASSERT_TRUE (k.setLayout (c.channels, true));
        EXPECT_EQ (k.plugin().getTotalNumOutputChannels(), c.channels + 4);

        for (const auto& s : c.settings)
            k.setPlain (s.name, s.plain);

        k.prepare (rate, block);
        juce::AudioBuffer<float> first (k.plugin().getTotalNumOutputChannels(), block);
        first.clear();
        k.processBlock (first);
        // The plug-in tells the host its new latency on its timer; the
        // bursts are found by it below.
        ASSERT_EQ (k.waitForLatency (c.latency), c.latency);
        k.plugin().releaseResources();
        k.prepare (rate, block);

        const auto input = kestrahost::VoiceDemo::render (rate, c.channels);
        juce::AudioBuffer<float> nonS;
        juce::AudioBuffer<float> s;
        const auto main = k.process (input, { block, 100, 333 }, &nonS, &s);

        EXPECT_TRUE (inspect (nonS).clean());
        EXPECT_TRUE (inspect (s).clean());

        // The main output is the sum of what the two extra outputs carry.
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < main.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (main.getSample (ch, i) - (nonS.getSample (ch, i) + s.getSample (ch, i))));
        EXPECT_LE (worst, 1.0e-6f);

        if (c.channels == 1)
        {
            EXPECT_EQ (maxDifference (juce::AudioBuffer<float> (nonS.getArrayOfWritePointers(), 1, nonS.getNumSamples()),
                           juce::AudioBuffer<float> (nonS.getArrayOfWritePointers() + 1, 1, nonS.getNumSamples())),
                0.0f)
                << "a mono main bus gives its part on both channels of the extra output";
            EXPECT_EQ (maxDifference (juce::AudioBuffer<float> (s.getArrayOfWritePointers(), 1, s.getNumSamples()),
                           juce::AudioBuffer<float> (s.getArrayOfWritePointers() + 1, 1, s.getNumSamples())),
                0.0f);
        }

        // The bursts go to "S", the vowel to "NOS".
        const auto latency = k.latency();
        const auto sLevels = levelsOf (s, latency);
        const auto nonSLevels = levelsOf (nonS, latency);
        EXPECT_GT (sLevels.inBursts, 4.0f * nonSLevels.inBursts);
        EXPECT_GT (nonSLevels.betweenBursts, 10.0f * sLevels.betweenBursts);
    }
}
} // namespace hosttest
