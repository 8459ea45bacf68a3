// Bad input never hurts: extreme and corrupt parameter values, S-Range
// switched off and on during events, blocks of any size and content, and no
// allocation on the audio thread.

#include "common/AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include "framework/state/StateIds.h"
#include "product/processor/ProductStateIds.h"
#include "product/processor/dsp/SampleFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
using namespace processor_test;
using kestra_test::ScopedAllocationCount;
using P = KestraAudioProcessor;

constexpr double rate = 44100.0;
constexpr int block = 512;

bool allFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (auto x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}

// Whatever a state chunk, a preset or a widget puts into "params", the DSP
// runs with values inside the ranges (a non-finite value gives the default).
TEST (KestraRobustness, ExtremeParameterValuesAreClampedToTheirRanges)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct ExtremeCase
    {
        const char* what;
        std::vector<std::pair<int, double>> values;
        int latency; // what the clamped values give at 44.1 kHz
    };
    const ExtremeCase cases[] = {
        { "below the ranges", { { P::windowParam, -5.0 }, { P::crossfadeParam, -1.0e6 }, { P::levelSParam, -1000.0 }, { P::levelNonSParam, -1.0e30 }, { P::quietLoudParam, -1.0e9 } }, 512 + 2 + 44 + 88 + 4 },
        { "above the ranges", { { P::windowParam, 1.0e6 }, { P::crossfadeParam, 1.0e6 }, { P::levelSParam, 200.0 }, { P::levelNonSParam, 200.0 }, { P::sRangeParam, 7.0 }, { P::sMaxParam, 1.0e30 }, { P::sMinParam, 1.0e30 } }, 512 + 2205 + 44 + 882 + 4410 + 4410 },
        { "not numbers", { { P::windowParam, nan }, { P::crossfadeParam, inf }, { P::levelSParam, nan }, { P::levelNonSParam, -inf }, { P::brightDarkParam, nan }, { P::toneNoiseParam, inf }, { P::sRangeParam, nan } }, 1328 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        for (const auto& [index, value] : c.values)
            setPlain (*processor, index, value);
        processor->prepareToPlay (rate, block);
        EXPECT_EQ (processor->getLatencySamples(), c.latency) << c.what;

        const auto input = add (noise (44100, 0.5f), sine (44100, 220.0, rate, 0.4f));
        const auto out = run (*processor, { input, input }, block);
        EXPECT_TRUE (allFinite (out)) << c.what;
        EXPECT_LE (peak (out[0]), 0.9f * zelk::dbToGain (12.0f) * 1.0001f) << c.what << ": at most the top of the level range";
    }
}

// The same through the host's door: a corrupt state chunk leaves a plug-in
// that still runs and can be set right.
TEST (KestraRobustness, ACorruptStateChunkLeavesAUsablePlugIn)
{
    const char* chunks[] = {
        "<?xml version=\"1.0\"?><plugindata magic=\"Kestra\" version=\"0.9.0\"><params window_ms=\"-5\" xfade_duration=\"1e6\" level_s=\"200\" level_nons=\"nan\" smax=\"inf\" srangeenabled=\"12\"/></plugindata>",
        "<?xml version=\"1.0\"?><plugindata magic=\"Kestra\"><params level_s=\"1e400\"/><params/><vd inputsignal=\"xyz\"/></plugindata>",
        "<?xml version=\"1.0\"?><plugindata magic=\"Kestra\"><params",
        "not a state at all",
    };

    for (const auto* text : chunks)
    {
        auto processor = makeProcessor (false);
        processor->setStateInformation (text, static_cast<int> (std::strlen (text)));
        processor->prepareToPlay (rate, block);

        const auto input = noise (22050, 0.5f);
        const auto out = run (*processor, { input, input }, block);
        EXPECT_TRUE (allFinite (out)) << text;
        EXPECT_LE (peak (out[0]), 0.5f * zelk::dbToGain (12.0f) * 1.0001f) << text;
        EXPECT_LE (processor->getLatencySamples(), 12463) << text;

        // Usable: back to the defaults, the plug-in is transparent again.
        for (int index : { P::windowParam, P::crossfadeParam, P::levelSParam, P::levelNonSParam, P::sMaxParam, P::sRangeParam })
            setPlain (*processor, index, static_cast<double> (slot (*processor, index).getRange().defaultValue));
        processor->prepareToPlay (rate, block);
        const auto again = run (*processor, { input, input }, block);
        EXPECT_LE (delayError (again[0], input, processor->getLatencySamples()), 1.0e-6f) << text;
    }
}

