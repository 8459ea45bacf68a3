/*
 * Single-precision sample helpers: fast dB and gain conversions that split a value into a power of
 * two, written straight into a float's exponent field, and a rational fit for the remainder, plus
 * per-block loops for downmixing, gate inversion, gate run lengths and buffer sums. dbToGain and
 * fastExp2 clamp before calling exp2InNormalSpan, and gainToDb reverses the split by reading the
 * exponent and fitting the mantissa.
 */
#include "product/processor/dsp/SampleFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTRA_SAMPLES_SSE2 1
#else
    #define KESTRA_SAMPLES_SSE2 0
#endif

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

namespace
{
// 2^y for y inside the span where the exponent field holds a normal float.
float exp2InNormalSpan (float y) noexcept
{
    // Rounds toward minus infinity so f stays in 0..1: y = -1.5 gives whole -2 and f 0.5; a
    // negative whole number such as -2 gives whole -3 and f 1, which the fit also covers.
    const auto whole = std::signbit (y) ? (int) y - 1 : (int) y;
    const auto f = y - (float) whole;

    // With a zero mantissa this is exactly 2^whole; the callers' clamps keep whole + 127 within
    // the normal exponents.
    const auto bits = (std::uint32_t) (whole + floatExponentBias) << floatMantissaBits;
    float powerOfTwo;
    std::memcpy (&powerOfTwo, &bits, sizeof (powerOfTwo));

    const auto f2 = f * f;
    const auto fraction = (1.0f + num1 * f + num2 * f2) / (1.0f + den1 * f + den2 * f2);
    return fraction * powerOfTwo;
}

constexpr float minGainOctaves = minGainDb * log2Of10Over20;
constexpr float maxGainOctaves = maxGainDb * log2Of10Over20;

// log2 (m) for a mantissa moved into 2..4, as a rational fit.
constexpr float logNum2 = 0.7114995f, logNum1 = 2.1369512f, logNum0 = -2.8286488f;
constexpr float logDen1 = 1.4033582f, logDen2 = 0.12113383f;
constexpr float decibelsPerOctave = 6.0205999132796f; // 20 log10 (2)
} // namespace

float dbToGain (float decibels) noexcept
{
    // Outside this span the exponent field would wrap; NaN lands at the bottom.
    const auto x = decibels >= minGainDb ? (decibels <= maxGainDb ? decibels : maxGainDb) : minGainDb;
    return exp2InNormalSpan (x * log2Of10Over20);
}

float fastExp2 (float octaves) noexcept
{
    const auto y = octaves >= minGainOctaves ? (octaves <= maxGainOctaves ? octaves : maxGainOctaves) : minGainOctaves;
    return exp2InNormalSpan (y);
}

float gainToDb (float gain) noexcept
{
    if (! (gain > 0.0f))
        return gainToDbFloor;

    std::uint32_t bits;
    std::memcpy (&bits, &gain, sizeof (bits));
    // Keeps the mantissa and sets the exponent so that m lies in 2..4; the exponent below is
    // counted from 128 to match.
    const auto mantissaBits = (bits & 0xC07FFFFFu) | 0x40000000u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));
    const auto exponent = (int) ((bits >> 23) & 0xFFu) - 128;

    // Example: gain 1 has exponent field 127 and m = 2, so exponent is -1 and the fit's log2 (2),
    // about 1, sums to 0 dB.
    const auto log2OfGain = (logNum2 * m * m + logNum1 * m + logNum0) / (1.0f + logDen1 * m + logDen2 * m * m)
                            + (float) exponent;
    return log2OfGain * decibelsPerOctave;
}

void downmixToMono (float* first, const float* second, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        first[i] = 0.5f * (first[i] + second[i]);
}

void invertGate (float* output, const float* gate, int numSamples) noexcept
{
    // NaN fails both comparisons, so a NaN gate value inverts to 1.
    for (int i = 0; i < numSamples; ++i)
        output[i] = gate[i] < 0.0f || gate[i] > 0.0f ? 0.0f : 1.0f;
}

int leadingRunOf (const float* samples, int numSamples, bool nonZero) noexcept
{
    int i = 0;
#if KESTRA_SAMPLES_SSE2
    const auto zero = _mm_setzero_ps();
    const auto wanted = nonZero ? 0xf : 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto x = _mm_loadu_ps (samples + i);
        // Only a group that is entirely of the wanted kind is skipped; the first mixed group stops
        // here and the loop below finds the exact sample.
        if (_mm_movemask_ps (_mm_or_ps (_mm_cmplt_ps (x, zero), _mm_cmpgt_ps (x, zero))) != wanted)
            break;
    }
#endif
    // NaN fails both comparisons, so it counts as a gap, as in the vector test.
    while (i < numSamples && (samples[i] < 0.0f || samples[i] > 0.0f) == nonZero)
        ++i;
    return i;
}

void addBuffers (float* destination, const float* a, const float* b, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = a[i] + b[i];
}
} // namespace zelk
