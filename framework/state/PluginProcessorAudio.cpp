// The audio block path of PluginProcessor: preparing, dividing large blocks,
// the bypass crossfade and the cleaning of samples around the product's
// processing. Audio thread, except prepareToPlay (host thread, no audio running).

#include "framework/state/PluginProcessor.h"

#include "framework/state/BlockSplitter.h"
#include "framework/state/BypassCrossfade.h"
#include "framework/state/SanitizeSamples.h"
#include "framework/state/StateIds.h"
#include "platform/FloatingPointMode.h"

namespace zelk
{
namespace
{
template <typename SampleType>
void sanitizeChannels (juce::AudioBuffer<SampleType>& buffer) noexcept
{
    const SanitizeLimits<SampleType> limits { static_cast<SampleType> (audioPathSampleLimit) };

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        sanitizeSamples (buffer.getWritePointer (c), buffer.getNumSamples(), limits);
}

[[nodiscard]] bool isOn (const juce::AudioProcessorParameter* parameter)
{
    return parameter != nullptr && parameter->getValue() != 0.0f;
}
} // namespace

void PluginProcessor::AudioPathDeleter::operator() (BypassCrossfade* crossfade) const noexcept
{
    delete crossfade;
}

void PluginProcessor::AudioPathDeleter::operator() (BlockSplitter* splitter) const noexcept
{
    delete splitter;
}

void PluginProcessor::createAudioPath()
{
    bypassCrossfade.reset (new BypassCrossfade());
    blockSplitter.reset (new BlockSplitter());
}

//==============================================================================
void PluginProcessor::reserveLatencySamples (int samples) noexcept
{
    bypassCrossfade->reserveLatency (samples);
}

void PluginProcessor::setAudioLatencySamples (int samples) noexcept
{
    audioLatency.store (std::max (0, samples));
}

int PluginProcessor::getAudioLatencySamples() const noexcept
{
    const auto samples = audioLatency.load();
    return samples >= 0 ? samples : getLatencySamples();
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    constexpr int largestBlock = BlockSplitter::maxBlockSize;

    // Larger host blocks are divided, so everything below sees at most the
    // largest size; a host that names no size (0 or less) gets the largest too.
    if (maximumExpectedSamplesPerBlock > largestBlock || maximumExpectedSamplesPerBlock <= 0)
    {
        blockSplitter->prepare (sampleRate, largestBlock);
        prepareToPlay (sampleRate, largestBlock);
        return;
    }

    const int preparedSize = maximumExpectedSamplesPerBlock;
    blockSplitter->prepare (sampleRate, preparedSize);

    {
        // A host thread: in step with the message thread, which owns the tree.
        const ScopedStateAccess access { *this };
        params.setProperty (StateIds::samplerate, sampleRate, nullptr);
        params.setProperty (StateIds::wrappertype, static_cast<int> (wrapperType), nullptr);
        params.setProperty (StateIds::numinch, getChannelCountOfBus (true, 0), nullptr);
        params.setProperty (StateIds::numoutch, getChannelCountOfBus (false, 0), nullptr);
    }

    // Prepared whether or not there is a bypass parameter: the dry copies are
    // made for every block either way.
    bypassCrossfade->prepare (sampleRate, preparedSize, isOn (getBypassParameter()));

    prepare (sampleRate, preparedSize);

    // The product reports its latency in prepare; the dry delays take it now,
    // so that the first block need not allocate their rings.
    bypassCrossfade->setLatency (getAudioLatencySamples());
    bypassCrossfade->allocateRings (isUsingDoublePrecision());
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi);
}

// The crossfade decides what a bypassed block sounds like; without a bypass
// parameter the host's bypass leaves the block as it came.
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (getBypassParameter() != nullptr)
        processBlockInternal (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    if (getBypassParameter() != nullptr)
        processBlockInternal (buffer, midi);
}

//==============================================================================
// Runs twice per block: the outer pass (from the host or from a divided
// block) runs the crossfade, which calls back for the inner pass around the
// product's processing.
template <typename SampleType>
void PluginProcessor::processBlockInternal (juce::AudioBuffer<SampleType>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumSamples() <= 0)
        return;

    // The caller's mode comes back whatever path this takes.
    const platform::ScopedFlushDenormals flushDenormals;

    if (blockSplitter->process (*this, buffer, midi))
        return;

    if (! bypassCrossfade->isBusy())
    {
        bypassCrossfade->setLatency (getAudioLatencySamples());
        bypassCrossfade->setBypassed (isOn (getBypassParameter()));

        auto innerPass = [this, &buffer, &midi]
        { processBlockInternal (buffer, midi); };
        auto fadeFinished = [this]
        { bypassFadeFinished(); };
        bypassCrossfade->process (buffer, innerPass, fadeFinished);
        return;
    }

    sanitizeChannels (buffer);

    // Offline rendering may run faster than the timer: host changes are posted
    // to the message thread with the block (the audio thread never writes the
    // tree; the DSP already reads the plain values).
    if (isNonRealtime() && ! loadingPreset.load())
        pushHostParameterChangesToPluginData (true);

    // The product sees the host's channel data but cannot resize the host's buffer.
    juce::AudioBuffer<SampleType> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    process (view, midi);

    sanitizeChannels (buffer);
}
} // namespace zelk
