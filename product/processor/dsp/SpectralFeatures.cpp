#include "product/processor/dsp/SpectralFeatures.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define ZELK_SPECTRAL_SSE2 1
#else
    #define ZELK_SPECTRAL_SSE2 0
#endif

#if ZELK_SPECTRAL_SSE2 && ZELK_AVX2_FORMS
    #include <immintrin.h>
    #define ZELK_SPECTRAL_AVX2 1
#else
    #define ZELK_SPECTRAL_AVX2 0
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
// The bins from i to endBin one at a time, after the partial sums of the
// groups before them, and the centroid of it all.
template <typename One>
CentroidResult finishCentroid (double sum, double weightedSum, int i, int endBin, double spacing, One oneAt) noexcept
{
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

// The centroid's partial sums in the lanes of centroidOf(): bin i of a group
// of four goes to lane i - first.
struct CentroidLanes
{
    double sum[4] = {};
    double weighted[4] = {};

    [[nodiscard]] double total() const noexcept { return (sum[0] + sum[1]) + (sum[2] + sum[3]); }
    [[nodiscard]] double weightedTotal() const noexcept { return (weighted[0] + weighted[1]) + (weighted[2] + weighted[3]); }

    // The group of bins i..i+3, lane by lane with the vector form's
    // operations.
    void add (const float* magnitudes, int i, double spacing) noexcept
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto m = (double) magnitudes[lane];
            sum[lane] += m;
            weighted[lane] += ((double) (i + lane) * spacing) * m;
        }
    }
};

#if ZELK_SPECTRAL_SSE2
// The groups of four bins from bin i on while they end by endBin, their
// magnitudes from fourAt (i), added to the lanes: two lanes of double
// precision per vector. Returns the bin after the last group.
template <typename Four>
int addGroupsSse2 (Four fourAt, int i, int endBin, double spacing, CentroidLanes& lanes) noexcept
{
    const auto s = _mm_set1_pd (spacing);
    const auto four = _mm_set1_pd (4.0);
    auto index01 = _mm_set_pd ((double) (i + 1), (double) i);
    auto index23 = _mm_set_pd ((double) (i + 3), (double) (i + 2));
    auto sum01 = _mm_loadu_pd (lanes.sum), sum23 = _mm_loadu_pd (lanes.sum + 2);
    auto weighted01 = _mm_loadu_pd (lanes.weighted), weighted23 = _mm_loadu_pd (lanes.weighted + 2);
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

    _mm_storeu_pd (lanes.sum, sum01);
    _mm_storeu_pd (lanes.sum + 2, sum23);
    _mm_storeu_pd (lanes.weighted, weighted01);
    _mm_storeu_pd (lanes.weighted + 2, weighted23);
    return i;
}
#endif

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
    CentroidLanes lanes;
    i = addGroupsSse2 (fourAt, i, endBin, spacing, lanes);
    sum = lanes.total();
    weightedSum = lanes.weightedTotal();
#else
    (void) fourAt;
#endif

    return finishCentroid (sum, weightedSum, i, endBin, spacing, oneAt);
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

