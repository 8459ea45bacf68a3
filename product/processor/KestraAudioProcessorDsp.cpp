// The signal path of KestraAudioProcessor: prepare, the time parameters and
// the latency, and the per-block processing. Audio thread, except prepare.

#include "product/processor/KestraAudioProcessor.h"

#include "framework/state/BlockSplitter.h"
#include "framework/state/BypassCrossfade.h"
#include "framework/state/HostParam.h"
#include "product/processor/ProductRanges.h"
#include "product/processor/dsp/SampleFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTRA_DSP_SSE2 1
#else
    #define KESTRA_DSP_SSE2 0
#endif

namespace
{
constexpr double secondsPerMs = 0.001;

/** Grows a buffer to at least numSamples (contents cleared); never shrinks it. */
bool growTo (zelk::platform::AlignedBuffer<float>& buffer, int numSamples)
{
    const auto wanted = static_cast<std::size_t> (std::max (1, numSamples));
    if (buffer.size() >= wanted)
    {
        buffer.zero();
        return true;
    }
    return buffer.allocate (wanted);
}

/** ms at a rate, rounded half up: truncate (ms × samples per ms + 0.5). */
int msToSamples (double ms, double samplesPerMs) noexcept
{
    return static_cast<int> (ms * samplesPerMs + 0.5);
}

/** S-Min leaves quiet events in the non-S part; S-Max limits loud ones
    (after the S level) and silences their non-S part. Four samples at a
    time with the same single-precision operations as the one-by-one tail. */
void limitBySegmentPeak (float* gate, float* complement, const float* peak, int n, float levelS, float sMin, float sMax) noexcept
{
    int i = 0;
#if KESTRA_DSP_SSE2
    const auto level = _mm_set1_ps (levelS);
    const auto lowest = _mm_set1_ps (sMin);
    const auto highest = _mm_set1_ps (sMax);
    const auto zero = _mm_setzero_ps();
    const auto one = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const auto p = _mm_loadu_ps (peak + i);
        const auto scaled = _mm_mul_ps (level, p);
        const auto limited = _mm_div_ps (highest, scaled);
        const auto tooLoud = _mm_cmpge_ps (scaled, highest);
        const auto tooQuiet = _mm_cmple_ps (p, lowest);
        auto factor = _mm_or_ps (_mm_and_ps (tooLoud, limited), _mm_andnot_ps (tooLoud, one));
        factor = _mm_andnot_ps (tooQuiet, factor);
        const auto g = _mm_mul_ps (factor, _mm_loadu_ps (gate + i));
        _mm_storeu_ps (gate + i, g);
        const auto silent = _mm_or_ps (_mm_cmpeq_ps (g, zero), _mm_cmpeq_ps (factor, zero));
        _mm_storeu_ps (complement + i, _mm_and_ps (silent, one));
    }
#endif
    for (; i < n; ++i)
    {
        const auto p = peak[i];
        const auto factor = p <= sMin ? 0.0f : (levelS * p >= sMax ? sMax / (levelS * p) : 1.0f);
        const auto g = factor * gate[i];
        gate[i] = g;
        complement[i] = (g == 0.0f || factor == 0.0f) ? 1.0f : 0.0f;
    }
}

/** The hysteresis of a detector gate: "off" lies 0.1 below "on", or at half of it when that is higher. */
float offThreshold (float on) noexcept
{
    return std::max (on - KestraAudioProcessor::hysteresisSpan, 0.5f * on);
}
} // namespace

int KestraAudioProcessor::frameSizeFor (double rate) noexcept
{
    if (rate < 80000.0)
        return 1024;
    if (rate < 160000.0)
        return 2048;
    return 4096;
}

