#include "framework/state/BypassCrossfade.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zelk
{
namespace
{
// The fade is measured in samples of rates up to this (Hz); beyond it the
// sample count would leave the range of the counters.
constexpr double highestFadeRateHz = 1.0e7;

// Multiplies n samples by a linear ramp: sample i by start + i × (end − start) / n.
template <typename SampleType>
void applyRamp (SampleType* samples, int numSamples, double start, double end) noexcept
{
    const double distance = end - start;
    const auto length = static_cast<double> (numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[i] *= static_cast<SampleType> (start + static_cast<double> (i) * distance / length);
}

// The output of a bypassed block: the delayed input on channels with a dry
// path, silence on the others.
template <typename SampleType>
void replaceWithDry (juce::AudioBuffer<SampleType>& buffer, const juce::AudioBuffer<SampleType>& dry, int numDry) noexcept
{
    const int n = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* out = buffer.getWritePointer (c);

        if (c < numDry)
            std::copy_n (dry.getReadPointer (c), n, out);
        else
            std::fill_n (out, n, SampleType (0));
    }
}
} // namespace

//==============================================================================
template <typename SampleType>
void DryDelayLine<SampleType>::setDelay (int newDelay) noexcept
{
    delay = juce::jlimit (0, BypassCrossfade::maxDelaySamples, newDelay);
    mask = delay > 0 ? juce::nextPowerOfTwo (delay) - 1 : 0;
    restart();
}

template <typename SampleType>
void DryDelayLine<SampleType>::allocateRing (int reserve)
{
    const auto reserved = reserve > 0 ? static_cast<std::size_t> (juce::nextPowerOfTwo (std::min (reserve, BypassCrossfade::maxDelaySamples))) : 0u;
    const auto size = std::max (static_cast<std::size_t> (mask) + 1, reserved);

    if ((delay > 0 || reserved > 0) && ring.size() < size)
        ring.assign (size, SampleType (0));
}

template <typename SampleType>
void DryDelayLine<SampleType>::restart() noexcept
{
    prerollLeft = delay;
    writePos = 0;
}

namespace
{
// Copies count samples into a ring of size samples from position at, wrapping;
// a null source writes silence.
template <typename SampleType>
void intoRing (SampleType* ring, int size, int at, const SampleType* from, int count) noexcept
{
    const auto first = std::min (count, size - at);
    if (from == nullptr)
    {
        std::fill_n (ring + at, first, SampleType (0));
        std::fill_n (ring, count - first, SampleType (0));
        return;
    }
    std::copy_n (from, first, ring + at);
    std::copy_n (from + first, count - first, ring);
}

template <typename SampleType>
void outOfRing (const SampleType* ring, int size, int at, SampleType* to, int count) noexcept
{
    const auto first = std::min (count, size - at);
    std::copy_n (ring + at, first, to);
    std::copy_n (ring, count - first, to + first);
}
} // namespace

template <typename SampleType>
void DryDelayLine<SampleType>::run (SampleType* samples, int numSamples) noexcept
{
    const int size = mask + 1;

    // A ring larger than the delay needs (room for a longer latency) is used in part.
    if (delay <= 0 || ring.size() < static_cast<std::size_t> (size))
        return;

    auto* r = ring.data();
    const int preroll = std::min (prerollLeft, numSamples);
    intoRing (r, size, writePos, samples, preroll);
    std::fill_n (samples, preroll, SampleType (0));
    writePos = (writePos + preroll) & mask;
    prerollLeft -= preroll;

    // In runs no longer than the delay, every sample read was written before
    // the run began, so a run can be read out whole before it is written in.
    constexpr int runLength = 256;
    SampleType delayed[runLength];
    for (int i = preroll; i < numSamples;)
    {
        const int count = std::min ({ numSamples - i, delay, runLength });
        outOfRing (r, size, (writePos - delay) & mask, delayed, count);
        intoRing (r, size, writePos, samples + i, count);
        std::copy_n (delayed, count, samples + i);
        writePos = (writePos + count) & mask;
        i += count;
    }
}

template <typename SampleType>
void DryDelayLine<SampleType>::push (const SampleType* samples, int numSamples) noexcept
{
    const int size = mask + 1;
    if (delay <= 0 || ring.size() < static_cast<std::size_t> (size) || numSamples <= 0)
        return;

    // Only the newest size samples can still be read.
    const int skipped = std::max (0, numSamples - size);
    if (samples != nullptr)
        samples += skipped;

    writePos = (writePos + skipped) & mask;
    intoRing (ring.data(), size, writePos, samples, numSamples - skipped);
    writePos = (writePos + numSamples - skipped) & mask;
    prerollLeft -= std::min (prerollLeft, numSamples);
}

template struct DryDelayLine<float>;
template struct DryDelayLine<double>;

//==============================================================================
void BypassCrossfade::prepare (double rate, int n, bool shouldBeBypassed)
{
    bypassed = shouldBeBypassed;
    sampleRate = rate;
    blockSize = std::max (1, n);

    for (auto& line : dryLinesFloat)
        line.restart();
    for (auto& line : dryLinesDouble)
        line.restart();

    dryFloat.setSize (maxChannels, blockSize, true, false, true);
    dryDouble.setSize (maxChannels, blockSize, true, false, true);

    const double rateForFade = std::isfinite (rate) ? juce::jlimit (1.0, highestFadeRateHz, rate) : 1.0;
    fadeLength = std::max (1.0, std::round (static_cast<double> (fadeTime) * rateForFade));

    gain = targetGain = bypassed ? 0.0 : 1.0;
    gainStep = 0.0;
    fadeSamplesLeft = 0.0;
    samplesSinceRestart = 0;
}

void BypassCrossfade::setLatency (int samples) noexcept
{
    const int newLatency = juce::jlimit (0, maxDelaySamples, samples);

    if (newLatency == latency)
        return;

    latency = newLatency;

    for (auto& line : dryLinesFloat)
        if (line.delay != latency)
            line.setDelay (latency);

    for (auto& line : dryLinesDouble)
        if (line.delay != latency)
            line.setDelay (latency);
}

void BypassCrossfade::reserveLatency (int samples) noexcept
{
    reservedLatency = juce::jlimit (0, maxDelaySamples, samples);
}

void BypassCrossfade::allocateRings (bool forDoublePrecision)
{
    if (forDoublePrecision)
        for (auto& line : dryLinesDouble)
            line.allocateRing (reservedLatency);
    else
        for (auto& line : dryLinesFloat)
            line.allocateRing (reservedLatency);
}

void BypassCrossfade::process (juce::AudioBuffer<float>& buffer, Callback innerPass, Callback fadeFinished)
{
    processBlock (buffer, dryFloat, dryLinesFloat, innerPass, fadeFinished);
}

void BypassCrossfade::process (juce::AudioBuffer<double>& buffer, Callback innerPass, Callback fadeFinished)
{
    processBlock (buffer, dryDouble, dryLinesDouble, innerPass, fadeFinished);
}

template <typename SampleType>
void BypassCrossfade::processBlock (juce::AudioBuffer<SampleType>& buffer,
    juce::AudioBuffer<SampleType>& dry,
    std::array<DryDelayLine<SampleType>, maxChannels>& lines,
    Callback innerPass,
    Callback fadeFinished)
{
    const int n = buffer.getNumSamples();

    if (n <= 0)
        return;

    const juce::ScopedValueSetter<bool> markBusy (busy, true);
    const int numChannels = buffer.getNumChannels();
    const int numDry = std::min (numChannels, maxChannels);

    // Only a block longer than the prepared size (no prepare yet) lands here.
    if (dry.getNumSamples() < n)
        dry.setSize (maxChannels, n, false, false, true);

    const double target = bypassed ? 0.0 : 1.0;

    if (target != targetGain)
    {
        targetGain = target;
        gainStep = (target - gain) / fadeLength;
        fadeSamplesLeft = fadeLength;
    }

    const int fadeLeft = static_cast<int> (fadeSamplesLeft);

    // The dry path: a copy of the input, delayed by the latency. Only a fade
    // or a bypassed block hears it; otherwise the input only goes into the
    // delay lines, so that the dry signal is there when a fade begins.
    const bool inputClear = buffer.hasBeenCleared();
    const bool dryHeard = fadeLeft >= 1 || bypassed;

    for (int c = 0; c < numDry; ++c)
    {
        auto& line = lines[static_cast<std::size_t> (c)];
        line.allocateRing (reservedLatency);

        if (! dryHeard)
        {
            line.push (inputClear ? nullptr : buffer.getReadPointer (c), n);
            continue;
        }

        auto* dryChannel = dry.getWritePointer (c);

        if (inputClear)
            std::fill_n (dryChannel, n, SampleType (0));
        else
            std::copy_n (buffer.getReadPointer (c), n, dryChannel);

        line.run (dryChannel, n);
    }

    const auto advanceRestartCount = [this, n]
    {
        samplesSinceRestart = static_cast<int> (std::min<juce::int64> (INT_MAX, static_cast<juce::int64> (samplesSinceRestart) + n));
    };

    if (fadeLeft < 1)
    {
        if (! bypassed)
        {
            innerPass();
            advanceRestartCount();
        }
        else
        {
            samplesSinceRestart = 0;
            replaceWithDry (buffer, dry, numDry);
        }

        return;
    }

    innerPass();
    const int processedBefore = samplesSinceRestart;
    advanceRestartCount();

    // The processing has not yet run for the latency since it restarted: its
    // output is not valid yet, and the fade waits.
    if (processedBefore < latency)
    {
        replaceWithDry (buffer, dry, numDry);
        return;
    }

    const int m = std::min (fadeLeft, n);
    const double startGain = gain;
    fadeSamplesLeft = std::max (0.0, fadeSamplesLeft - m);
    gain = targetGain - fadeSamplesLeft * gainStep;
    const bool towardsBypass = targetGain == 0.0;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = buffer.getWritePointer (c);
        applyRamp (out, m, startGain, gain);

        if (towardsBypass)
            std::fill (out + m, out + n, SampleType (0));

        if (c < numDry)
        {
            auto* dryChannel = dry.getWritePointer (c);
            applyRamp (dryChannel, m, 1.0 - startGain, 1.0 - gain);

            if (! towardsBypass)
                std::fill (dryChannel + m, dryChannel + n, SampleType (0));

            for (int i = 0; i < n; ++i)
                out[i] += dryChannel[i];
        }
    }

    if (m == fadeLeft)
    {
        fadeFinished();

        if (bypassed)
            samplesSinceRestart = 0;
    }
}
} // namespace zelk
