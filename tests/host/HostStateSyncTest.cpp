// What a host that runs no message loop sees of the state: a save right after
// its changes holds them, a restore replaces whatever it had queued, and the
// host's view, the sound and the next save agree. Nothing here runs the
// host's messages except where ticks of the plug-in's timer are waited for.

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

namespace hosttest
{
namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr float sameValue = 1.0e-6f; // normalised
constexpr int ticksMs = 200; // several ticks of the plug-in's timer

/** A value for every parameter but bypass, each away from its default. */
struct Setting
{
    const char* name;
    double plain;
};

const Setting settings[] = {
    { "S-Range enabled", 1.0 },
    { "level non-S", -3.0 },
    { "level S", -6.0 },
    { "solo non-S", 1.0 },
    { "solo S", 0.0 },
    { "window", 15.0 },
    { "crossfade", 20.0 },
    { "bright | dark detect", 40.0 },
    { "quiet | loud detect", -70.0 },
    { "tone | noise detect", 50.0 },
    { "S-Max", -12.0 },
    { "S-Min", -50.0 },
};

/** The normalised values the host set, by parameter. */
std::map<juce::String, float> setEverything (HostedKestra& k)
{
    std::map<juce::String, float> set;
    for (const auto& s : settings)
    {
        k.setPlain (s.name, s.plain);
        set[s.name] = k.parameter (s.name)->getValue();
    }
    return set;
}

std::map<juce::String, float> hostView (HostedKestra& k)
{
    std::map<juce::String, float> view;
    for (auto* p : k.plugin().getParameters())
        view[p->getName (1024).trim()] = p->getValue();
    return view;
}

/** The "params" attributes of the plug-in's chunk in a host state. */
std::unique_ptr<juce::XmlElement> savedParams (const juce::MemoryBlock& hostState)
{
    auto xml = juce::parseXML (HostedKestra::pluginChunkOf (hostState).toString());
    if (xml == nullptr || xml->getChildByName ("params") == nullptr)
        return {};
    return std::make_unique<juce::XmlElement> (*xml->getChildByName ("params"));
}

void expectViewNear (HostedKestra& k, const std::map<juce::String, float>& expected)
{
    const auto view = hostView (k);
    for (const auto& [name, value] : expected)
    {
        ASSERT_TRUE (view.count (name) == 1) << name;
        EXPECT_NEAR (view.at (name), value, sameValue) << name;
    }
}

void expectSameParams (const juce::XmlElement& a, const juce::XmlElement& b)
{
    for (int i = 0; i < a.getNumAttributes(); ++i)
    {
        const auto name = a.getAttributeName (i);
        if (name == "progname" || name == "waveformzoom")
            continue;
        EXPECT_NEAR (a.getDoubleAttribute (name), b.getDoubleAttribute (name), 1.0e-9) << name;
    }
}

/** A known signal through a fresh instance that got the values the host's
    way (through the process call) is the reference sound. */
juce::AudioBuffer<float> referenceSound (const std::map<juce::String, float>& values, const juce::AudioBuffer<float>& input)
{
    HostedKestra ref (rate, block);
    EXPECT_TRUE (ref.setLayout (2));
    for (const auto& [name, value] : values)
        ref.setNormalised (name, value);
    ref.prepare (rate, block);
    juce::AudioBuffer<float> first (2, block);
    first.clear();
    ref.processBlock (first);
    ref.plugin().releaseResources();
    ref.prepare (rate, block);
    return ref.process (input, { block });
}

juce::AudioBuffer<float> soundOf (HostedKestra& k, const juce::AudioBuffer<float>& input)
{
    k.plugin().releaseResources();
    k.prepare (rate, block);
    return k.process (input, { block });
}
} // namespace

TEST (HostStateSync, ASaveRightAfterTheHostsChangesHoldsThem)
{
    HostedKestra k (rate, block);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (rate, block);

    const auto defaultsState = k.getState();
    const auto defaults = hostView (k);

    const auto set = setEverything (k);
    const auto saved = k.getState(); // no block, no tick: the host saves at once

    const auto params = savedParams (saved);
    ASSERT_NE (params, nullptr);
    EXPECT_NEAR (params->getDoubleAttribute ("smin"), -50.0, 1.0e-4);
    EXPECT_NEAR (params->getDoubleAttribute ("level_s"), -6.0, 1.0e-4);
    EXPECT_EQ (params->getDoubleAttribute ("srangeenabled"), 1.0);

    // The defaults' state, then the saved one.
    k.plugin().setStateInformation (defaultsState.getData(), static_cast<int> (defaultsState.getSize()));
    expectViewNear (k, defaults);
    k.plugin().setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    expectViewNear (k, set);

    // The next save agrees, and so does the sound.
    const auto again = savedParams (k.getState());
    ASSERT_NE (again, nullptr);
    expectSameParams (*params, *again);

    const auto input = makeNoise (2, static_cast<int> (rate), 0.3f);
    const auto expected = referenceSound (set, input);
    EXPECT_EQ (maxDifference (soundOf (k, input), expected), 0.0f);
}

