#pragma once

// Fixture signals for the DSP kit's tests, generated in code so that every
// run sees the same samples.

#include <cmath>
#include <cstdint>
#include <vector>

namespace kestra_test
{
inline constexpr double pi = 3.14159265358979323846;

/** A small deterministic generator (xorshift), the same on every platform. */
class Random
{
public:
    explicit Random (std::uint64_t seed = 0x9e3779b97f4a7c15ull)
        : state (seed | 1u) {}

    /** Uniform in -1..1. */
    float bipolar() noexcept
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (float) ((double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0);
    }

private:
    std::uint64_t state;
};

/** White noise, uniform, with the given RMS. */
inline std::vector<float> whiteNoise (int numSamples, float rms, std::uint64_t seed = 1)
{
    Random random { seed };
    const auto amplitude = rms * std::sqrt (3.0f); // a uniform -a..a has RMS a / sqrt 3
    std::vector<float> x ((std::size_t) numSamples);
    for (auto& v : x)
        v = amplitude * random.bipolar();
    return x;
}

inline std::vector<float> sine (int numSamples, double frequency, double sampleRate, float amplitude)
{
    std::vector<float> x ((std::size_t) numSamples);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (2.0 * pi * frequency * (double) i / sampleRate);
    return x;
}

inline std::vector<float> silence (int numSamples)
{
    return std::vector<float> ((std::size_t) numSamples, 0.0f);
}

inline void append (std::vector<float>& to, const std::vector<float>& x)
{
    to.insert (to.end(), x.begin(), x.end());
}

/** Where a burst lies in a generated signal, in samples. */
struct Burst
{
    int start = 0;
    int end = 0; // exclusive
};

/** Noise bursts of burstSamples every periodSamples, starting after one gap,
    over a background (silence, or a tone when toneAmplitude > 0). */
struct BurstSignal
{
    std::vector<float> samples;
    std::vector<Burst> bursts;
};

inline BurstSignal noiseBursts (int numBursts,
    int burstSamples,
    int gapSamples,
    float noiseRms,
    double sampleRate = 44100.0,
    float toneAmplitude = 0.0f,
    double toneFrequency = 220.0)
{
    BurstSignal signal;
    const auto total = numBursts * (burstSamples + gapSamples) + gapSamples;
    signal.samples = toneAmplitude > 0.0f ? sine (total, toneFrequency, sampleRate, toneAmplitude) : silence (total);

    const auto noise = whiteNoise (numBursts * burstSamples, noiseRms, 7);
    for (int b = 0; b < numBursts; ++b)
    {
        const auto start = gapSamples + b * (burstSamples + gapSamples);
        for (int i = 0; i < burstSamples; ++i)
            signal.samples[(std::size_t) (start + i)] += noise[(std::size_t) (b * burstSamples + i)];
        signal.bursts.push_back ({ start, start + burstSamples });
    }
    return signal;
}
} // namespace kestra_test