// What a loaded state brings is laid into the ranges before it reaches the
// live tree, so the host and the editor see the values the DSP runs with.
TEST (KestraRobustness, ALoadedStateIsLaidIntoTheRanges)
{
    const juce::String text = "<?xml version=\"1.0\"?><plugindata magic=\"Kestra\" version=\"0.9.0\"><params window_ms=\"-5\" xfade_duration=\"1e6\" "
                              "level_s=\"200\" level_nons=\"nan\" smax=\"-1e9\" srangeenabled=\"12\" solo_s=\"-3\" brightness_threshold=\"abc\"/></plugindata>";
    auto processor = makeProcessor (false);
    processor->setStateInformation (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8()));

    struct Expected
    {
        int index;
        double plain;
    };
    const Expected expected[] = {
        { P::windowParam, 2.0 },
        { P::crossfadeParam, 100.0 },
        { P::levelSParam, 12.0 },
        { P::levelNonSParam, 0.0 }, // not a number: the default
        { P::sMaxParam, -80.0 },
        { P::sRangeParam, 1.0 },
        { P::soloSParam, 0.0 },
        { P::brightDarkParam, 0.0 }, // text reads as 0, inside the range
    };
    for (const auto& e : expected)
    {
        auto& parameter = slot (*processor, e.index);
        EXPECT_FLOAT_EQ (parameter.getPlainValue(), static_cast<float> (e.plain)) << parameter.getName (0);
        EXPECT_EQ (static_cast<double> (processor->params[parameter.getPropertyId()]), e.plain) << parameter.getName (0);
    }
}

// S-Range switched off while a loud event runs and on again during a quiet
// one: the quiet event is measured afresh (its peak is below S-Min, so it
// stays in the non-S part), not judged by the loud event's peak.
TEST (KestraRobustness, SRangeSwitchedBackOnMeasuresTheEventAfresh)
{
    auto processor = makeProcessor (true);
    ASSERT_TRUE (applyLayout (*processor, 2));
    setPlain (*processor, P::sRangeParam, 1.0);
    setPlain (*processor, P::sMinParam, -30.0);
    processor->prepareToPlay (rate, block);

    // One unbroken event: loud for 1 s, then quiet (-40 dB) for 2 s.
    const auto loud = signNoise (44100, 0.5f, 11);
    const auto quiet = signNoise (2 * 44100, 0.01f, 12);
    Signal input (loud);
    input.insert (input.end(), quiet.begin(), quiet.end());

    Channels out (6);
    auto runPart = [&] (int from, int to)
    {
        const Signal part (input.begin() + from, input.begin() + to);
        const auto result = run (*processor, { part, part }, block);
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].insert (out[c].end(), result[c].begin(), result[c].end());
    };

    runPart (0, 22016); // S-Range on during the loud part
    setPlain (*processor, P::sRangeParam, 0.0);
    runPart (22016, 66048); // off across the change to quiet
    setPlain (*processor, P::sRangeParam, 1.0);
    runPart (66048, static_cast<int> (input.size()));

    // After the look-ahead and the latency, the quiet event is all non-S.
    const auto latency = processor->getLatencySamples();
    const int from = 66048 + latency + 4410 + 2205;
    EXPECT_EQ (peak (out[4], from), 0.0f) << "\"S\" stays silent";
    EXPECT_NEAR (peak (out[2], from), 0.01f, 1.0e-6f) << "\"NOS\" carries the quiet event";
}

TEST (KestraRobustness, AnyBlockSizeAndContent)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, 64);

    juce::MidiBuffer midi;
    const int sizes[] = { 1, 7, 64, 65, 1023, 1024, 1025, 4096, 0, 3 };
    for (auto n : sizes)
    {
        juce::AudioBuffer<float> buffer (2, std::max (n, 1));
        buffer.setSize (2, n, false, true, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : (i % 3 == 1 ? 1.0e30f : -std::numeric_limits<float>::infinity()));
        processor->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)) && std::abs (buffer.getSample (c, i)) <= 1000.0f) << n;
    }

    // A host that never prepared: silence, no crash.
    auto unprepared = makeProcessor (false);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.5f);
    unprepared->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

// Any rate a host may name, however odd, gives a latency the host can use and
// an output that is the input delayed by exactly that latency.
TEST (KestraRobustness, OddSampleRatesStayTransparent)
{
    const double rates[] = { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 8000.0, 384000.0, 1.0e12, 1.0e300 };
    for (const auto r : rates)
    {
        auto processor = makeProcessor (false);
        processor->prepareToPlay (r, block);
        const auto latency = processor->getLatencySamples();
        ASSERT_GT (latency, 0) << r << " Hz";
        ASSERT_LT (latency, 1 << 20) << r << " Hz";

        const auto input = noise (latency + 4096, 0.5f);
        const auto out = run (*processor, { input, input }, block);
        EXPECT_LE (delayError (out[0], input, latency), 1.0e-6f) << r << " Hz";
    }
}

