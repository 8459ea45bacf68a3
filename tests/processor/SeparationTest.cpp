// What goes where: the S part and the non-S part on the generated fixtures,
// the S-Range law with its exact factors, the levels and solos, and the extra
// outputs "NOS" and "S".

#include "ProcessorTestSupport.h"

#include "product/processor/dsp/SampleFunctions.h"

#include <gtest/gtest.h>

namespace
{
using namespace processor_test;
using P = KestraAudioProcessor;

constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr int numSamples = 3 * 44100;
constexpr int burstStart = 44100; // 1 s
constexpr int burstEnd = 2 * 44100; // 2 s
constexpr int settle = 6615; // 150 ms: detection, debounce, look-ahead and crossfade
constexpr int edge = 2205; // 50 ms kept clear of the burst's end

// Channels of the buffer with stereo main and extra outputs.
constexpr std::size_t mainLeft = 0, nosLeft = 2, nosRight = 3, sLeft = 4, sRight = 5;

class KestraSeparation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (true);
        ASSERT_TRUE (processor->hasAuxOutputs());
        ASSERT_TRUE (applyLayout (*processor, 2));
    }

    Channels process (const Channels& inputs)
    {
        processor->prepareToPlay (rate, block);
        latency = processor->getLatencySamples();
        return run (*processor, inputs, block);
    }

    // The burst's inside, in output time.
    int insideFrom() const { return burstStart + settle + latency; }
    int insideTo() const { return burstEnd - edge + latency; }

    std::unique_ptr<KestraAudioProcessor> processor;
    int latency = 0;
};

TEST_F (KestraSeparation, ANoiseBurstInSilenceGoesToTheSPart)
{
    const auto input = burst (noise (numSamples, 0.3f), burstStart, burstEnd);
    const auto out = process ({ input, input });

    EXPECT_EQ (peak (out[nosLeft], insideFrom(), insideTo()), 0.0f) << "\"NOS\" is silent during the burst";
    EXPECT_LE (delayError (out[sLeft], input, latency, insideFrom(), insideTo()), 1.0e-6f) << "\"S\" carries it";
    EXPECT_LE (delayError (out[mainLeft], input, latency), 1.0e-6f) << "the main output is their sum";
    EXPECT_EQ (peak (out[sLeft], 0, burstStart + latency - 4410), 0.0f) << "nothing before it";
    EXPECT_EQ (peak (out[sLeft], burstEnd + latency + 4410), 0.0f) << "nothing after it";
    EXPECT_EQ (out[sLeft], out[sRight]);
    EXPECT_EQ (out[nosLeft], out[nosRight]);
}

TEST_F (KestraSeparation, AToneStaysInTheNonSPart)
{
    const auto input = sine (numSamples, 220.0, rate, 0.5f);
    const auto out = process ({ input, input });

    EXPECT_EQ (peak (out[sLeft]), 0.0f);
    EXPECT_LE (delayError (out[nosLeft], input, latency), 1.0e-6f);
    EXPECT_LE (delayError (out[mainLeft], input, latency), 1.0e-6f);
}

TEST_F (KestraSeparation, TheDetectorHearsTheMonoDownmix)
{
    // Left and right cancel in the downmix: nothing is detected, however loud each side is.
    const auto left = burst (noise (numSamples, 0.3f), burstStart, burstEnd);
    const auto right = negate (left);
    const auto out = process ({ left, right });

    EXPECT_EQ (peak (out[sLeft]), 0.0f);
    EXPECT_EQ (peak (out[sRight]), 0.0f);
    EXPECT_LE (delayError (out[mainLeft], left, latency), 1.0e-6f);
    EXPECT_LE (delayError (out[1], right, latency), 1.0e-6f);
}

struct LawCase
{
    const char* what;
    bool sRange;
    float amplitude; // of a sign-noise burst: its peak, exactly
    double levelSDb, sMinDb, sMaxDb;
    float expectedS; // |S| inside the burst
    float expectedNos; // |NOS| inside the burst
};

