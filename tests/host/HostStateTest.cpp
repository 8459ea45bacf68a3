// The state as the host stores and restores it: a round trip, and chunks and
// presets that are corrupt, truncated or full of values no range holds.

#include "tests/host/HostReadsBack.h"
#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/StateOutcome.h"
#include "tools/hosting/VoiceDemo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hosttest
{
namespace
{
constexpr double rate = 44100.0;
constexpr int block = 512;
constexpr int settleMs = 150; // a few of the plug-in's timer ticks
constexpr int stateTimeoutMs = 5000; // for a plug-in timer that a busy machine delays
constexpr float maxLevelGain = 3.9811f; // +12 dB
constexpr int largestLatency = 12463; // 44.1 kHz, S-Range on, crossfade 100 ms, window 20 ms

/** A plain value to set, and the value to read back afterwards. */
struct PlainValue
{
    const char* name;
    double value;
};

/** The plug-in's own chunk with some "params" attributes replaced. */
juce::MemoryBlock withParams (const juce::MemoryBlock& chunk, const std::vector<std::pair<const char*, juce::String>>& attributes)
{
    auto xml = juce::parseXML (chunk.toString());

    if (xml == nullptr || xml->getChildByName ("params") == nullptr)
    {
        ADD_FAILURE() << "the plug-in's chunk is not the XML state it should be";
        return chunk;
    }

    for (const auto& [name, value] : attributes)
        xml->getChildByName ("params")->setAttribute (name, value);

    return juce::MemoryBlock (xml->toString().toRawUTF8(), xml->toString().getNumBytesAsUTF8());
}

/** The plug-in's own chunk with a root attribute replaced and a level changed
    (which a refused state must not bring in). */
juce::MemoryBlock withRoot (const juce::MemoryBlock& chunk, const char* attribute, const juce::String& value)
{
    auto xml = juce::parseXML (chunk.toString());

    if (xml == nullptr || xml->getChildByName ("params") == nullptr)
        return chunk;

    xml->setAttribute (attribute, value);
    xml->getChildByName ("params")->setAttribute ("level_s", "-30");
    return juce::MemoryBlock (xml->toString().toRawUTF8(), xml->toString().getNumBytesAsUTF8());
}

// A value beyond every range, of every parameter that has a range.
const std::vector<std::pair<const char*, juce::String>> outOfRange {
    { "window_ms", "-5" },
    { "xfade_duration", "1e6" },
    { "level_s", "200" },
    { "level_nons", "-1e9" },
    { "smax", "1e30" },
    { "smin", "-1e30" },
    { "level_threshold", "nan" },
    { "brightness_threshold", "1e9" },
    { "pitch_threshold", "-5" },
    { "srangeenabled", "7" },
    { "solo_s", "-3" },
    { "solo_nons", "2" },
};

juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
{
    juce::MemoryBlock m (size);
    juce::Random random (seed);
    random.fillBitsRandomly (m.getData(), m.getSize());
    return m;
}

juce::MemoryBlock truncated (const juce::MemoryBlock& chunk, double fraction)
{
    return juce::MemoryBlock (chunk.getData(), static_cast<size_t> (static_cast<double> (chunk.getSize()) * fraction));
}

/** A VST3 preset file (the format that hosts exchange) holding the chunk as
    its component state, for the plug-in class of the valid preset. */
juce::MemoryBlock makeVstPreset (const juce::MemoryBlock& validPreset, const juce::MemoryBlock& chunk)
{
    constexpr size_t headerSize = 48; // "VST3", version, 32-character class id, list offset
    constexpr size_t classIdOffset = 8;
    constexpr size_t classIdSize = 32;

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (static_cast<const char*> (validPreset.getData()) + classIdOffset, classIdSize);
    out.writeInt64 (static_cast<juce::int64> (headerSize + chunk.getSize()));
    out.write (chunk.getData(), chunk.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (static_cast<juce::int64> (headerSize));
    out.writeInt64 (static_cast<juce::int64> (chunk.getSize()));
    return out.getMemoryBlock();
}

/** The host's VST3 preset interface of the instance. */
struct PresetAccess : juce::ExtensionsVisitor
{
    juce::MemoryBlock preset;
    const juce::MemoryBlock* toLoad = nullptr;
    bool loaded = false;

    void visitVST3Client (const VST3Client& client) override
    {
        if (toLoad != nullptr)
            loaded = client.setPreset (*toLoad);
        else
            preset = client.getPreset();
    }
};

/** The plug-in, after whatever happened to its state, is usable: its values
    are valid, it processes cleanly and boundedly, and a good state brings
    back its transparent defaults. */
void expectUsable (HostedKestra& k, const juce::MemoryBlock& defaultChunk)
{
    for (auto* p : k.plugin().getParameters())
    {
        const auto v = p->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (100) << ": " << v;
    }

    auto demo = kestrahost::VoiceDemo::render (rate, 2);
    demo.setSize (2, static_cast<int> (1.5 * rate), true); // two bursts are enough here
    const auto out = k.process (demo, { block });
    const auto check = inspect (out);
    EXPECT_EQ (check.nonFinite, 0);
    EXPECT_EQ (check.subnormal, 0);
    EXPECT_LE (check.peak, maxLevelGain * demo.getMagnitude (0, demo.getNumSamples()) * 1.01f);
    EXPECT_GE (k.latency(), 0);
    EXPECT_LE (k.latency(), largestLatency);

    k.setPluginChunk (defaultChunk);
    HostedKestra::runMessages (settleMs);
    const auto noise = makeNoise (2, 2 * largestLatency, 0.3f);
    auto first = noise;
    first.setSize (2, block, true);
    k.processBlock (first); // hands the restored values to the audio side
    ASSERT_EQ (k.waitForLatency (1328), 1328);

    const auto again = k.process (noise, { block });
    const auto tail = largestLatency; // the change of delay has passed by then
    juce::AudioBuffer<float> tailOut (2, noise.getNumSamples() - tail);
    juce::AudioBuffer<float> tailIn (2, noise.getNumSamples() - tail);
    for (int ch = 0; ch < 2; ++ch)
    {
        tailOut.copyFrom (ch, 0, again, ch, tail, tailOut.getNumSamples());
        tailIn.copyFrom (ch, 0, noise, ch, tail - 1328, tailIn.getNumSamples());
    }
    EXPECT_LT (maxDifference (tailOut, tailIn), 1.0e-4f);
}

/** The chunk followed by a trailer of the form JUCE's VST3 client writes
    after the plug-in's own chunk (a zero int64, its private data, the
    private data's length as an int64, then "JUCEPrivateData"), with
    privateBytes bytes of private data and claimedLength in the length. */
juce::MemoryBlock withJuceTrailer (const juce::MemoryBlock& chunk, size_t privateBytes, juce::uint64 claimedLength)
{
    juce::MemoryOutputStream out;
    out.write (chunk.getData(), chunk.getSize());
    out.writeInt64 (0);
    out.writeRepeatedByte ('p', privateBytes);
    out.writeInt64 (static_cast<juce::int64> (claimedLength));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

/** The default chunk of a new instance. */
juce::MemoryBlock defaultPluginChunk()
{
    HostedKestra k (rate, block);
    return HostedKestra::pluginChunkOf (k.getState());
}
} // namespace

TEST (HostState, RoundTripRestoresEveryParameterAndTheSound)
{
    const PlainValue settings[] = {
        { "S-Range enabled", 1.0 },
        { "level non-S", -3.0 },
        { "level S", -6.0 },
        { "window", 15.0 },
        { "crossfade", 20.0 },
        { "bright | dark detect", 40.0 },
        { "quiet | loud detect", -70.0 },
        { "tone | noise detect", 50.0 },
        { "S-Max", -12.0 },
        { "S-Min", -50.0 },
    };

    HostedKestra original (rate, block);
    ASSERT_TRUE (original.isLoaded());
    ASSERT_TRUE (original.setLayout (2));

    for (const auto& s : settings)
        original.setPlain (s.name, s.value);

    // The values reach the plug-in with a block, and its state with its timer.
    original.prepare (rate, block);
    juce::AudioBuffer<float> first (2, block);
    first.clear();
    original.processBlock (first);

    // The plug-in writes host changes into its state on its timer.
    juce::MemoryBlock state;
    for (int waited = 0; waited < stateTimeoutMs; waited += settleMs)
    {
        HostedKestra::runMessages (settleMs);
        state = original.getState();
        const auto xml = juce::parseXML (HostedKestra::pluginChunkOf (state).toString());

        if (xml != nullptr && xml->getChildByName ("params") != nullptr
            && xml->getChildByName ("params")->getDoubleAttribute ("smin") == -50.0)
            break;
    }

    ASSERT_GT (state.getSize(), 0u);

    HostedKestra restored (rate, block);
    ASSERT_TRUE (restored.isLoaded());
    ASSERT_TRUE (restored.setLayout (2));
    restored.plugin().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    HostedKestra::runMessages (settleMs);

    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.name);
        EXPECT_NEAR (restored.plainValue (s.name), s.value, 0.01 * std::abs (s.value) + 1.0e-3);
        EXPECT_EQ (restored.parameter (s.name)->getValue(), original.parameter (s.name)->getValue());
    }

    // The same state gives the same sound, sample for sample.
    original.plugin().releaseResources();
    original.prepare (rate, block);
    restored.prepare (rate, block);

    const auto demo = kestrahost::VoiceDemo::render (rate, 2);
    const auto a = original.process (demo, { block });
    const auto b = restored.process (demo, { block });
    EXPECT_EQ (maxDifference (a, b), 0.0f);
    EXPECT_EQ (restored.waitForLatency (original.latency()), original.latency());
    EXPECT_GT (a.getRMSLevel (0, 0, a.getNumSamples()), 0.0f);
}

TEST (HostState, CorruptOrExtremeChunksAndPresetsLeaveItUsable)
{
    const auto good = defaultPluginChunk();
    ASSERT_TRUE (good.toString().startsWith ("<?xml")) << "the plug-in stores its state as XML";

    const auto nan = juce::String ("nan");
    juce::String deepNesting;
    for (int i = 0; i < 400; ++i)
        deepNesting << "<n" << i << ">";

    juce::MemoryBlock xmlThenNoise ("<?xml ", 6);
    xmlThenNoise.append (randomBytes (4096, 4).getData(), 4096);

    const auto nestedText = good.toString().replace ("</plugindata>", deepNesting + "</plugindata>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    const Case cases[] = {
        { "no bytes", {} },
        { "one random byte", randomBytes (1, 1) },
        { "17 random bytes", randomBytes (17, 2) },
        { "64 kB of random bytes", randomBytes (65536, 3) },
        { "an XML header and then random bytes", xmlThenNoise },
        { "truncated to 10 %", truncated (good, 0.1) },
        { "truncated to 60 %", truncated (good, 0.6) },
        { "truncated by one byte", juce::MemoryBlock (good.getData(), good.getSize() - 1) },
        { "another product's magic", withRoot (good, "magic", "Other") },
        { "a newer version", withRoot (good, "version", "9.9.9") },
        { "values outside every range", withParams (good, outOfRange) },
        { "not-a-number everywhere", withParams (good, { { "window_ms", nan }, { "xfade_duration", nan }, { "level_s", nan }, { "level_nons", nan }, { "smax", nan }, { "smin", nan }, { "level_threshold", nan }, { "brightness_threshold", nan }, { "pitch_threshold", nan }, { "srangeenabled", nan }, { "solo_s", nan }, { "solo_nons", nan }, { "bypass", nan } }) },
        { "infinities", withParams (good, { { "window_ms", "inf" }, { "xfade_duration", "-inf" }, { "level_s", "inf" }, { "smin", "-inf" } }) },
        { "words where numbers belong", withParams (good, { { "window_ms", "banana" }, { "level_s", "loud" }, { "srangeenabled", "maybe" } }) },
        { "a megabyte of digits in a value", withParams (good, { { "level_s", juce::String::repeatedString ("9", 1 << 20) } }) },
        { "deeply nested elements", juce::MemoryBlock (nestedText.toRawUTF8(), nestedText.getNumBytesAsUTF8()) },
    };

    PresetAccess readPreset;
    {
        HostedKestra k (rate, block);
        k.plugin().getExtensions (readPreset);
    }
    ASSERT_GT (readPreset.preset.getSize(), 48u) << "the host reads a VST3 preset";

    for (const auto& c : cases)
        for (const bool asPreset : { false, true })
        {
            SCOPED_TRACE (testing::Message() << c.what << (asPreset ? ", as a VST3 preset" : ", as the host's stored state"));
            const auto& bytes = c.bytes;
            HostedKestra k (rate, block);
            ASSERT_TRUE (k.isLoaded());
            ASSERT_TRUE (k.setLayout (2));
            k.prepare (rate, block);

            if (asPreset)
            {
                const auto preset = makeVstPreset (readPreset.preset, bytes);
                PresetAccess load;
                load.toLoad = &preset;
                k.plugin().getExtensions (load);
            }
            else
            {
                k.setPluginChunk (bytes);
            }

            HostedKestra::runMessages (settleMs);
            expectStateReadsBack (k);
            expectUsable (k, good);
        }
}

TEST (HostState, ValuesOutsideTheRangesAreClampedAndNotANumberGivesTheDefault)
{
    const auto good = defaultPluginChunk();
    const auto chunk = withParams (good, outOfRange);

    HostedKestra k (rate, block);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (rate, block);
    k.setPluginChunk (chunk);
    HostedKestra::runMessages (settleMs);

    const PlainValue expected[] = {
        { "window", 2.0 },
        { "crossfade", 100.0 },
        { "level S", 12.0 },
        { "level non-S", -std::numeric_limits<double>::infinity() }, // the bottom, -60 dB
        { "S-Max", 6.0 },
        { "S-Min", -80.0 },
        { "quiet | loud detect", -86.0 },
        { "bright | dark detect", 100.0 },
        { "tone | noise detect", 0.0 },
        { "S-Range enabled", 1.0 }, // 7 is 1 at most
        { "solo S", 0.0 }, // -3 is 0 at least
        { "solo non-S", 1.0 }, // 2 is 1 at most
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        if (std::isinf (e.value))
            EXPECT_EQ (k.plainValue (e.name), e.value);
        else
            EXPECT_NEAR (k.plainValue (e.name), e.value, 0.01);
    }

    // The latency follows the clamped times: 512 + 2205 + 44 + 88 (2 ms) + 4410 + 4410.
    juce::AudioBuffer<float> first (2, block);
    first.clear();
    k.processBlock (first);
    EXPECT_EQ (k.waitForLatency (11669), 11669);
}

// JUCE's VST3 client looks for its own trailer at the end of the state the
// host gives back. A trailer whose length does not fit inside the state
// (corrupt, or made to carry the size past the end of the host's buffer) is
// no trailer: the state is then read, or refused, as a whole, from its own
// bytes only (the sanitizer builds see any byte read beyond them).
TEST (HostState, AJuceTrailerWhoseLengthDoesNotFitIsNoTrailer)
{
    constexpr double levelBefore = -6.0;
    constexpr double levelStored = -30.0;
    const auto good = defaultPluginChunk();
    const auto before = withParams (good, { { "level_s", juce::String (levelBefore) } });
    const auto chunk = withParams (good, { { "level_s", juce::String (levelStored) } });

    // The largest length that fits: every byte of the chunk is then private data.
    const auto fits = static_cast<juce::uint64> (chunk.getSize());
    // Lengths that the unmended client turned into a size 1000 bytes past
    // the end of the state (the difference cut to an int).
    constexpr auto above32 = (juce::uint64 { 1 } << 33) - 1031;
    constexpr auto above62 = (juce::uint64 { 1 } << 62) + above32;

    struct Case
    {
        const char* what;
        size_t privateBytes;
        juce::uint64 length;
        StateOutcome outcome;
    };

    const Case cases[] = {
        { "the client's own empty trailer", 0, 0, StateOutcome::read },
        { "100 bytes of private data", 100, 100, StateOutcome::read },
        { "a length that takes the whole chunk", 0, fits, StateOutcome::unchanged },
        { "a length just past the state", 0, fits + 1, StateOutcome::readOrRefused },
        { "a length far past the state", 0, fits + 1000000, StateOutcome::readOrRefused },
        { "a length above 2^32", 0, above32, StateOutcome::readOrRefused },
        { "a length above 2^62", 0, above62, StateOutcome::readOrRefused },
        { "a length above 2^63 (minus 1000 as a signed number)", 0, ~juce::uint64 { 0 } - 999, StateOutcome::readOrRefused },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostedKestra k (rate, block);
        ASSERT_TRUE (k.isLoaded());
        k.setPluginChunk (before);
        HostedKestra::runMessages (settleMs);
        ASSERT_NEAR (k.plainValue ("level S"), levelBefore, 0.01);

        k.setPluginChunk (withJuceTrailer (chunk, c.privateBytes, c.length));
        HostedKestra::runMessages (settleMs);
        expectOutcome (c.outcome, k.plainValue ("level S"), levelStored, levelBefore);
    }
}
} // namespace hosttest
