/*
 * Renders a whole input signal through new plug-in instances, offline, and returns the main output
 * plus the two part signals. render checks the input, then calls renderPass once, asking for the
 * extra output buses. When the instance has at least three output buses, the parts are read from
 * buses 1 and 2. Otherwise render runs two more passes with one solo parameter forced on each
 * time, and takes each pass's main output as a part. All passes must report the same latency. With
 * alignToInput set, every output is finally cut back to the input's span.
 */
#include "tools/hosting/OfflineRenderer.h"

#include "tools/hosting/ParameterAssignment.h"

#include <algorithm>

namespace kestrahost
{
namespace
{
// Bus indexes in the layout: main first, then the non-S and S extra outputs.
constexpr int mainBus = 0;
constexpr int nonSBus = 1;
constexpr int sBus = 2;
// An instance needs at least this many output buses for the extra outputs to be used.
constexpr int busesWithExtraOutputs = 3;
// Each extra output is stereo, so the S output starts two channels after the non-S one.
constexpr int extraOutputChannels = 2;
constexpr int latencyNoticeMs = 50; // long enough for the plug-in's and the host's message threads

const juce::String soloNonSName { "solo non-S" };
const juce::String soloSName { "solo S" };

// Any count other than 1 maps to stereo. render only lets 1 or 2 through.
juce::AudioChannelSet channelSetFor (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

// Overwrites an existing entry for the index instead of appending a second one. That way a forced
// solo value replaces any value the user gave for that parameter.
void setParameter (std::vector<std::pair<int, float>>& parameters, int index, float value)
{
    const auto existing = std::find_if (parameters.begin(), parameters.end(), [index] (const auto& p)
        { return p.first == index; });

    if (existing != parameters.end())
        existing->second = value;
    else
        parameters.emplace_back (index, value);
}

/** The samples [start, start + length) of every channel. */
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    // Requires start + length to lie within source. When aligning, start is the latency and length
    // is the input length, so the slice ends exactly at the rendered total.
    juce::AudioBuffer<float> result (source.getNumChannels(), length);

    for (int ch = 0; ch < source.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, source, ch, start, length);

    return result;
}
} // namespace

// The outputs of one pass, plus what render needs to plan the solo passes: the solo indexes and
// the final parameter values.
struct OfflineRenderer::Pass
{
    juce::AudioBuffer<float> main;
    juce::AudioBuffer<float> nonS;
    juce::AudioBuffer<float> s;
    // Read after the second prepare, so it reflects the parameter values that were applied.
    int latency = 0;
    bool hasExtraOutputs = false;
    std::vector<float> finalValues; ///< every parameter's normalised value after the render
    // -1 when the instance has no parameter of that name.
    int soloNonSIndex = -1;
    int soloSIndex = -1;
    juce::StringArray parameterTexts;
    juce::String warning;
};

bool OfflineRenderer::renderPass (const juce::AudioBuffer<float>& input,
    const RenderSettings& settings,
    bool wantExtraOutputs,
    Pass& pass,
    juce::String& error)
{
    const auto channels = input.getNumChannels();
    const auto inputLength = input.getNumSamples();
    const auto blockSize = settings.blockSize;
    const auto rate = settings.sampleRate;

    // A new instance per pass, so every pass starts from new-instance defaults plus
    // settings.parameters.
    auto instance = loader.createInstance (rate, blockSize, error);

    if (instance == nullptr)
        return false;

    auto layout = instance->getBusesLayout();

    // The main bus is index 0 on both sides and must exist before it can be reassigned.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
    {
        error = "the plug-in has no main input and output";
        return false;
    }

    // The main input and output get the input's channel count, so a mono file is rendered mono.
    layout.inputBuses.getReference (mainBus) = channelSetFor (channels);
    layout.outputBuses.getReference (mainBus) = channelSetFor (channels);
    // Extra outputs are used only when they are asked for and the instance declares at least three
    // output buses.
    pass.hasExtraOutputs = wantExtraOutputs && layout.outputBuses.size() >= busesWithExtraOutputs;

    if (pass.hasExtraOutputs)
    {
        layout.outputBuses.getReference (nonSBus) = juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (sBus) = juce::AudioChannelSet::stereo();
    }

    if (! instance->setBusesLayout (layout))
    {
        error = juce::String ("the plug-in refuses a ") + (channels == 1 ? "mono" : "stereo") + " layout";
        return false;
    }

    const auto& params = instance->getParameters();

    // Indexes outside the parameter list are skipped without an error.
    for (const auto& [index, value] : settings.parameters)
        if (juce::isPositiveAndBelow (index, params.size()))
            params[index]->setValue (value);

    // One buffer serves as both input and output. It therefore needs the larger of the two channel
    // totals; a stereo main plus both stereo extras means at least 6 output channels.
    const auto numBufferChannels = std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numBufferChannels, blockSize);
    juce::MidiBuffer midi;

    // The host hands parameter values to a VST3 plug-in with the next block.
    // One block of silence delivers them; a fresh prepare then starts the
    // render from clean delay lines, with the latency that those values give.
    instance->setNonRealtime (true);
    instance->prepareToPlay (rate, blockSize);
    buffer.clear();
    instance->processBlock (buffer, midi);
    instance->releaseResources();
    instance->prepareToPlay (rate, blockSize);

    pass.latency = instance->getLatencySamples();
    // Renders latency extra samples so that the delayed end of the input is captured. For example,
    // 1000 input samples with 64 samples of latency render 1064, and the last 64 are driven by
    // silence.
    const auto total = inputLength + pass.latency;