// While the parameters rest, the audio path allocates nothing: not in the
// product's processing, not in the framework around it, with the extra
// outputs on, in any block size up to the prepared one or beyond it.
TEST (KestraRobustness, NoAllocationWhileTheParametersRest)
{
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";
    for (const bool sRange : { false, true })
    {
        auto processor = makeProcessor (true);
        ASSERT_TRUE (applyLayout (*processor, 2));
        setPlain (*processor, P::sRangeParam, sRange ? 1.0 : 0.0);
        processor->prepareToPlay (rate, 512);

        const auto input = add (burst (noise (44100, 0.3f), 10000, 30000), sine (44100, 220.0, rate, 0.1f));
        juce::AudioBuffer<float> buffer (6, 2048);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        long allocations = 0;
        auto processPiece = [&] (int start, int n)
        {
            buffer.setSize (6, n, false, false, true);
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data() + start, n);

            ScopedAllocationCount scope;
            processor->processBlock (buffer, midi);
            allocations += scope.count();
        };

        processPiece (0, 512); // the first block may settle what prepare could not know
        allocations = 0;

        int position = 512;
        for (const int n : { 512, 512, 1, 300, 2048, 512, 17, 1024 })
        {
            for (int k = 0; k < 8 && position + n <= 44100; ++k, position += n)
                processPiece (position, n);
        }
        EXPECT_EQ (allocations, 0) << "S-Range " << sRange;
    }
}

// The threads a host runs at once: the audio thread processing, a host
// thread automating every parameter, and the message thread's timer
// publishing the meters and the waveform windows for an open editor.
TEST (KestraRobustness, AutomationAndTimerTicksWhileProcessing)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, 256);
    processor->params.setProperty (zelk::StateIds::editorsopen, 1, nullptr);

    std::atomic<bool> running { true };
    std::atomic<bool> outputFinite { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int> moves { 0 };

    std::thread audio ([&]
        {
        const auto input = add (burst (noise (44100, 0.3f), 5000, 30000), sine (44100, 220.0, rate, 0.2f));
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int position = 0; running.load(); position = (position + 256) % (44100 - 256), ++blocks)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input.data() + position, 256);
            processor->processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    outputFinite = false;
        } });

    std::thread automation ([&]
        {
        std::mt19937 generator (9);
        std::uniform_real_distribution<float> position (0.0f, 1.0f);
        for (int k = 0; running.load(); moves = ++k)
        {
            const auto index = 1 + k % (P::numHostParams - 1); // every parameter but bypass
            processor->getParameters()[index]->setValue (position (generator));
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        } });

    // Ticks, blocks and moves counted, not a time (on a starved machine they
    // only take longer): about 1.5 s of each when nothing else runs. The
    // time limit only keeps a hang from running forever.
    constexpr int ticksToRun = 300;
    constexpr int blocksToPlay = 2000;
    constexpr int movesToMake = 3000;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    int ticks = 0;
    while ((ticks < ticksToRun || blocks < blocksToPlay || moves < movesToMake) && std::chrono::steady_clock::now() < giveUp)
    {
        processor->timerCallback();
        ++ticks;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    running = false;
    audio.join();
    automation.join();

    EXPECT_TRUE (outputFinite.load());
    EXPECT_GE (ticks, ticksToRun);
    EXPECT_GE (blocks.load(), blocksToPlay);
    EXPECT_GE (moves.load(), movesToMake);
    const auto vd = processor->state.getChildWithName (zelk::StateIds::vd);
    EXPECT_TRUE (vd.hasProperty (ProductStateIds::esssignal));
}

// Moving the window, the crossfade and the detector thresholds while playing
// allocates nothing in the product's own processing either: its delay lines
// and filters have room for the longest settings from prepare on.
TEST (KestraRobustness, NoAllocationWhenTheTimesMove)
{
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, 512);
    const auto input = noise (512, 0.3f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Every latency the parameters can ask for, from the first block after
    // prepare on: the framework's dry path has room for the longest one
    // (around the audio path only; the tree writes are the editor's). Bypass
    // on and off, so the dry path runs its rings both ways.
    const double windows[] = { 2.0, 5.0, 20.0, 10.0 };
    const double crossfades[] = { 0.1, 5.0, 20.0, 50.0, 100.0, 5.0 };
    long allocations = 0;
    for (const double bypassed : { 0.0, 1.0 })
        for (auto w : windows)
            for (auto x : crossfades)
                for (const double s : { 0.0, 1.0 })
                {
                    setPlain (*processor, P::bypassParam, bypassed);
                    setPlain (*processor, P::windowParam, w);
                    setPlain (*processor, P::crossfadeParam, x);
                    setPlain (*processor, P::sRangeParam, s);
                    setPlain (*processor, P::quietLoudParam, -40.0 - w);
                    for (int c = 0; c < 2; ++c)
                        buffer.copyFrom (c, 0, input.data(), 512);

                    ScopedAllocationCount scope;
                    processor->processBlock (buffer, midi);
                    allocations += scope.count();
                }
    EXPECT_EQ (allocations, 0);
}
} // namespace
