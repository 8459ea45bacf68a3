/*
 * Wraps one plug-in instance, made through JUCE's VST3 hosting by a loader that the whole process
 * shares, and drives its layout, parameters, audio and state as a host does. The loader is built
 * on first use and lives in a function-local static until releaseSharedLoader drops it. process
 * slices the input into blocks whose sizes cycle through a list, runs each through processBlock in
 * one reused buffer, and gathers the main output and, if asked, the extra outputs. The state
 * helpers wrap a plug-in chunk in JUCE's host XML, and unwrap it again, cutting off the trailer
 * that JUCE's client appends.
 */
#include "tests/host/HostedKestra.h"

#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace hosttest
{
namespace
{
// Each extra output is a stereo pair: in process the nonS part comes from channels mainChannels
// and mainChannels+1, the s part from the two after those, so with stereo main buses these are
// channels 2-3 and 4-5.
constexpr int extraOutputChannels = 2;
// The main bus plus two extra ones; setLayout switches the extras on only when the plug-in
// declares at least this many output buses.
constexpr int busesWithExtraOutputs = 3;
const char* const jucePrivateDataTag = "JUCEPrivateData";

// JUCE's VST3 host cuts a parameter's text to the length asked for, 0 included.
constexpr int wholeText = 1024;

// Held in a function-local static so that the loader is made only on the first call to loader()
// and lives until releaseSharedLoader resets it.
std::unique_ptr<kestrahost::PluginLoader>& sharedLoader()
{
    static std::unique_ptr<kestrahost::PluginLoader> loader;
    return loader;
}

// Any count other than 1 maps to stereo: 2 and 6 both give stereo.
juce::AudioChannelSet channelSetFor (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}
} // namespace

bool hostGetsExtraOutputs()
{
    const auto name = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    return name.containsIgnoreCase ("reaper") || name.startsWith ("Bitwig");
}

kestrahost::PluginLoader& HostedKestra::loader()
{
    auto& loader = sharedLoader();

    if (loader == nullptr)
        loader = std::make_unique<kestrahost::PluginLoader> (kestrahost::PluginLoader::findBundle ({}));

    return *loader;
}

void HostedKestra::releaseSharedLoader()
{
    sharedLoader().reset();
}

// On failure instance stays null, so isLoaded reports false and the test has already been failed;
// callers must check isLoaded before using other members.
HostedKestra::HostedKestra (double sampleRate, int blockSize)
{
    auto& l = loader();

    if (! l.isLoaded())
    {
        ADD_FAILURE() << "cannot load the plug-in: " << l.getError();
        return;
    }

    juce::String error;
    instance = l.createInstance (sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "cannot create an instance: " << error;
}

HostedKestra::~HostedKestra()
{
    if (instance != nullptr)
        instance->releaseResources();
}

// Needs a loaded instance; bus 0 is set on both the input and output side.
bool HostedKestra::setLayout (int channels, bool extraOn)
{
    auto layout = instance->getBusesLayout();
    layout.inputBuses.getReference (0) = channelSetFor (channels);
    layout.outputBuses.getReference (0) = channelSetFor (channels);
    // Stays false when fewer than three output buses exist, so process never copies parts from
    // channels that are not there.
    extraOutputsOn = extraOn && layout.outputBuses.size() >= busesWithExtraOutputs;

    // All buses after the main one are switched on in stereo together, or all disabled.
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.outputBuses.getReference (bus) = extraOutputsOn ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

    mainChannels = channels;
    return instance->setBusesLayout (layout);
}

void HostedKestra::prepare (double sampleRate, int blockSize)
{
    instance->prepareToPlay (sampleRate, blockSize);
}

juce::AudioProcessorParameter* HostedKestra::parameter (const juce::String& name)
{
    // The first parameter whose trimmed name matches wins; wholeText keeps the host from cutting
    // the name short.
    for (auto* p : instance->getParameters())
        if (p->getName (wholeText).trim() == name.trim())
            return p;

    ADD_FAILURE() << "no parameter named \"" << name << "\"";
    return nullptr;
}

void HostedKestra::setNormalised (const juce::String& name, float normalised)
{
    if (auto* p = parameter (name))
        p->setValue (normalised);
}

void HostedKestra::setPlain (const juce::String& name, double plain)
{
    // The plain value is written with 9 decimals, parsed by the plug-in's own text conversion, and
    // clamped to 0..1 before it is set.
    if (auto* p = parameter (name))
        p->setValue (juce::jlimit (0.0f, 1.0f, p->getValueForText (juce::String (plain, 9))));
}

double HostedKestra::plainValue (const juce::String& name)
{
    auto* p = parameter (name);

    if (p == nullptr)
        return std::numeric_limits<double>::quiet_NaN();

    // The plug-in's text for its current normalised value is what gets parsed below.
    const auto text = p->getText (p->getValue(), wholeText).trim();

    if (text.contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))) // the bottom of a level: minus infinity
        return -std::numeric_limits<double>::infinity();

    if (text == "on" || text == "off")
        return text == "on" ? 1.0 : 0.0;

    return text.getDoubleValue();
}

void HostedKestra::processBlock (juce::AudioBuffer<float>& block)
{
    instance->processBlock (block, midi);
    // Cleared after every block so that no MIDI event is handed to the plug-in twice.
    midi.clear();
}

