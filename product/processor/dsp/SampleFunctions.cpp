#include "product/processor/dsp/SampleFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zelk
{
namespace
{
constexpr float log2Of10Over20 = 0.166096404f; // dB to octaves of gain

// 2^f for f in 0..1 as a rational (Pade-like) fit.
constexpr float num1 = 0.366855145f, num2 = 0.0478860177f;
constexpr float den1 = -0.326271713f, den2 = 0.0336423032f;

constexpr int floatExponentBias = 127;
constexpr int floatMantissaBits = 23;
} // namespace

float dbToGain (float decibels) noexcept
{
    // Outside this span the exponent field would wrap; NaN lands at the bottom.
    const auto x = decibels >= minGainDb ? (decibels <= maxGainDb ? decibels : maxGainDb) : minGainDb;

    const auto y = x * log2Of10Over20;
    const auto whole = std::signbit (y) ? (int) y - 1 : (int) y;
    const auto f = y - (float) whole;

    const auto bits = (std::uint32_t) (whole + floatExponentBias) << floatMantissaBits;
    float powerOfTwo;
    std::memcpy (&powerOfTwo, &bits, sizeof (powerOfTwo));

    const auto f2 = f * f;
    const auto fraction = (1.0f + num1 * f + num2 * f2) / (1.0f + den1 * f + den2 * f2);
    return fraction * powerOfTwo;
}

void downmixToMono (float* first, const float* second, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        first[i] = 0.5f * (first[i] + second[i]);
}

void invertGate (float* output, const float* gate, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        output[i] = gate[i] < 0.0f || gate[i] > 0.0f ? 0.0f : 1.0f;
}

void addBuffers (float* destination, const float* a, const float* b, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = a[i] + b[i];
}
} // namespace zelk
