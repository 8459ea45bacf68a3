// The render tool's engine (OfflineRenderer) on the built plug-in: aligned
// and raw outputs, and parts that are what the extra outputs carry.

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tools/hosting/OfflineRenderer.h"
#include "tools/hosting/ParameterAssignment.h"
#include "tools/hosting/VoiceDemo.h"

#include <gtest/gtest.h>

namespace hosttest
{
namespace
{
// Each render and instance here runs at 44.1 kHz, where the defaults' latency is 1328 samples and
// the raw-output settings' latency is 12463.
constexpr double rate = 44100.0;

// Parses "name=value" texts against a fresh instance into (index, normalised) pairs, the form
// RenderSettings::parameters takes. A text that fails to parse is recorded as a test failure and
// dropped, so the result can hold fewer pairs than there were texts.
std::vector<std::pair<int, float>> resolve (std::initializer_list<const char*> assignments)
{
    HostedKestra k (rate, 512);
    std::vector<std::pair<int, float>> result;

    for (const auto* text : assignments)
    {
        juce::String error;
        const auto a = kestrahost::ParameterAssignment::parse (k.plugin(), text, error);

        if (a.has_value())
            result.emplace_back (a->index, a->normalised);
        else
            ADD_FAILURE() << text << ": " << error;
    }

    return result;
}

// Largest |main - (nonS + s)| over every channel and sample of main; nonS and s must hold at least
// main's channels and samples.
float worstSumError (const kestrahost::RenderResult& r)
{
    float worst = 0.0f;

    for (int ch = 0; ch < r.main.getNumChannels(); ++ch)
        for (int i = 0; i < r.main.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (r.main.getSample (ch, i) - (r.nonS.getSample (ch, i) + r.s.getSample (ch, i))));

    return worst;
}
} // namespace

// With the defaults, an aligned render gives the input back sample for sample in main. nonS plus s
// add up to main, and the demo's bursts leave signal in s.
TEST (HostRender, AlignedOutputsLineUpWithTheInputAndThePartsAddUp)
{
    kestrahost::OfflineRenderer renderer (HostedKestra::loader());

    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << channels << " channel(s)");
        const auto input = kestrahost::VoiceDemo::render (rate, channels);
        kestrahost::RenderSettings settings;
        settings.sampleRate = rate;

        const auto r = renderer.render (input, settings);
        ASSERT_TRUE (r.error.isEmpty()) << r.error;
        EXPECT_EQ (r.latencySamples, 1328);
        // Whether the parts came from the extra outputs depends on the host in use, so it is
        // compared with hostGetsExtraOutputs() rather than fixed.
        EXPECT_EQ (r.partsFromExtraOutputs, hostGetsExtraOutputs());
        EXPECT_EQ (r.parameterTexts.size(), 13);
        ASSERT_EQ (r.main.getNumSamples(), input.getNumSamples());
        ASSERT_EQ (r.main.getNumChannels(), channels);
        ASSERT_EQ (r.nonS.getNumChannels(), channels);
        ASSERT_EQ (r.s.getNumChannels(), channels);

        EXPECT_LT (maxDifference (r.main, input), 1.0e-4f) << "aligned: the input, sample for sample";
        EXPECT_LE (worstSumError (r), 1.0e-6f);
        EXPECT_GT (r.s.getRMSLevel (0, 0, r.s.getNumSamples()), 0.0f) << "the demo's bursts are found";
    }
}

// With alignToInput off, the render keeps the delay and appends latency samples. The impulse at
// 300 then peaks at 300 + 12463.
TEST (HostRender, RawOutputsKeepTheReportedDelay)
{
    kestrahost::OfflineRenderer renderer (HostedKestra::loader());
    const auto input = makeImpulse (1, 20000, 300, 0.5f);
    kestrahost::RenderSettings settings;
    settings.sampleRate = rate;
    settings.alignToInput = false;
    // S-Range on, a 20 ms window and a 100 ms crossfade give the 12463-sample latency also checked
    // in the latency test.
    settings.parameters = resolve ({ "S-Range enabled=on", "window=20", "crossfade=100" });

    const auto r = renderer.render (input, settings);
    ASSERT_TRUE (r.error.isEmpty()) << r.error;
    EXPECT_EQ (r.latencySamples, 12463);
    EXPECT_EQ (r.main.getNumSamples(), input.getNumSamples() + r.latencySamples);
    EXPECT_EQ (peakPosition (r.main), 300 + r.latencySamples);
}

