#include "product/processor/dsp/SpectralFeatures.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define ZELK_SPECTRAL_SSE2 1
#else
    #define ZELK_SPECTRAL_SSE2 0
#endif

namespace zelk
{
void computeMagnitudes (const float* re, const float* im, float* out, int count, float scale) noexcept
{
    int k = 0;

#if ZELK_SPECTRAL_SSE2
    // std::sqrt keeps the compiler from vectorising (it may have to set
    // errno); the operand here is never negative, and SQRTPS rounds exactly
    // as the scalar square root does, so the results are the same.
    const auto s = _mm_set1_ps (scale);
    for (; k + 4 <= count; k += 4)
    {
        const auto r = _mm_loadu_ps (re + k);
        const auto i = _mm_loadu_ps (im + k);
        const auto power = _mm_add_ps (_mm_mul_ps (r, r), _mm_mul_ps (i, i));
        _mm_storeu_ps (out + k, _mm_mul_ps (_mm_sqrt_ps (power), s));
    }
#endif

    for (; k < count; ++k)
        out[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]) * scale;
}

namespace
{
// The centroid of bins startBin..endBin-1 over magnitudes that a source
// gives four at a time (as a vector, for bins i..i+3) or one at a time.
// Partial sums in several lanes: the additions of one sum no longer wait for
// each other. In double precision the changed order of the additions is far
// below anything the brightness gate can see. Each bin's weight is its index
// times the spacing, exactly as in the plain loop.
template <typename Four, typename One>
CentroidResult centroidOf (int count, double sampleRate, int startBin, int endBin, Four fourAt, One oneAt) noexcept
{
    if (endBin < 0 || endBin > count)
        endBin = count;
    if (startBin < 0)
        startBin = 0;

    if (count < 2 || startBin >= endBin)
        return {};

    const auto spacing = sampleRate * 0.5 / (double) (count - 1); // Hz per bin

    double sum = 0.0;
    double weightedSum = 0.0;
    int i = startBin;

#if ZELK_SPECTRAL_SSE2
    {
        const auto s = _mm_set1_pd (spacing);
        const auto four = _mm_set1_pd (4.0);
        auto index01 = _mm_set_pd ((double) (i + 1), (double) i);
        auto index23 = _mm_set_pd ((double) (i + 3), (double) (i + 2));
        auto sum01 = _mm_setzero_pd(), sum23 = _mm_setzero_pd();
        auto weighted01 = _mm_setzero_pd(), weighted23 = _mm_setzero_pd();

        for (; i + 4 <= endBin; i += 4)
        {
            const auto m = fourAt (i);
            const auto m01 = _mm_cvtps_pd (m);
            const auto m23 = _mm_cvtps_pd (_mm_movehl_ps (m, m));
            sum01 = _mm_add_pd (sum01, m01);
            sum23 = _mm_add_pd (sum23, m23);
            weighted01 = _mm_add_pd (weighted01, _mm_mul_pd (_mm_mul_pd (index01, s), m01));
            weighted23 = _mm_add_pd (weighted23, _mm_mul_pd (_mm_mul_pd (index23, s), m23));
            index01 = _mm_add_pd (index01, four);
            index23 = _mm_add_pd (index23, four);
        }

        double lanes[4];
        _mm_storeu_pd (lanes, sum01);
        _mm_storeu_pd (lanes + 2, sum23);
        sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
        _mm_storeu_pd (lanes, weighted01);
        _mm_storeu_pd (lanes + 2, weighted23);
        weightedSum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
#else
    (void) fourAt;
#endif

    for (; i < endBin; ++i)
    {
        const auto m = (double) oneAt (i);
        sum += m;
        weightedSum += (double) i * spacing * m;
    }

    CentroidResult result;
    result.magnitudeSum = sum;
    result.centroid = sum > 0.0 ? (float) (weightedSum / sum) : 0.0f;
    return result;
}
} // namespace

CentroidResult spectralCentroid (const float* magnitudes, int count, double sampleRate, int startBin, int endBin) noexcept
{
    return centroidOf (
        count, sampleRate, startBin, endBin,
#if ZELK_SPECTRAL_SSE2
        [magnitudes] (int i) noexcept { return _mm_loadu_ps (magnitudes + i); },
#else
        nullptr,
#endif
        [magnitudes] (int i) noexcept { return magnitudes[i]; });
}

CentroidResult spectralCentroidOfSpectrum (const float* spectrum, int count, double sampleRate, int startBin, int endBin, float scale) noexcept
{
    // Each magnitude is made exactly as computeMagnitudes() makes it.
    return centroidOf (
        count, sampleRate, startBin, endBin,
#if ZELK_SPECTRAL_SSE2
        [spectrum, scales = _mm_set1_ps (scale)] (int i) noexcept
        {
            const auto a = _mm_loadu_ps (spectrum + 2 * i); // re, im of bins i, i + 1
            const auto b = _mm_loadu_ps (spectrum + 2 * i + 4); // of bins i + 2, i + 3
            const auto re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
            const auto im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
            const auto power = _mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im));
            return _mm_mul_ps (_mm_sqrt_ps (power), scales);
        },
#else
        nullptr,
#endif
        [spectrum, scale] (int i) noexcept
        {
            const auto re = spectrum[2 * i];
            const auto im = spectrum[2 * i + 1];
            return std::sqrt (re * re + im * im) * scale;
        });
}
} // namespace zelk
