#pragma once

// Test signals and sample checks for the host tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace hosttest
{
inline juce::AudioBuffer<float> makeNoise (int channels, int length, float gain, juce::int64 seed = 1)
{
    juce::AudioBuffer<float> b (channels, length);
    juce::Random random (seed);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, gain * (2.0f * random.nextFloat() - 1.0f));

    return b;
}

inline juce::AudioBuffer<float> makeSine (int channels, int length, double hz, double sampleRate, float gain)
{
    juce::AudioBuffer<float> b (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, gain * static_cast<float> (std::sin (6.283185307179586 * hz * i / sampleRate + ch)));

    return b;
}

inline juce::AudioBuffer<float> makeImpulse (int channels, int length, int position, float gain)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();

    for (int ch = 0; ch < channels; ++ch)
        b.setSample (ch, position, gain);

    return b;
}

/** What a buffer holds that must never leave a plug-in. */
struct SampleCheck
{
    int nonFinite = 0;
    int subnormal = 0;
    float peak = 0.0f;

    [[nodiscard]] bool clean() const noexcept { return nonFinite == 0 && subnormal == 0; }
};

inline SampleCheck inspect (const juce::AudioBuffer<float>& b)
{
    SampleCheck c;

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto x = b.getSample (ch, i);

            if (! std::isfinite (x))
                ++c.nonFinite;
            else if (std::fpclassify (x) == FP_SUBNORMAL)
                ++c.subnormal;
            else
                c.peak = std::max (c.peak, std::abs (x));
        }

    return c;
}

/** The largest |out[i + delay] - in[i]| over the samples both hold, and
    the largest |out[i]| for i < delay (where the output must be silent). */
struct DelayedMatch
{
    float difference = 0.0f;
    float beforeDelay = 0.0f;
};

inline DelayedMatch compareDelayed (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int delay)
{
    DelayedMatch m;

    for (int ch = 0; ch < std::min (out.getNumChannels(), in.getNumChannels()); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto y = out.getSample (ch, i);

            if (i < delay)
                m.beforeDelay = std::max (m.beforeDelay, std::abs (y));
            else if (i - delay < in.getNumSamples())
                m.difference = std::max (m.difference, std::abs (y - in.getSample (ch, i - delay)));
        }

    return m;
}

/** The index of the sample of largest magnitude in channel 0. */
inline int peakPosition (const juce::AudioBuffer<float>& b)
{
    int best = 0;

    for (int i = 1; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, best)))
            best = i;

    return best;
}

/** The largest sample-by-sample difference between two buffers of one shape. */
inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;

    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return d;
}

/** Root-mean-square of channel 0 over [start, start + length). */
inline float rms (const juce::AudioBuffer<float>& b, int start, int length)
{
    return b.getRMSLevel (0, start, length);
}
} // namespace hosttest
