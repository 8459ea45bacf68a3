// The audio thread allocates nothing while the parameters rest, nor while
// they move, nor in a new thread's first block: counted in the host, where
// the plug-in module's own allocations land too.

#include "tests/host/AllocationCounter.h"
#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tools/hosting/VoiceDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <link.h>
#include <thread>

namespace hosttest
{
namespace
{
const char* const pluginModulePath = "Kestra.vst3/Contents/";

/** Where the scope's allocations and frees came from, for a failure message. */
std::string describe (const AllocationCounter::Scope& scope)
{
    std::string text;

    for (const auto& site : scope.sites())
    {
        const auto function = AllocationCounter::functionAt (site.caller);
        text += "\n  " + std::to_string (site.allocations) + " allocation(s), " + std::to_string (site.frees) + " free(s) in "
                + (function.empty() ? "an unknown function" : function);
    }

    return text;
}

/** What the dynamic linker knows of a loaded module's thread-local storage. */
struct ModuleTls
{
    const char* pathPart;
    bool found = false;
    bool hasTlsSegment = false;
};

int inspectTls (dl_phdr_info* info, size_t, void* data)
{
    auto* module = static_cast<ModuleTls*> (data);

    if (info->dlpi_name == nullptr || std::strstr (info->dlpi_name, module->pathPart) == nullptr)
        return 0;

    module->found = true;
    for (int i = 0; i < info->dlpi_phnum; ++i)
        module->hasTlsSegment = module->hasTlsSegment || info->dlpi_phdr[i].p_type == PT_TLS;

    return 1;
}

/** Lays the instance out in stereo, prepares it for blocks as long as the
    noise and runs the noise through it once: the host's own buffer lists
    take their size then (the host's code, in this process). False when the
    instance cannot be used. */
bool prepareWithOneBlock (HostedKestra& k, double rate, const juce::AudioBuffer<float>& noise)
{
    if (! k.isLoaded() || ! k.setLayout (2))
        return false;

    k.prepare (rate, noise.getNumSamples());
    auto first = noise;
    k.processBlock (first);
    return true;
}

/** Blocks through the host, counting only the process calls. */
struct CountedBlocks
{
    std::int64_t allocations = 0;
    std::int64_t frees = 0;
    std::string sites;

    void process (HostedKestra& k, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        AllocationCounter::Scope scope;
        k.plugin().processBlock (buffer, midi);
        scope.stop();
        allocations += scope.allocations();
        frees += scope.frees();
        if (scope.allocations() != 0 || scope.frees() != 0)
            sites += describe (scope);
        midi.clear();
    }

    /** Fails the test if anything was counted, with where it came from. */
    void expectNone() const
    {
        EXPECT_EQ (allocations, 0) << sites;
        EXPECT_EQ (frees, 0) << sites;
    }
};

/** A stereo instance at 48 kHz in blocks of 512 samples that has run one
    block of noise (see prepareWithOneBlock), and a buffer and a MIDI list
    for the blocks to come. */
class HostAllocationAfterABlock : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (prepareWithOneBlock (k, rate, noise)); }

    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;
    HostedKestra k { rate, blockSize };
    const juce::AudioBuffer<float> noise = makeNoise (2, blockSize, 0.3f);
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};
} // namespace

TEST (HostAllocation, CounterSeesThePluginModulesOwnAllocations)
{
    HostedKestra first; // keeps the module loaded
    ASSERT_TRUE (first.isLoaded());
    ASSERT_TRUE (AllocationCounter::setWatchedModule (pluginModulePath));

    const auto fromModuleBefore = AllocationCounter::allocationsFromWatchedModule();
    std::int64_t onThisThread = 0;
    {
        AllocationCounter::Scope scope;
        HostedKestra second;
        ASSERT_TRUE (second.isLoaded());
        onThisThread = scope.allocations();
    }
    const auto fromModule = AllocationCounter::allocationsFromWatchedModule() - fromModuleBefore;

    // Building the processor (state tree, parameters, DSP buffers) allocates
    // inside the module; had the module's calls bypassed the counter, both
    // counts would be 0 or the second far below the first.
    EXPECT_GT (fromModule, 100);
    EXPECT_GE (onThisThread, fromModule);
}