// S-Min is compared with the raw peak p, S-Max with p after the S level Q:
// factor 0 when p <= S-Min, S-Max / (Q p) when Q p >= S-Max, else 1.
TEST_F (KestraSeparation, TheSRangeLawWithItsExactFactors)
{
    const auto dB = [] (double x)
    { return zelk::dbToGain (static_cast<float> (x)); };

    const LawCase cases[] = {
        { "S-Min excludes a quiet event", true, 0.01f, 0.0, -30.0, 0.0, 0.0f, 0.01f },
        { "below S-Min only by the peak", true, 0.01f, 0.0, -50.0, 0.0, 0.01f, 0.0f },
        { "S-Max limits a loud event", true, 0.5f, 0.0, -60.0, -12.0, dB (-12.0), 0.0f },
        { "S-Max after the S level", true, 0.5f, 6.0, -60.0, -12.0, dB (-12.0), 0.0f },
        { "under S-Max the level applies", true, 0.1f, -6.0, -60.0, 0.0, 0.1f * dB (-6.0), 0.0f },
        { "level S at its minimum, S-Range on: not muted", true, 0.3f, -60.0, -80.0, 0.0, 0.3f * dB (-60.0), 0.0f },
        { "level S at its minimum, S-Range off: muted", false, 0.3f, -60.0, -60.0, 0.0, 0.0f, 0.0f },
        { "S-Range off ignores S-Max", false, 0.5f, 0.0, -60.0, -12.0, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SetUp();
        setPlain (*processor, P::sRangeParam, c.sRange ? 1.0 : 0.0);
        setPlain (*processor, P::levelSParam, c.levelSDb);
        setPlain (*processor, P::sMinParam, c.sMinDb);
        setPlain (*processor, P::sMaxParam, c.sMaxDb);

        const auto input = burst (signNoise (numSamples, c.amplitude), burstStart, burstEnd);
        const auto out = process ({ input, input });

        const auto& s = out[sLeft];
        const auto& nos = out[nosLeft];
        for (int i = insideFrom(); i < insideTo(); ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            ASSERT_NEAR (std::abs (s[k]), c.expectedS, 2.0e-6f * c.amplitude + 1.0e-9f) << c.what << " at " << i;
            ASSERT_NEAR (std::abs (nos[k]), c.expectedNos, 2.0e-6f * c.amplitude + 1.0e-9f) << c.what << " at " << i;
        }
    }
}

TEST_F (KestraSeparation, LevelsAndSolos)
{
    const auto input = add (burst (noise (numSamples, 0.3f), burstStart, burstEnd), sine (numSamples, 220.0, rate, 0.1f));
    const int afterRamps = 441 + 1; // the 10 ms level ramps

    struct SoloCase
    {
        double soloNonS, soloS, levelNonSDb;
        bool mainIsNos, mainIsS, silent;
    };
    const SoloCase cases[] = {
        { 0, 1, 0.0, false, true, false }, // solo S silences the non-S part
        { 1, 0, 0.0, true, false, false }, // solo non-S silences the S part
        { 1, 1, 0.0, false, false, true }, // both: nothing
        { 0, 0, -60.0, false, true, false }, // level non-S at its minimum mutes it
    };

    for (const auto& c : cases)
    {
        SetUp();
        setPlain (*processor, P::soloNonSParam, c.soloNonS);
        setPlain (*processor, P::soloSParam, c.soloS);
        setPlain (*processor, P::levelNonSParam, c.levelNonSDb);
        const auto out = process ({ input, input });

        if (c.silent)
        {
            EXPECT_EQ (peak (out[mainLeft], afterRamps), 0.0f);
        }
        if (c.mainIsS)
        {
            EXPECT_EQ (peak (out[nosLeft], afterRamps), 0.0f);
            EXPECT_GT (peak (out[sLeft], afterRamps), 0.1f);
            EXPECT_EQ (Signal (out[mainLeft].begin() + afterRamps, out[mainLeft].end()), Signal (out[sLeft].begin() + afterRamps, out[sLeft].end()));
        }
        if (c.mainIsNos)
        {
            EXPECT_EQ (peak (out[sLeft], afterRamps), 0.0f);
            EXPECT_GT (peak (out[nosLeft], afterRamps), 0.05f);
            EXPECT_EQ (Signal (out[mainLeft].begin() + afterRamps, out[mainLeft].end()), Signal (out[nosLeft].begin() + afterRamps, out[nosLeft].end()));
        }
    }
}

// A mono main bus feeds both channels of stereo extra outputs with its one
// part; an extra output switched off receives nothing, and the main output
// stays the sum of the two parts.
TEST (KestraExtraOutputs, AMonoMainBusFillsStereoExtraOutputs)
{
    auto processor = makeProcessor (true);
    ASSERT_TRUE (applyLayout (*processor, 1, 2));
    processor->prepareToPlay (rate, block);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 5);

    const auto input = add (burst (noise (numSamples, 0.3f), burstStart, burstEnd), sine (numSamples, 220.0, rate, 0.1f));
    const auto out = run (*processor, { input }, block);

    EXPECT_EQ (out[1], out[2]) << "\"NOS\" left and right";
    EXPECT_EQ (out[3], out[4]) << "\"S\" left and right";
    EXPECT_GT (peak (out[1]), 0.05f);
    EXPECT_GT (peak (out[3]), 0.1f);
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_NEAR (out[0][i], out[1][i] + out[3][i], 1.0e-7f) << i;

    // "S" switched off, "NOS" on: the buffer keeps the S bus's channels untouched.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::disabled());
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (rate, block);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 3);
    const auto partial = run (*processor, { input }, block);
    EXPECT_GT (peak (partial[1]), 0.05f);
    EXPECT_EQ (partial[1], partial[2]);
}
} // namespace
