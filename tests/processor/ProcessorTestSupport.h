#pragma once

// Fixtures for the product processor's tests: generated signals (noise bursts
// in silence, tones, sign noise of an exact amplitude), a processor built as a
// host would build it, and a run of whole host blocks through processBlock.

#include "framework/state/HostParam.h"
#include "product/processor/KestraAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace processor_test
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

inline Signal silence (int numSamples)
{
    return Signal (static_cast<std::size_t> (numSamples), 0.0f);
}

inline Signal sine (int numSamples, double frequency, double sampleRate, float amplitude)
{
    Signal s (static_cast<std::size_t> (numSamples));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * frequency * static_cast<double> (i) / sampleRate));
    return s;
}

/** Uniform white noise in -amplitude..amplitude. */
inline Signal noise (int numSamples, float amplitude, std::uint32_t seed = 1)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    Signal s (static_cast<std::size_t> (numSamples));
    for (auto& x : s)
        x = distribution (generator);
    return s;
}

/** White noise whose every sample is +amplitude or -amplitude: its peak is
    exactly the amplitude, whatever part of it is measured. */
inline Signal signNoise (int numSamples, float amplitude, std::uint32_t seed = 2)
{
    std::mt19937 generator (seed);
    Signal s (static_cast<std::size_t> (numSamples));
    for (auto& x : s)
        x = (generator() & 1u) != 0 ? amplitude : -amplitude;
    return s;
}

/** The signal inside [start, end) samples, silence around it. */
inline Signal burst (const Signal& source, int start, int end)
{
    Signal s (source.size(), 0.0f);
    for (auto i = static_cast<std::size_t> (start); i < static_cast<std::size_t> (end) && i < s.size(); ++i)
        s[i] = source[i];
    return s;
}

inline Signal add (Signal a, const Signal& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] += b[i];
    return a;
}

inline Signal negate (Signal a)
{
    for (auto& x : a)
        x = -x;
    return a;
}

/** Builds processors as the AAX client would (so the extra outputs are
    declared) while it lives. */
class ScopedAaxWrapper
{
public:
    ScopedAaxWrapper() noexcept
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    }
    ~ScopedAaxWrapper() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    ScopedAaxWrapper (const ScopedAaxWrapper&) = delete;
    ScopedAaxWrapper& operator= (const ScopedAaxWrapper&) = delete;

private:
    juce::AudioProcessor::WrapperType previous;
};

inline std::unique_ptr<KestraAudioProcessor> makeProcessor (bool withAuxOutputs)
{
    if (withAuxOutputs)
    {
        ScopedAaxWrapper aax;
        return std::make_unique<KestraAudioProcessor>();
    }
    return std::make_unique<KestraAudioProcessor>();
}

inline zelk::HostParam& slot (KestraAudioProcessor& processor, int index)
{
    return *dynamic_cast<zelk::HostParam*> (processor.getParameters()[index]);
}

/** Sets a parameter's plain value as a widget does: through its "params"
    property (no undo), so the value arrives exactly. */
inline void setPlain (KestraAudioProcessor& processor, int index, double plainValue)
{
    processor.params.setProperty (slot (processor, index).getPropertyId(), plainValue, nullptr);
}

/** Sets a parameter as host automation does: a normalised value. */
inline void automate (KestraAudioProcessor& processor, int index, float plainValue)
{
    auto& parameter = slot (processor, index);
    parameter.setValueNotifyingHost (parameter.getRange().toNormalised (plainValue));
}

/** Main input and output with numMainChannels each, and, when the extra
    outputs are declared, both of them switched on with auxChannels each. */
inline bool applyLayout (KestraAudioProcessor& processor, int numMainChannels, int auxChannels = 2)
{
    juce::AudioProcessor::BusesLayout layout;
    const auto main = juce::AudioChannelSet::canonicalChannelSet (numMainChannels);
    layout.inputBuses.add (main);
    layout.outputBuses.add (main);
    if (processor.hasAuxOutputs())
        for (int bus = 0; bus < 2; ++bus)
            layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (auxChannels));
    return processor.setBusesLayout (layout);
}

/** Runs the inputs through processBlock in host blocks of blockSize; returns
    every channel of the buffer (main outputs first, then the extra outputs). */
inline Channels run (KestraAudioProcessor& processor, const Channels& inputs, int blockSize)
{
    const auto numChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    const auto numSamples = static_cast<int> (inputs.front().size());

    Channels outputs (static_cast<std::size_t> (numChannels), silence (numSamples));
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();
        for (std::size_t c = 0; c < inputs.size() && static_cast<int> (c) < numChannels; ++c)
            buffer.copyFrom (static_cast<int> (c), 0, inputs[c].data() + start, n);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < numChannels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, outputs[static_cast<std::size_t> (c)].begin() + start);
    }
    return outputs;
}

/** The largest |output[i] - input[i - delay]| over [from, to). */
inline float delayError (const Signal& output, const Signal& input, int delay, int from = 0, int to = -1)
{
    if (to < 0)
        to = static_cast<int> (output.size());
    float worst = 0.0f;
    for (int i = from; i < to; ++i)
    {
        const auto expected = i >= delay ? input[static_cast<std::size_t> (i - delay)] : 0.0f;
        worst = std::max (worst, std::abs (output[static_cast<std::size_t> (i)] - expected));
    }
    return worst;
}

inline float peak (const Signal& s, int from = 0, int to = -1)
{
    if (to < 0)
        to = static_cast<int> (s.size());
    float worst = 0.0f;
    for (int i = std::max (0, from); i < to && i < static_cast<int> (s.size()); ++i)
        worst = std::max (worst, std::abs (s[static_cast<std::size_t> (i)]));
    return worst;
}
} // namespace processor_test