// Renders each setting twice: once with parts from the extra outputs, once with useExtraOutputs
// off so the parts come from solo runs. main must match exactly, and each part must match within
// 1e-6.
TEST (HostExtraOutputs, RenderToolPartsAreWhatTheyCarry)
{
    if (! hostGetsExtraOutputs())
        GTEST_SKIP() << "needs a host that gets the extra outputs (see the as_reaper run)";

    kestrahost::OfflineRenderer renderer (HostedKestra::loader());
    const auto input = kestrahost::VoiceDemo::render (rate, 2);

    for (const auto& assignments : { resolve ({ "level S=-6", "level non-S=3", "S-Range enabled=on", "S-Max=-20" }),
             resolve ({ "solo S=on" }),
             resolve ({ "solo non-S=on", "level S=-inf" }) })
    {
        SCOPED_TRACE (testing::Message() << assignments.size() << " setting(s)");
        kestrahost::RenderSettings settings;
        settings.sampleRate = rate;
        settings.parameters = assignments;

        const auto fromOutputs = renderer.render (input, settings);
        // The same settings are rendered again; only the source of the parts changes.
        settings.useExtraOutputs = false;
        const auto fromSolos = renderer.render (input, settings);

        ASSERT_TRUE (fromOutputs.error.isEmpty()) << fromOutputs.error;
        ASSERT_TRUE (fromSolos.error.isEmpty()) << fromSolos.error;
        EXPECT_TRUE (fromOutputs.partsFromExtraOutputs);
        EXPECT_FALSE (fromSolos.partsFromExtraOutputs);

        EXPECT_EQ (maxDifference (fromOutputs.main, fromSolos.main), 0.0f);
        EXPECT_LE (maxDifference (fromOutputs.nonS, fromSolos.nonS), 1.0e-6f);
        EXPECT_LE (maxDifference (fromOutputs.s, fromSolos.s), 1.0e-6f);
    }
}

// Parsing ignores case and spaces around the name and value, accepts a matching unit and a comma
// as decimal point, and takes -inf for a level. It rejects values outside a parameter's range,
// another unit, an unknown name, a value that is no number, and text without "=".
TEST (HostRender, ParameterTextsInPlainUnits)
{
    HostedKestra k (rate, 512);
    ASSERT_TRUE (k.isLoaded());

    struct Case
    {
        const char* text;
        bool valid;
    };

    const Case cases[] = {
        { "level S=-6", true },
        { "  Level S = -6 dB ", true },
        { "window=15ms", true },
        { "crossfade=0,5", true },
        { "S-Range enabled=on", true },
        { "bright | dark detect=70", true },
        { "level non-S=-inf", true },
        { "level S=-70", false }, // below -60 dB
        { "window=50", false }, // above 20 ms
        { "window=15 dB", false }, // another unit
        { "S-Range enabled=7", false },
        { "window=-inf", false },
        { "level S=loud", false },
        { "volume=3", false },
        { "level S", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        const auto a = kestrahost::ParameterAssignment::parse (k.plugin(), c.text, error);
        EXPECT_EQ (a.has_value(), c.valid) << error;
        // The error text is set exactly when parsing fails, so it doubles as the validity flag.
        EXPECT_EQ (error.isEmpty(), c.valid);
    }

    juce::String error;
    const auto level = kestrahost::ParameterAssignment::parse (k.plugin(), "level S=-6", error);
    ASSERT_TRUE (level.has_value());
    // Applying the parsed normalised value directly reads back as -6 dB, so parse and the plug-in
    // agree on the mapping.
    k.plugin().getParameters()[level->index]->setValue (level->normalised);
    EXPECT_NEAR (k.plainValue ("level S"), -6.0, 0.01);
}
} // namespace hosttest