namespace
{
#if ZELK_SPECTRAL_SSE2
// The magnitudes of bins i..i+3 after the window, from the padded
// transform's even bins (stride 2): each bin (re, im) the low half of a
// 128-bit load, paired with movelh, with the operations of
// WindowFunction::applyToSpectrum() and then those of computeMagnitudes().
// Reads bins i - 1 .. i + 4 whole (four floats each): for 1 <= i and
// i + 5 <= N/2, inside the spectrum and away from its mirrored ends.
inline __m128 windowedMagnitudesOfGroup (const float* spectrum, int i, __m128 centre, __m128 side, __m128 scales) noexcept
{
    const auto load = [spectrum] (int bin) noexcept { return _mm_loadu_ps (spectrum + 4 * (std::size_t) bin); };
    const auto l0 = load (i - 1), l1 = load (i), l2 = load (i + 1), l3 = load (i + 2), l4 = load (i + 3), l5 = load (i + 4);
    const auto inner = _mm_movelh_ps (l2, l3); // bins i + 1, i + 2: above the first pair, below the second
    const auto first = _mm_sub_ps (_mm_mul_ps (centre, _mm_movelh_ps (l1, l2)), _mm_mul_ps (side, _mm_add_ps (_mm_movelh_ps (l0, l1), inner)));
    const auto second = _mm_sub_ps (_mm_mul_ps (centre, _mm_movelh_ps (l3, l4)), _mm_mul_ps (side, _mm_add_ps (inner, _mm_movelh_ps (l4, l5))));
    const auto a = _mm_mul_ps (first, first);
    const auto b = _mm_mul_ps (second, second);
    const auto power = _mm_add_ps (_mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
    return _mm_mul_ps (_mm_sqrt_ps (power), scales);
}

// The groups from bin i on while they end by endBin and stay inside (as
// above), added to the lanes. Returns the bin after the last group taken.
int windowedGroupsSse2 (const float* spectrum, int i, int endBin, int last, WindowFunction::SpectrumKernel kernel, float scale, double spacing, CentroidLanes& lanes) noexcept
{
    const auto centre = _mm_set1_ps (kernel.centre);
    const auto side = _mm_set1_ps (kernel.side);
    const auto scales = _mm_set1_ps (scale);
    return addGroupsSse2 ([=] (int bin) noexcept { return windowedMagnitudesOfGroup (spectrum, bin, centre, side, scales); },
        i, std::min (endBin, last - 1), spacing, lanes);
}
#endif

#if ZELK_SPECTRAL_AVX2
// The same with the four lanes of double precision in one 256-bit vector:
// the same operations per lane, so the same sums.
ZELK_AVX2_TARGET int windowedGroupsAvx2 (const float* spectrum, int i, int endBin, int last, WindowFunction::SpectrumKernel kernel, float scale, double spacing, CentroidLanes& lanes) noexcept
{
    const auto centre = _mm_set1_ps (kernel.centre);
    const auto side = _mm_set1_ps (kernel.side);
    const auto scales = _mm_set1_ps (scale);
    const auto s = _mm256_set1_pd (spacing);
    const auto four = _mm256_set1_pd (4.0);
    auto index = _mm256_setr_pd ((double) i, (double) (i + 1), (double) (i + 2), (double) (i + 3));
    auto sum = _mm256_loadu_pd (lanes.sum);
    auto weighted = _mm256_loadu_pd (lanes.weighted);

    for (; i + 4 <= std::min (endBin, last - 1); i += 4)
    {
        const auto m = windowedMagnitudesOfGroup (spectrum, i, centre, side, scales);
        const auto m4 = _mm256_cvtps_pd (m);
        sum = _mm256_add_pd (sum, m4);
        weighted = _mm256_add_pd (weighted, _mm256_mul_pd (_mm256_mul_pd (index, s), m4));
        index = _mm256_add_pd (index, four);
    }

    _mm256_storeu_pd (lanes.sum, sum);
    _mm256_storeu_pd (lanes.weighted, weighted);
    return i;
}
#endif
} // namespace

CentroidResult spectralCentroidOfWindowedSpectrum (const float* spectrum, int stride, const WindowFunction& window, double sampleRate, int startBin, int endBin, float scale) noexcept
{
    const int length = window.getLength();
    if (length < 2 || stride < 1)
        return {};

    // Bounds as centroidOf() takes them.
    const int last = length / 2; // the Nyquist bin
    const int count = last + 1;
    if (endBin < 0 || endBin > count)
        endBin = count;
    startBin = std::max (startBin, 0);
    if (startBin >= endBin)
        return {};

    const auto spacing = sampleRate * 0.5 / (double) (count - 1); // Hz per bin
    float magnitudes[4];
    const auto magnitudeAt = [&] (int i) noexcept
    {
        float re, im;
        window.windowedBin (spectrum, stride, i, re, im);
        return std::sqrt (re * re + im * im) * scale;
    };
    const auto groupOneByOne = [&] (int i, CentroidLanes& lanes) noexcept
    {
        for (int lane = 0; lane < 4; ++lane)
            magnitudes[lane] = magnitudeAt (i + lane);
        lanes.add (magnitudes, i, spacing);
    };

#if ! ZELK_SPECTRAL_SSE2
    (void) groupOneByOne;
    return centroidOf (count, sampleRate, startBin, endBin, nullptr, magnitudeAt);
#else
    // The groups of four and the single bins after them are those of
    // centroidOf(), and so are the sums. Inside the spectrum the padded
    // transform's groups go by vector (the AVX2 form where the processor has
    // it, with the same sums); the groups at its ends, and other strides, one
    // bin at a time.
    CentroidLanes lanes;
    int i = startBin;
    if (i == 0 && i + 4 <= endBin)
    {
        groupOneByOne (i, lanes);
        i += 4;
    }
    if (stride == 2)
    {
    #if ZELK_SPECTRAL_AVX2
        if (platform::hasAvx2())
            i = windowedGroupsAvx2 (spectrum, i, endBin, last, window.getSpectrumKernel(), scale, spacing, lanes);
        else
    #endif
            i = windowedGroupsSse2 (spectrum, i, endBin, last, window.getSpectrumKernel(), scale, spacing, lanes);
    }
    for (; i + 4 <= endBin; i += 4)
        groupOneByOne (i, lanes);

    return finishCentroid (lanes.total(), lanes.weightedTotal(), i, endBin, spacing, magnitudeAt);
#endif
}
} // namespace zelk
