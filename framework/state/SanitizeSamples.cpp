#include "framework/state/SanitizeSamples.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define ZELK_SANITIZE_SSE2 1
#else
    #define ZELK_SANITIZE_SSE2 0
#endif

namespace zelk
{
namespace
{
// A limit that is negative or not a number would make the clamp meaningless.
template <typename SampleType>
SampleType usableLimit (SampleType limit) noexcept
{
    return limit >= SampleType (0) ? limit : SampleType (0);
}

template <typename SampleType, typename Bits>
SampleType sanitizeOne (SampleType sample, Bits mask, SampleType limit) noexcept
{
    Bits bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    const Bits exponent = bits & mask;

    if (exponent == mask || exponent == 0)
        return SampleType (0);

    return std::min (std::max (sample, -limit), limit);
}

template <typename SampleType>
void sanitizeScalar (SampleType* samples, int begin, int end, const SanitizeLimits<SampleType>& limits, SampleType limit) noexcept
{
    for (int i = begin; i < end; ++i)
        samples[i] = sanitizeOne (samples[i], limits.exponentMask, limit);
}
} // namespace

void sanitizeSamples (float* samples, int numSamples, const SanitizeLimits<float>& limits) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return;

    const float limit = usableLimit (limits.limit);
    int i = 0;

#if ZELK_SANITIZE_SSE2
    // Four samples at a time: the exponent test runs on the bit patterns (so it
    // holds whatever the denormals-are-zero mode is), the clamp on the values.
    const __m128i mask = _mm_set1_epi32 (static_cast<int> (limits.exponentMask));
    const __m128i zero = _mm_setzero_si128();
    const __m128 upper = _mm_set1_ps (limit);
    const __m128 lower = _mm_set1_ps (-limit);

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 x = _mm_loadu_ps (samples + i);
        const __m128i exponent = _mm_and_si128 (_mm_castps_si128 (x), mask);
        const __m128i reject = _mm_or_si128 (_mm_cmpeq_epi32 (exponent, mask), _mm_cmpeq_epi32 (exponent, zero));
        x = _mm_andnot_ps (_mm_castsi128_ps (reject), x);
        x = _mm_min_ps (_mm_max_ps (x, lower), upper);
        _mm_storeu_ps (samples + i, x);
    }
#endif

    sanitizeScalar (samples, i, numSamples, limits, limit);
}

void sanitizeSamples (double* samples, int numSamples, const SanitizeLimits<double>& limits) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return;

    const double limit = usableLimit (limits.limit);
    int i = 0;

#if ZELK_SANITIZE_SSE2
    // SSE2 has no 64-bit compare, but a double's exponent lies wholly in its
    // upper 32 bits: compare those and spread the answer over the whole lane.
    // A mask with bits in the lower half goes the scalar way.
    if ((limits.exponentMask & 0xffffffffu) == 0)
    {
        const auto maskHigh = static_cast<int> (static_cast<std::uint32_t> (limits.exponentMask >> 32));
        const __m128i mask = _mm_set_epi32 (maskHigh, 0, maskHigh, 0);
        const __m128i zero = _mm_setzero_si128();
        const __m128d upper = _mm_set1_pd (limit);
        const __m128d lower = _mm_set1_pd (-limit);

        const auto cleanPair = [&] (__m128d x) noexcept
        {
            const __m128i exponent = _mm_and_si128 (_mm_castpd_si128 (x), mask);
            const __m128i rejectHalves = _mm_or_si128 (_mm_cmpeq_epi32 (exponent, mask), _mm_cmpeq_epi32 (exponent, zero));
            const __m128i reject = _mm_shuffle_epi32 (rejectHalves, _MM_SHUFFLE (3, 3, 1, 1));
            x = _mm_andnot_pd (_mm_castsi128_pd (reject), x);
            return _mm_min_pd (_mm_max_pd (x, lower), upper);
        };

        for (; i + 4 <= numSamples; i += 4)
        {
            _mm_storeu_pd (samples + i, cleanPair (_mm_loadu_pd (samples + i)));
            _mm_storeu_pd (samples + i + 2, cleanPair (_mm_loadu_pd (samples + i + 2)));
        }
    }
#endif

    sanitizeScalar (samples, i, numSamples, limits, limit);
}
} // namespace zelk