TEST (HostStateSync, BypassSentInTheProcessCallIsSavedAndRestored)
{
    HostedKestra k (rate, block);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (rate, block);
    const auto defaultsState = k.getState();

    // The host sends the change with the next block, in the process call's
    // input parameter queue, and saves straight after it.
    k.setNormalised ("bypass", 1.0f);
    juce::AudioBuffer<float> first (2, block);
    first.clear();
    k.processBlock (first);
    const auto saved = k.getState();

    const auto params = savedParams (saved);
    ASSERT_NE (params, nullptr);
    EXPECT_EQ (params->getDoubleAttribute ("bypass"), 1.0);

    k.plugin().setStateInformation (defaultsState.getData(), static_cast<int> (defaultsState.getSize()));
    EXPECT_EQ (k.parameter ("bypass")->getValue(), 0.0f);
    k.plugin().setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (k.parameter ("bypass")->getValue(), 1.0f) << "the controller is in step with the restored component";

    const auto again = savedParams (k.getState());
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getDoubleAttribute ("bypass"), 1.0);

    // Bypassed from the first block of a new prepare: the input, delayed by the latency.
    const auto latency = k.latency();
    const auto input = makeNoise (2, 4 * block + latency, 0.3f);
    const auto match = compareDelayed (soundOf (k, input), input, latency);
    EXPECT_LT (match.difference, 1.0e-6f);
    EXPECT_EQ (match.beforeDelay, 0.0f);
}

TEST (HostStateSync, ARestoreReplacesWhatTheHostHadQueued)
{
    HostedKestra k (rate, block);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (rate, block);
    const auto defaultsState = k.getState();
    const auto defaults = hostView (k);

    // The changes reach the plug-in with a block and stay queued there until
    // its timer's next tick; the restore comes first. Every loaded value
    // equals what the plug-in's state already held.
    setEverything (k);
    k.setNormalised ("bypass", 1.0f);
    juce::AudioBuffer<float> first (2, block);
    first.clear();
    k.processBlock (first);
    k.plugin().setStateInformation (defaultsState.getData(), static_cast<int> (defaultsState.getSize()));

    HostedKestra::runMessages (ticksMs);
    expectViewNear (k, defaults);

    const auto params = savedParams (k.getState());
    const auto expected = savedParams (defaultsState);
    ASSERT_NE (params, nullptr);
    ASSERT_NE (expected, nullptr);
    expectSameParams (*expected, *params);

    const auto input = makeNoise (2, static_cast<int> (rate), 0.3f);
    EXPECT_EQ (maxDifference (soundOf (k, input), referenceSound (defaults, input)), 0.0f);
}

TEST (HostStateSync, StateCallsWhileTheTimerRunsAndAudioPlays)
{
    HostedKestra k (rate, block);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (rate, block);

    setEverything (k);
    const auto a = k.getState();
    k.plugin().setStateInformation (a.getData(), static_cast<int> (a.getSize()));

    // The plug-in's timer runs on a thread of JUCE's own (no editor has
    // attached it to the host's loop); the audio thread plays; this thread,
    // the host's, saves and restores.
    std::atomic<bool> stop { false };
    std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, block);
            const auto noise = makeNoise (2, block, 0.3f);
            while (! stop.load())
            {
                buffer.makeCopyOf (noise);
                k.processBlock (buffer);
            }
        });

    // A count of rounds, not a time: on a starved machine they only take
    // longer. The time limit only keeps a hang from running forever.
    constexpr int roundsToRun = 11;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    int rounds = 0;
    while (rounds < roundsToRun && std::chrono::steady_clock::now() < giveUp)
    {
        const auto s = k.getState();
        k.plugin().setStateInformation (s.getData(), static_cast<int> (s.getSize()));
        ++rounds;
    }

    stop = true;
    audio.join();

    EXPECT_GT (rounds, 10);
    const auto params = savedParams (k.getState());
    const auto expected = savedParams (a);
    ASSERT_NE (params, nullptr);
    ASSERT_NE (expected, nullptr);
    expectSameParams (*expected, *params);
}
} // namespace hosttest