// Nothing in the process call allocates, JUCE's plug-in client included:
// blocks of 1 to 4096 samples at every rate, with S-Range off and on.
TEST (HostAllocation, NoneInProcessAtAnyBlockSize)
{
    struct Case
    {
        double rate;
        int channels;
        bool sRange;
    };

    const Case cases[] = {
        { 44100.0, 2, false },
        { 44100.0, 1, true },
        { 48000.0, 2, true },
        { 96000.0, 1, false },
        { 192000.0, 2, true },
    };

    constexpr int prepared = 4096;
    const int blockSizes[] = { 512, 1, 64, 333, 4096, 100, 7, 1024, 1025, 2048 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.channels << " channel(s), S-Range " << (c.sRange ? "on" : "off"));
        HostedKestra k (c.rate, prepared);
        ASSERT_TRUE (k.isLoaded());
        ASSERT_TRUE (k.setLayout (c.channels));
        k.setNormalised ("S-Range enabled", c.sRange ? 1.0f : 0.0f);
        k.prepare (c.rate, prepared);

        // The demo's first second (S events found, segments measured) warms
        // everything up; the other three seconds are counted.
        const auto input = kestrahost::VoiceDemo::render (c.rate, c.channels);
        const auto warmUp = static_cast<int> (c.rate);
        juce::AudioBuffer<float> buffer (std::max (k.plugin().getTotalNumInputChannels(), k.plugin().getTotalNumOutputChannels()), prepared);
        juce::MidiBuffer midi;
        CountedBlocks counted;

        const auto run = [&] (int from, int to, bool count)
        {
            size_t next = 0;

            for (int pos = from; pos < to;)
            {
                const auto n = std::min (blockSizes[next++ % std::size (blockSizes)], to - pos);
                buffer.setSize (buffer.getNumChannels(), n, false, false, true);
                buffer.clear();

                for (int ch = 0; ch < c.channels; ++ch)
                    buffer.copyFrom (ch, 0, input, ch, pos, n);

                if (count)
                    counted.process (k, buffer, midi);
                else
                    k.plugin().processBlock (buffer, midi);

                midi.clear();
                pos += n;
            }
        };

        run (0, warmUp, false);
        run (warmUp, input.getNumSamples(), true);
        counted.expectNone();
    }
}

// The host moves the crossfade, the window and S-Range across their ranges
// in the process call's parameter queue, with bypass switching too: the
// latency grows and shrinks, and still nothing allocates.
TEST_F (HostAllocationAfterABlock, NoneWhileTheTimesMove)
{
    CountedBlocks counted;

    const float positions[] = { 0.0f, 0.25f, 0.5f, 1.0f, 0.1f, 0.75f };
    int step = 0;
    for (const auto bypass : { 0.0f, 1.0f, 0.0f })
        for (const auto crossfade : positions)
            for (const auto window : positions)
                for (const auto sRange : { 0.0f, 1.0f })
                {
                    k.setNormalised ("bypass", bypass);
                    k.setNormalised ("crossfade", crossfade);
                    k.setNormalised ("window", window);
                    k.setNormalised ("S-Range enabled", sRange);
                    buffer.makeCopyOf (noise, true);
                    counted.process (k, buffer, midi);
                    ++step;
                }

    EXPECT_GT (step, 200);
    counted.expectNone();
}

// A host may start a new audio thread at any time (a device change, a
// restart of its engine). Its first block, with parameter changes in the
// queue, allocates nothing either: no thread-local data of the module waits
// there to be set up on first touch.
TEST_F (HostAllocationAfterABlock, NoneInTheFirstBlockOfANewThreadWithParameterChanges)
{
    auto* levelS = k.parameter ("level S");
    auto* sRange = k.parameter ("S-Range enabled");
    ASSERT_TRUE (levelS != nullptr && sRange != nullptr);

    for (const auto level : { 0.2f, 0.7f, 0.4f })
    {
        SCOPED_TRACE (testing::Message() << "level S at " << level);
        buffer.makeCopyOf (noise, true);
        CountedBlocks counted;

        // Automation set on the audio thread reaches the plug-in in the
        // block's parameter queue alone (from the message thread, the host
        // would hand it to the edit controller first).
        std::thread audioThread ([&]
            {
                levelS->setValue (level);
                sRange->setValue (level > 0.5f ? 1.0f : 0.0f);
                counted.process (k, buffer, midi); });
        audioThread.join();
        counted.expectNone();
    }
}

// Thread-local data in a plug-in module is dynamic TLS, which glibc sets up
// with malloc on each thread's first touch: on an audio thread, that is a
// block that allocates. The module keeps none at all.
TEST (HostAllocation, TheModuleHasNoThreadLocalStorage)
{
    HostedKestra k; // keeps the module loaded
    ASSERT_TRUE (k.isLoaded());

    ModuleTls module { pluginModulePath };
    dl_iterate_phdr (inspectTls, &module);
    ASSERT_TRUE (module.found);
    EXPECT_FALSE (module.hasTlsSegment) << "the module has a TLS segment";
}

// A host that sends twice the samples it announced gets all of them
// processed: the same output as the same signal in announced blocks.
TEST (HostAllocation, ABlockTwiceTheAnnouncedSizeIsProcessedWhole)
{
    constexpr double rate = 44100.0;
    constexpr int announced = 256;
    const auto input = makeNoise (2, 16 * announced, 0.3f);

    HostedKestra reference (rate, announced);
    HostedKestra k (rate, announced);
    ASSERT_TRUE (reference.isLoaded() && k.isLoaded());
    ASSERT_TRUE (reference.setLayout (2) && k.setLayout (2));
    reference.prepare (rate, announced);
    k.prepare (rate, announced);

    const auto expected = reference.process (input, { announced });
    const auto got = k.process (input, { 2 * announced });

    EXPECT_EQ (maxDifference (got, expected), 0.0f);
    EXPECT_GT (rms (got, got.getNumSamples() / 2, got.getNumSamples() / 2), 0.05f) << "the input comes through";
}
} // namespace hosttest