//==============================================================================
void KestraAudioProcessor::prepare (double newSampleRate, int maximumBlockSize)
{
    blockSize = std::max (1, maximumBlockSize);
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? std::min (newSampleRate, maxSampleRate) : fallbackSampleRate;

    auto haveMemory = growTo (gateBuffer, blockSize) && growTo (complementBuffer, blockSize);

    detector.setSampleRate (sampleRate);
    detector.setFrameSize (frameSizeFor (sampleRate));
    haveMemory = haveMemory && detector.isReady();
    const auto frameSize = detector.getFrameSize();
    const auto hop = detector.getHop();

    lineUpDelay.setDelay (frameSize / 2 + hop);
    lineUpDelay.reset();

    nonSRamp.prepare (sampleRate);
    sRamp.prepare (sampleRate);

    // The rings cover the largest latency the parameters can ask for.
    const auto samplesPerMs = sampleRate * secondsPerMs;
    const auto maxCrossfadeMs = static_cast<double> (ProductRanges::crossfadeRange.max);
    const auto maxWindowMs = static_cast<double> (ProductRanges::windowRange.max);
    const auto ringReserve = static_cast<int> ((crossfadeRingFactor * maxCrossfadeMs + maxWindowMs + sRangeLookaheadMs) * sampleRate / 1000.0)
                             + frameSize / 2 + hop;
    for (std::size_t c = 0; c < dryRings.size(); ++c)
    {
        haveMemory = dryRings[c].grow (blockSize + ringReserve + ringSlack) && haveMemory;
        haveMemory = growTo (sPartChannels[c], blockSize) && haveMemory;
    }
    haveMemory = growTo (peakBuffer, blockSize) && haveMemory;

    // Room for the longest window, crossfade and look-ahead, so that moving a
    // parameter while playing never allocates on the audio thread.
    const auto longestCrossfade = msToSamples (maxCrossfadeMs, samplesPerMs);
    const auto longestWindow = msToSamples (maxWindowMs, samplesPerMs);
    const auto lookahead = msToSamples (sRangeLookaheadMs, samplesPerMs);
    gateFilter.reserve (longestCrossfade);
    complementFilter.reserve (longestCrossfade);
    windowDelay.reserve (longestWindow);
    gateLookahead.reserve (lookahead);
    signalLookahead.reserve (lookahead);
    peakLookahead.setLookahead (lookahead);
    peakLookahead.reserve (minLookaheadSegments);

    // The bypass path's dry delays have room for the longest latency too.
    BlockParameters longest = readParameters();
    longest.values[static_cast<std::size_t> (crossfadeParam)] = ProductRanges::crossfadeRange.max;
    longest.values[static_cast<std::size_t> (windowParam)] = ProductRanges::windowRange.max;
    longest.values[static_cast<std::size_t> (sRangeParam)] = 1.0f;
    reserveLatencySamples (timingsFor (longest).latency);

    ready = haveMemory;
    const auto latency = updateTimings();

    windowDelay.reset();
    gapHold.reset();
    gateFilter.reset();
    complementFilter.reset();
    peakLookahead.reset();
    gateLookahead.reset();
    signalLookahead.reset();

    // From a host thread the host hears it at once; inside the audio path
    // (after a fade into bypass) at the next tick.
    setAudioLatencySamples (latency);
    if (! preparingInAudioPath && latency != getLatencySamples())
        setLatencySamples (latency);

    // A new rate re-creates the histories (their points are lost).
    const auto historyRate = std::max (sampleRate, zelk::WaveformHistory::minimumSampleRate);
    for (auto* history : { inputHistory.get(), peakHistory.get(), gateHistory.get() })
        if (history->getSampleRate() != historyRate)
            history->setup (history->getLengthSeconds(), preparedViewSeconds, sampleRate, history->getPointsPerView());

    cachedPosition.resetToDefault();
    resyncPending = true;
}

//==============================================================================
float KestraAudioProcessor::RememberedGain::gainFor (float decibels) noexcept
{
    std::uint32_t newBits;
    std::memcpy (&newBits, &decibels, sizeof (newBits));
    if (newBits != bits)
    {
        bits = newBits;
        gain = zelk::dbToGain (decibels);
    }
    return gain;
}

float KestraAudioProcessor::readParameter (int k) const noexcept
{
    const auto* slot = static_cast<std::size_t> (k) < hostParams.size() ? hostParams[static_cast<std::size_t> (k)] : nullptr;
    return slot != nullptr ? ProductRanges::clampToRange (slot->getRange(), slot->getPlainValue()) : 0.0f;
}

KestraAudioProcessor::BlockParameters KestraAudioProcessor::readParameters() const noexcept
{
    BlockParameters parameters;
    for (int k = 0; k < numHostParams; ++k)
        parameters.values[static_cast<std::size_t> (k)] = readParameter (k);
    return parameters;
}

KestraAudioProcessor::Timings KestraAudioProcessor::timingsFor (const BlockParameters& parameters) const noexcept
{
    const auto samplesPerMs = sampleRate * secondsPerMs;

    Timings t;
    t.crossfade = msToSamples (parameters[crossfadeParam], samplesPerMs);
    t.window = msToSamples (parameters[windowParam], samplesPerMs);
    t.lookahead = parameters.isOn (sRangeParam) ? msToSamples (sRangeLookaheadMs, samplesPerMs) : 0;
    t.latency = detector.getFrameSize() / 2 + t.crossfade / 2 + detector.getHop() + t.window + t.lookahead + t.crossfade;
    return t;
}

