// The audio thread allocates nothing while the parameters rest: counted in
// the host, where the plug-in module's own allocations land too.

#include "tests/host/AllocationCounter.h"
#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tools/hosting/VoiceDemo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace hosttest
{
namespace
{
const char* const pluginModulePath = "Kestra.vst3/Contents/";

// JUCE 7.0.5's VST3 plug-in client (compiled into the plug-in, not its own
// code) copies each input bus's channel mapping, a struct holding a vector,
// by value on every block (ClientBufferMapperData::setUpInputChannels):
// one allocation and one free per input bus and block. These are told apart
// by the function they come from and bounded; everything else must be 0.
const char* const jucePluginClientBlockFunction = "juce::JuceVST3Component::processAudio<float>";

/** The scope's allocations and frees that are not the JUCE client's known
    per-block ones, and a description of where they came from. */
struct Attributed
{
    std::int64_t clientAllocations = 0;
    std::int64_t clientFrees = 0;
    std::int64_t otherAllocations = 0;
    std::int64_t otherFrees = 0;
    std::string others;
};

Attributed attribute (const AllocationCounter::Scope& scope)
{
    Attributed a;

    for (const auto& site : scope.sites())
    {
        const auto function = AllocationCounter::functionAt (site.caller);

        if (function.rfind (jucePluginClientBlockFunction, 0) == 0 || function.find (std::string (" ") + jucePluginClientBlockFunction) != std::string::npos)
        {
            a.clientAllocations += site.allocations;
            a.clientFrees += site.frees;
            continue;
        }

        a.otherAllocations += site.allocations;
        a.otherFrees += site.frees;
        a.others += "\n  " + std::to_string (site.allocations) + " allocation(s), " + std::to_string (site.frees) + " free(s) in "
                    + (function.empty() ? "an unknown function" : function);
    }

    // Sites beyond the table's room are not listed, but still counted.
    a.otherAllocations = scope.allocations() - a.clientAllocations;
    a.otherFrees = scope.frees() - a.clientFrees;
    return a;
}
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

TEST (HostAllocation, NoneInProcessWhileTheParametersRest)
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

    constexpr int prepared = 512;
    const int blockSizes[] = { 512, 1, 64, 333, 512, 100, 7 };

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

        const auto run = [&] (int from, int to)
        {
            size_t next = 0;
            std::int64_t blocks = 0;

            for (int pos = from; pos < to;)
            {
                const auto n = std::min (blockSizes[next++ % std::size (blockSizes)], to - pos);
                buffer.setSize (buffer.getNumChannels(), n, false, false, true);
                buffer.clear();

                for (int ch = 0; ch < c.channels; ++ch)
                    buffer.copyFrom (ch, 0, input, ch, pos, n);

                k.plugin().processBlock (buffer, midi);
                midi.clear();
                pos += n;
                ++blocks;
            }

            return blocks;
        };

        run (0, warmUp);

        AllocationCounter::Scope scope;
        const auto blocks = run (warmUp, input.getNumSamples());
        scope.stop();

        const auto a = attribute (scope);
        EXPECT_EQ (a.otherAllocations, 0) << a.others;
        EXPECT_EQ (a.otherFrees, 0) << a.others;
        EXPECT_LE (a.clientAllocations, blocks) << "JUCE's client: at most one per block and input bus";
        EXPECT_LE (a.clientFrees, blocks);
    }
}
} // namespace hosttest
