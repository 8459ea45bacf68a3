// The latency as the host sees it: its value at each rate and setting, that
// it reaches the host after one block, and that it is the true delay of the
// output.

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{
struct Setting
{
    const char* name;
    double plain;
};

struct LatencyCase
{
    double rate;
    std::vector<Setting> settings;
    int expected;
};

constexpr int blockSize = 512;
constexpr int impulseAt = 700;
constexpr float impulseGain = 0.5f;
} // namespace

TEST (HostLatency, ReportedLatencyIsTheDelayOfAnImpulse)
{
    // 1328 = 512 (half the analysis frame) + 110 (half the crossfade) + 44 (hop)
    // + 441 (window) + 221 (crossfade); 5 ms at 44.1 kHz is 220.5 and rounds up.
    const LatencyCase cases[] = {
        { 44100.0, {}, 1328 },
        { 48000.0, {}, 1400 },
        { 96000.0, {}, 2800 },
        { 192000.0, {}, 5600 },
        { 44100.0, { { "S-Range enabled", 1.0 } }, 1328 + 4410 },
        { 48000.0, { { "S-Range enabled", 1.0 } }, 1400 + 4800 },
        { 44100.0, { { "S-Range enabled", 1.0 }, { "crossfade", 100.0 }, { "window", 20.0 } }, 12463 },
        { 44100.0, { { "crossfade", 0.1 }, { "window", 2.0 } }, 512 + 2 + 44 + 88 + 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, expected " << c.expected);
        HostedKestra k (c.rate, blockSize);
        ASSERT_TRUE (k.isLoaded());
        ASSERT_TRUE (k.setLayout (1));

        for (const auto& s : c.settings)
            k.setPlain (s.name, s.plain);

        k.prepare (c.rate, blockSize);

        // The new values reach the plug-in with the first block; the host hears
        // the new latency right after it.
        juce::AudioBuffer<float> first (1, blockSize);
        first.clear();
        k.processBlock (first);
        EXPECT_EQ (k.waitForLatency (c.expected), c.expected);

        const auto latency = k.latency();
        const auto input = makeImpulse (1, impulseAt + latency + 2 * blockSize, impulseAt, impulseGain);
        const auto output = k.process (input, { blockSize });

        EXPECT_EQ (peakPosition (output) - impulseAt, latency);

        if (c.settings.empty())
        {
            EXPECT_NEAR (output.getSample (0, impulseAt + latency), impulseGain, 1.0e-4f) << "the defaults pass the signal unchanged";
        }
    }
}

TEST (HostLatency, HostHearsEachChangeAfterOneBlock)
{
    HostedKestra k (44100.0, blockSize);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (44100.0, blockSize);
    EXPECT_EQ (k.waitForLatency (1328), 1328) << "reported once prepared";

    const auto signal = makeNoise (2, blockSize, 0.1f);

    struct Step
    {
        const char* name;
        double plain;
        int expected;
    };

    const Step steps[] = {
        { "S-Range enabled", 1.0, 5738 },
        { "crossfade", 100.0, 5738 - 221 - 110 + 4410 + 2205 },
        { "S-Range enabled", 0.0, 1328 - 221 - 110 + 4410 + 2205 },
        { "crossfade", 5.0, 1328 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (testing::Message() << s.name << " = " << s.plain);
        k.setPlain (s.name, s.plain);
        auto block = signal;
        k.processBlock (block);
        EXPECT_EQ (k.waitForLatency (s.expected), s.expected);
    }
}
} // namespace hosttest