int KestraAudioProcessor::updateTimings()
{
    return updateTimings (readParameters());
}

int KestraAudioProcessor::updateTimings (const BlockParameters& parameters)
{
    const auto t = timingsFor (parameters);

    gateFilter.setLength (t.crossfade);
    complementFilter.setLength (t.crossfade);
    gapHold.setHoldLength (t.crossfade);

    debounce.setLength (t.window);
    windowDelay.setDelay (t.window);

    if (t.lookahead > 0)
    {
        // S-Range switched (back) on: a segment left from before it was
        // switched off must not describe the new events.
        if (gateLookahead.getDelay() == 0)
            peakLookahead.reset();

        peakLookahead.setLookahead (t.lookahead);
        peakLookahead.reserve (minLookaheadSegments);
        gateLookahead.setDelay (t.lookahead);
        signalLookahead.setDelay (t.lookahead);
    }
    else
    {
        gateLookahead.setDelay (0);
        signalLookahead.setDelay (0);
    }

    return t.latency;
}

void KestraAudioProcessor::keepLatencyCurrent() noexcept
{
    if (! ready)
        return;

    // The latency follows from the time parameters alone.
    BlockParameters timeParameters;
    for (const auto k : { crossfadeParam, windowParam, sRangeParam })
        timeParameters.values[static_cast<std::size_t> (k)] = readParameter (k);
    setAudioLatencySamples (timingsFor (timeParameters).latency);
}

//==============================================================================
void KestraAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    const auto numMainChannels = std::min ({ getMainBusNumOutputChannels(), 2, buffer.getNumChannels() });
    if (! ready || numMainChannels < 1)
    {
        buffer.clear();
        return;
    }

    const auto parameters = readParameters();
    syncFramePhase (numSamples);

    // The framework never hands over more than the prepared block size; the
    // loop only keeps the buffers safe if a host does it anyway.
    for (int offset = 0; offset < numSamples; offset += blockSize)
        processChunk (buffer, offset, std::min (blockSize, numSamples - offset), parameters, numMainChannels);
}

void KestraAudioProcessor::syncFramePhase (int numSamples)
{
    juce::AudioPlayHead::CurrentPositionInfo position;
    if (blockSplitter == nullptr || ! blockSplitter->getPosition (*this, position))
    {
        cachedPosition.resetToDefault();
        return;
    }

    if (position.isPlaying != cachedPosition.isPlaying
        || (position.timeInSeconds != cachedPosition.timeInSeconds && position.isPlaying
            && std::abs (position.timeInSeconds - expectedTime) > transportJumpSeconds))
        resyncPending = true;

    // Analyses fall on host positions that are multiples of the hop.
    if (resyncPending)
    {
        resyncPending = false;
        detector.framePhase = static_cast<int> (position.timeInSamples % static_cast<juce::int64> (detector.getHop()));
    }

    expectedTime = numSamples / sampleRate + position.timeInSeconds;
    cachedPosition = position;
}

void KestraAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int offset, int n, const BlockParameters& parameters, int numMainChannels)
{
    const auto sRange = parameters.isOn (sRangeParam);
    float* main[2] = { buffer.getWritePointer (0, offset), buffer.getWritePointer (numMainChannels > 1 ? 1 : 0, offset) };
    float* sPart[2] = { sPartChannels[0].data(), sPartChannels[1].data() };
    auto* gate = gateBuffer.data();
    auto* complement = complementBuffer.data();
    auto* peak = peakBuffer.data();

    // The dry input waits in the rings; channel 0 becomes the detection signal.
    for (int c = 0; c < numMainChannels; ++c)
        dryRings[static_cast<std::size_t> (c)].write (main[c], n);
    if (numMainChannels == 2)
        zelk::downmixToMono (main[0], main[1], n);
    auto* detection = main[0];

    const auto latency = updateTimings (parameters);

    detector.expertBrightness = expertSettings.load (std::memory_order_relaxed);
    detector.levelOn = levelGains[quietLoudParam].gainFor (parameters[quietLoudParam]);
    detector.levelOff = offThreshold (detector.levelOn);
    detector.brightOn = thresholdScale * parameters[brightDarkParam];
    detector.brightOff = offThreshold (detector.brightOn);
    detector.noiseOn = thresholdScale * parameters[toneNoiseParam];
    detector.noiseOff = offThreshold (detector.noiseOn);

    detector.process (detection, gate, n);
    lineUpDelay.process (detection, n);

    const auto levelS = levelGains[levelSParam].gainFor (parameters[levelSParam]);
    const auto sMax = levelGains[sMaxParam].gainFor (parameters[sMaxParam]);
    const auto sMin = levelGains[sMinParam].gainFor (parameters[sMinParam]);

    debounce.process (gate, n);
    windowDelay.process (detection, n); // now lines up with the gate

    if (sRange)
    {
        peakLookahead.process (detection, gate, peak, n);
        gateLookahead.process (gate, n);
        signalLookahead.process (detection, n);
    }
    else
    {
        std::fill (peak, peak + n, 0.0f);
    }

    const auto clock = audioClock.load (std::memory_order_relaxed);
    inputHistory->addBlock (detection, n, clock);
    gateHistory->addBlock (gate, n, clock);
    peakHistory->addBlock (peak, n, clock);

    gapHold.process (gate, n);

    if (sRange)
        limitBySegmentPeak (gate, complement, peak, n, levelS, sMin, sMax);
    else
    {
        zelk::invertGate (complement, gate, n);
    }

    gateFilter.process (gate, n);
    complementFilter.process (complement, n);

    setAudioLatencySamples (latency);

    // The dry input, delayed by exactly the latency (the rings cover the
    // largest; the clamp only guards the read).
    for (int c = 0; c < numMainChannels; ++c)
    {
        auto& ring = dryRings[static_cast<std::size_t> (c)];
        ring.readDelayed (main[c], n, std::min (latency, ring.getSize() - n));
        ring.advance (n);
    }

    for (int c = 0; c < numMainChannels; ++c)
    {
        auto* x = main[c];
        auto* s = sPart[c];
        for (int i = 0; i < n; ++i)
        {
            s[i] = x[i] * gate[i];
            x[i] = x[i] * complement[i];
        }
    }

    const auto levelNonSDb = parameters[levelNonSParam];
    const auto levelSDb = parameters[levelSParam];
    auto nonSTarget = levelNonSDb > levelMuteDb ? levelGains[levelNonSParam].gainFor (levelNonSDb) : 0.0f;
    auto sTarget = (sRange || levelSDb > levelMuteDb) ? levelS : 0.0f;
    if (parameters[soloSParam] > 0.0f)
        nonSTarget = 0.0f;
    if (parameters[soloNonSParam] > 0.0f)
        sTarget = 0.0f;

    nonSRamp.setTarget (nonSTarget);
    sRamp.setTarget (sTarget);
    nonSRamp.process (main, numMainChannels, n);
    sRamp.process (sPart, numMainChannels, n);

    copyToAuxOutputs (buffer, offset, n, numMainChannels);

    for (int c = 0; c < numMainChannels; ++c)
        zelk::addBuffers (main[c], main[c], sPart[c], n);

    audioClock.store (clock + n / sampleRate, std::memory_order_relaxed);
}

void KestraAudioProcessor::copyToAuxOutputs (juce::AudioBuffer<float>& buffer, int offset, int n, int numMainChannels) noexcept
{
    if (! auxOutputsDeclared)
        return;

    const float* parts[2][2] = {
        { buffer.getReadPointer (0, offset), buffer.getReadPointer (numMainChannels > 1 ? 1 : 0, offset) }, // "NOS"
        { sPartChannels[0].data(), sPartChannels[numMainChannels > 1 ? 1 : 0].data() }, // "S"
    };

    auto channel = getMainBusNumOutputChannels();
    for (int bus = 1; bus <= 2; ++bus)
    {
        const auto* output = getBus (false, bus);
        if (output == nullptr || ! output->isEnabled())
            continue;

        const auto busChannels = std::min (output->getNumberOfChannels(), 2);
        if (channel + busChannels <= buffer.getNumChannels())
            for (int c = 0; c < busChannels; ++c)
                std::copy (parts[bus - 1][c], parts[bus - 1][c] + n, buffer.getWritePointer (channel + c, offset));

        channel += output->getNumberOfChannels();
    }
}

//==============================================================================
void KestraAudioProcessor::bypassFadeFinished()
{
    // Only a completed fade into bypass clears the signal path; un-bypassing
    // then starts from silent delay lines, which the crossfade fades in.
    // This runs on the audio thread, where the prepare with unchanged sizes
    // only clears state. A processor whose last prepare could not get its
    // memory has no state to clear, and its prepare would allocate and plan
    // transforms here: it waits for the host's next prepare instead.
    if (ready && bypassCrossfade != nullptr && bypassCrossfade->getFadeSamplesLeft() <= 0.0 && bypassCrossfade->getGain() == 0.0)
    {
        preparingInAudioPath = true;
        prepare (sampleRate, blockSize);
        preparingInAudioPath = false;
    }
}