    pass.main.setSize (channels, total);
    if (pass.hasExtraOutputs)
    {
        pass.nonS.setSize (channels, total);
        pass.s.setSize (channels, total);
    }

    const auto nonSChannel = channels; // the extra outputs follow the main output's channels
    const auto sChannel = channels + extraOutputChannels;

    // With a block size of 512 and a total of 1064, the blocks are 512, 512 and 40 samples long.
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const auto n = std::min (blockSize, total - pos);
        // Wraps the preallocated buffer's memory at n samples. The final short block is then
        // passed at its true length without any new allocation.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numBufferChannels, n);
        // Cleared so that unused channels and the samples after the input's end enter the plug-in
        // as silence.
        block.clear();

        // The last input block is copied only up to the input's end. The rest of that block stays
        // silent.
        if (pos < inputLength)
            for (int ch = 0; ch < channels; ++ch)
                block.copyFrom (ch, 0, input, ch, pos, std::min (n, inputLength - pos));

        instance->processBlock (block, midi);
        midi.clear();

        for (int ch = 0; ch < channels; ++ch)
        {
            // Only the first channels of each extra bus are read. For example, with a mono input
            // only the left channel of each stereo extra output is kept.
            pass.main.copyFrom (ch, pos, block, ch, 0, n);

            if (pass.hasExtraOutputs)
            {
                pass.nonS.copyFrom (ch, pos, block, nonSChannel + ch, 0, n);
                pass.s.copyFrom (ch, pos, block, sChannel + ch, 0, n);
            }
        }
    }

    // A latency change reaches the host as a posted message.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (latencyNoticeMs);

    // A changed latency gives a warning, not an error. The outputs were rendered and sized with
    // the earlier value.
    if (instance->getLatencySamples() != pass.latency)
        pass.warning = "the plug-in changed its latency during the render (from " + juce::String (pass.latency)
                       + " to " + juce::String (instance->getLatencySamples()) + " samples)";

    pass.soloNonSIndex = ParameterAssignment::findParameter (*instance, soloNonSName);
    pass.soloSIndex = ParameterAssignment::findParameter (*instance, soloSName);

    // Stored in host index order, so render can look up a solo's final value by its index.
    for (auto* p : params)
    {
        pass.finalValues.push_back (p->getValue());
        pass.parameterTexts.add (ParameterAssignment::describe (*p));
    }

    instance->releaseResources();
    return true;
}

RenderResult OfflineRenderer::render (const juce::AudioBuffer<float>& input, const RenderSettings& settings)
{
    RenderResult result;

    // Checked here because renderPass assumes one or two channels and at least one sample.
    if (input.getNumChannels() < 1 || input.getNumChannels() > 2 || input.getNumSamples() < 1)
    {
        result.error = "the input must be mono or stereo and hold samples";
        return result;
    }

    // Written as a negated comparison so that a NaN rate is rejected too.
    if (settings.blockSize < 1 || ! (settings.sampleRate > 0.0))
    {
        result.error = "the block size and the sample rate must be positive";
        return result;
    }

    Pass full;

    // The first pass decides whether the extra outputs exist. Its parameter values also seed the
    // solo passes.
    if (! renderPass (input, settings, settings.useExtraOutputs, full, result.error))
        return result;

    result.latencySamples = full.latency;
    result.parameterTexts = full.parameterTexts;
    result.warning = full.warning;
    result.main = std::move (full.main);

    if (full.hasExtraOutputs)
    {
        result.partsFromExtraOutputs = true;
        result.nonS = std::move (full.nonS);
        result.s = std::move (full.s);
    }
    else
    {
        // Indexes from the first pass, whose instance has the same parameter list as the later
        // ones.
        const auto soloNonS = full.soloNonSIndex;
        const auto soloS = full.soloSIndex;

        if (soloNonS < 0 || soloS < 0)
        {
            result.error = "the plug-in has neither extra outputs nor the solo parameters to render its parts with";
            return result;
        }

        auto nonSSettings = settings;
        // Forcing this solo on while pinning the other solo to its value at the end of the full
        // pass leaves every other parameter as the user set it.
        setParameter (nonSSettings.parameters, soloNonS, 1.0f);
        setParameter (nonSSettings.parameters, soloS, full.finalValues[static_cast<size_t> (soloS)]);

        auto sSettings = settings;
        setParameter (sSettings.parameters, soloS, 1.0f);
        setParameter (sSettings.parameters, soloNonS, full.finalValues[static_cast<size_t> (soloNonS)]);

        Pass nonSPass;
        Pass sPass;

        // The S pass runs only if the non-S pass succeeded, and error holds the first failure.
        if (! renderPass (input, nonSSettings, false, nonSPass, result.error)
            || ! renderPass (input, sSettings, false, sPass, result.error))
            return result;

        // Parts rendered at a different latency would not line up with the main output or with the
        // alignment offset.
        if (nonSPass.latency != full.latency || sPass.latency != full.latency)
        {
            result.error = "the plug-in reported another latency with a solo on";
            return result;
        }

        result.nonS = std::move (nonSPass.main);
        result.s = std::move (sPass.main);
    }

    if (settings.alignToInput)
    {
        // With a latency of 64 and 1000 input samples, each output keeps the samples [64, 1064).
        const auto start = result.latencySamples;
        const auto length = input.getNumSamples();
        result.main = slice (result.main, start, length);
        result.nonS = slice (result.nonS, start, length);
        result.s = slice (result.s, start, length);
    }

    return result;
}
} // namespace kestrahost
