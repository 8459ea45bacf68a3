#include "tools/hosting/VoiceDemo.h"

#include <algorithm>
#include <cmath>

namespace kestrahost
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// The vowel: where it starts and ends, its vibrato and its level.
constexpr double voiceStartSeconds = 0.2;
constexpr double voiceEndSeconds = 3.8;
constexpr double voiceFadeSeconds = 0.05;
constexpr double vibratoHz = 5.0;
constexpr double vibratoDepth = 0.012; // relative frequency deviation
constexpr double voicePeakGain = 0.3;
constexpr double highestHarmonicHz = 5000.0;

// Two formants shape the harmonics: centre and half-width in Hz, weight.
struct Formant
{
    double centreHz;
    double widthHz;
    double weight;
};
constexpr Formant formants[] = { { 700.0, 130.0, 1.0 }, { 1200.0, 200.0, 0.6 } };
constexpr double formantFloor = 0.05;

// The bursts: the voice ducks while they last, as it does for an unvoiced "s".
constexpr double duckedVoiceGain = 0.1; // -20 dB
constexpr double duckFadeSeconds = 0.015;
constexpr double burstFadeSeconds = 0.01;
constexpr double burstRmsGain = 0.1; // about -20 dBFS
constexpr double hissCutoffHz = 4000.0;
constexpr juce::int64 noiseSeed = 0x5eed;

/** A raised-cosine ramp from 0 (x <= 0) to 1 (x >= 1). */
double smoothStep (double x)
{
    const auto clamped = std::clamp (x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos (clamped * twoPi * 0.5);
}

/** 1 inside [start, end), with fades of the given length at both edges. */
double window (double t, double start, double end, double fade)
{
    return smoothStep ((t - start) / fade) * smoothStep ((end - t) / fade);
}

double formantWeight (double hz)
{
    auto weight = formantFloor;

    for (const auto& f : formants)
    {
        const auto x = (hz - f.centreHz) / f.widthHz;
        weight += f.weight / (1.0 + x * x);
    }

    return weight;
}
} // namespace

const std::vector<VoiceDemo::Burst>& VoiceDemo::getBursts()
{
    static const std::vector<Burst> bursts { { 0.55, 0.16 }, { 1.15, 0.22 }, { 1.80, 0.12 }, { 2.45, 0.25 }, { 3.15, 0.18 } };
    return bursts;
}

juce::AudioBuffer<float> VoiceDemo::render (double sampleRate, int numChannels)
{
    const auto numSamples = static_cast<int> (std::lround (lengthSeconds * sampleRate));
    juce::AudioBuffer<float> result (std::max (1, numChannels), numSamples);
    result.clear();

    // Harmonic amplitudes of a sawtooth-like source through the formants.
    std::vector<double> harmonicGains;
    const auto nyquistGuard = 0.45 * sampleRate;

    for (int k = 1; k * toneHz < std::min (highestHarmonicHz, nyquistGuard); ++k)
        harmonicGains.push_back (formantWeight (k * toneHz) / k);

    double gainSum = 0.0;
    for (const auto g : harmonicGains)
        gainSum += g;

    const auto voiceScale = gainSum > 0.0 ? voicePeakGain / gainSum : 0.0;

    juce::IIRFilter hiss;
    hiss.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, std::min (hissCutoffHz, 0.4 * sampleRate)));
    juce::Random random (noiseSeed);
    constexpr double uniformNoiseRms = 0.5773502691896258; // of noise uniform in -1..1

    auto* out = result.getWritePointer (0);
    double phase = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;

        double burstGain = 0.0;
        double duck = 1.0;

        for (const auto& b : getBursts())
        {
            burstGain = std::max (burstGain, window (t, b.start, b.start + b.length, burstFadeSeconds));
            duck = std::min (duck, 1.0 - (1.0 - duckedVoiceGain) * window (t, b.start, b.start + b.length, duckFadeSeconds));
        }

        const auto voiceGain = voiceScale * duck * window (t, voiceStartSeconds, voiceEndSeconds, voiceFadeSeconds);

        double voice = 0.0;
        for (size_t k = 0; k < harmonicGains.size(); ++k)
            voice += harmonicGains[k] * std::sin (static_cast<double> (k + 1) * phase);

        phase += twoPi * toneHz * (1.0 + vibratoDepth * std::sin (twoPi * vibratoHz * t)) / sampleRate;
        if (phase >= twoPi)
            phase -= twoPi; // a whole period of the fundamental is one of every harmonic

        const auto white = static_cast<float> (2.0 * random.nextDouble() - 1.0);
        const auto hissSample = static_cast<double> (hiss.processSingleSampleRaw (white));
        const auto noise = burstRmsGain / uniformNoiseRms * burstGain * hissSample;

        out[i] = static_cast<float> (voiceGain * voice + noise);
    }

    for (int ch = 1; ch < result.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, result, 0, 0, numSamples);

    return result;
}
} // namespace kestrahost