juce::AudioBuffer<float> HostedKestra::process (const juce::AudioBuffer<float>& input,
    const std::vector<int>& blockSizes,
    juce::AudioBuffer<float>* nonS,
    juce::AudioBuffer<float>* s)
{
    const auto length = input.getNumSamples();
    const auto channels = input.getNumChannels();
    // An empty list means fixed 512-sample blocks.
    const auto largest = blockSizes.empty() ? 512 : *std::max_element (blockSizes.begin(), blockSizes.end());
    const auto bufferChannels = std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    // Wide enough for every channel the host passes and for the input, and sized once for the
    // largest block so that no block allocates.
    juce::AudioBuffer<float> buffer (std::max (bufferChannels, channels), largest);
    juce::AudioBuffer<float> output (channels, length);

    const bool wantParts = extraOutputsOn && nonS != nullptr && s != nullptr;
    if (wantParts)
    {
        nonS->setSize (extraOutputChannels, length);
        s->setSize (extraOutputChannels, length);
    }

    size_t nextSize = 0;

    for (int pos = 0; pos < length;)
    {
        // Sizes cycle: with {100, 300} and 500 samples, blocks are 100, 300, then 100; the last is
        // cut to what is left by the next line.
        const auto wanted = blockSizes.empty() ? 512 : blockSizes[nextSize++ % blockSizes.size()];
        const auto n = std::min (wanted, length - pos);
        // Aliases the shared buffer with the host's channel count and this block's length; the
        // clear zeroes what the previous block or the plug-in left in extra channels.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), bufferChannels, n);
        block.clear();

        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);

        processBlock (block);

        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);

        if (wantParts)
            for (int ch = 0; ch < extraOutputChannels; ++ch)
            {
                nonS->copyFrom (ch, pos, block, mainChannels + ch, 0, n);
                s->copyFrom (ch, pos, block, mainChannels + extraOutputChannels + ch, 0, n);
            }

        pos += n;
    }

    return output;
}

int HostedKestra::waitForLatency (int expected, int timeoutMs)
{
    // Returns the latency at the end whether or not it matched within the time-out; the caller
    // compares.
    kestra_test::runMessagesUntil ([this, expected]
        { return latency() == expected; },
        timeoutMs);
    return latency();
}

void HostedKestra::runMessages (int milliseconds)
{
    kestra_test::runMessagesFor (milliseconds);
}

void HostedKestra::waitForParameterHandOver()
{
    // The host's timer runs at 60 Hz. JUCE calls due timers in the order in
    // which they fall due, so a timer of a longer period started now first
    // ticks after the host's has ticked at least once.
    constexpr int longerThanTheHostsMs = 20;

    struct Tick final : juce::Timer
    {
        void timerCallback() override { ticked = true; }
        bool ticked = false;
    } tick;

    // Stopped below before the local timer object goes out of scope.
    tick.startTimer (longerThanTheHostsMs);
    EXPECT_TRUE (kestra_test::runMessagesUntil ([&tick]
        { return tick.ticked; }))
        << "the host's timer never ran";
    tick.stopTimer();
}

Steinberg::Vst::IComponent* HostedKestra::component()
{
    struct Access final : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;

        // Set only when the instance is a VST3 client; otherwise component() returns null.
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    };

    Access access;
    instance->getExtensions (access);
    return access.component;
}

juce::MemoryBlock HostedKestra::getState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedKestra::setPluginChunk (const juce::MemoryBlock& chunk)
{
    juce::XmlElement state ("VST3PluginState");
    // The chunk becomes the base64 text of an IComponent element, the only child written.
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    instance->setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
}

juce::MemoryBlock HostedKestra::pluginChunkOf (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

    // Anything that is not such XML, or lacks the IComponent element or valid base64, yields an
    // empty block.
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()))
        return {};

    return pluginChunkOfComponentState (component);
}

juce::MemoryBlock HostedKestra::pluginChunkOfComponentState (const juce::MemoryBlock& component)
{
    // JUCE's plug-in client appends its own data: an int64, the private
    // data, its size as an int64, then the tag. What comes before is the
    // plug-in's chunk.
    const auto tagLength = std::strlen (jucePrivateDataTag);
    const auto size = component.getSize();

    // A component state too short for the trailer, or not ending in the tag, is returned unchanged
    // as the plug-in's chunk.
    if (size < tagLength + 2 * sizeof (juce::int64)
        || std::memcmp (static_cast<const char*> (component.getData()) + size - tagLength, jucePrivateDataTag, tagLength) != 0)
        return component;

    juce::int64 privateSize = 0;
    // The private size is the int64 just before the tag, read in native byte order.
    std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + size - tagLength - sizeof (juce::int64), sizeof (privateSize));
    // With the 15-character tag and 10 bytes of private data the trailer is 15 + 16 + 10 = 41
    // bytes, so a 141-byte state leaves a 100-byte chunk.
    const auto trailer = tagLength + 2 * sizeof (juce::int64) + static_cast<size_t> (privateSize);

    // A negative size, or a trailer longer than the whole state, means the tag was not JUCE's
    // trailer: the state is returned whole.
    if (privateSize < 0 || trailer > size)
        return component;

    return juce::MemoryBlock (component.getData(), size - trailer);
}
} // namespace hosttest
