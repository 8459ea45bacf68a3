#include "product/processor/dsp/YinAnalyser.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if (defined(__SSE2__) || defined(_M_X64)) && defined(__GNUC__)
    #include <emmintrin.h>
    #define ZELK_YIN_SSE2 1
#else
    #define ZELK_YIN_SSE2 0
#endif

#if ZELK_YIN_SSE2 && ZELK_AVX2_FORMS
    #include <immintrin.h>
    #define ZELK_YIN_AVX2 1
#else
    #define ZELK_YIN_AVX2 0
#endif

namespace zelk
{
namespace
{
// The overlap correction 1 + q (c1 + q (c2 + q c3)) for the normalised lag q
// in 0..1: from 1 at q = 0 to 2 at q = 1.
constexpr float overlapC1 = 0.5528f;
constexpr float overlapC2 = -0.0152f;
constexpr float overlapC3 = 0.4624f;

// Once a minimum falls below this, the search looks only about 20 % further.
constexpr float goodMinimum = 0.1f;

// The minimum search reads up to eight values past the last lag.
constexpr std::size_t searchPadding = 8;

constexpr float square (float x) noexcept { return x * x; }

// The search's state: the lowest vertex so far, its lag, and the lag the
// search stops before.
struct Search
{
    float best = 1.0f;
    int bestLag = 1;
    int limit = 0;

    // Lag t's vertex v, taken when it is lower than the best so far (lags
    // come in order).
    void take (int t, float v) noexcept
    {
        if (v < best)
        {
            best = v;
            bestLag = t;
            if (v < goodMinimum)
                limit = std::min (limit, t + t / 5 + 1);
        }
    }

    // The lanes of a vector group from lag base on whose bits are set in
    // better, lowest first, up to the limit.
    void takeLanes (int base, unsigned better, const float* vertices) noexcept
    {
        for (; better != 0; better &= better - 1)
        {
            const int lane = __builtin_ctz (better);
            if (base + lane >= limit)
                break;
            take (base + lane, vertices[lane]);
        }
    }
};

// The frame energy E is r(0). For lag t, head(t) + tail(t) (the energies of
// x[0..n-1-t] and x[t..n-1]) is 2E less the squares the lag drops from
// either end, x[k]^2 + x[n-1-k]^2 for k < t. The difference function with
// overlap correction, D(t) = (head(t) + tail(t) - 2 r(t)) w(t), replaces
// r(t) for 0 < t < n/2, and the cumulative mean normalised difference
// d'(t) = t D(t) / (D(1) + ... + D(t)) goes to d. One pass over the lags
// makes both running sums and d'. The vector forms take lags in groups from
// t = 1 on, whose last group ends at lag n/2: padding, past everything read
// later (r and w hold it).
#if ! ZELK_YIN_SSE2
void lagPassPlain (const float* x, int n, float* r, float* d, const float* weight, float twiceTotal) noexcept
{
    float dropped = 0.0f, sum = 0.0f;
    for (int t = 1; t < n / 2; ++t)
    {
        dropped += square (x[t - 1]) + square (x[n - t]);
        r[t] = ((twiceTotal - dropped) - 2.0f * r[t]) * weight[t];
        sum += r[t];
        d[t] = (float) t * r[t] / sum;
    }
}

// The lowest local minimum of d' before the limit, refined by the vertex of
// a parabola through it and its neighbours. After a minimum the search steps
// over its neighbour. Frames without energy give 0/0 in d': such lags count
// as minima whose vertex compares false and finds nothing.
void searchPlain (const float* d, Search& search) noexcept
{
    int next = 1; // the first lag still to look at
    for (int t = 1; t < search.limit; t = std::max (t + 1, next))
        if (! (d[t] >= d[t - 1] || d[t] > d[t + 1]))
        {
            search.take (t, d[t] - 0.0625f * square (d[t + 1] - d[t - 1]) / ((d[t + 1] + d[t - 1]) * 0.5f - d[t]));
            next = t + 2;
        }
}
#endif

#if ZELK_YIN_SSE2
// The running sum of four values within a vector: (a, a + b, a + b + c,
// a + b + c + d), in two steps of shifted additions.
inline __m128 runningSumOfFour (__m128 v) noexcept
{
    v = _mm_add_ps (v, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 4)));
    return _mm_add_ps (v, _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (v), 8)));
}

inline __m128 lastOfFour (__m128 v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3));
}

// Four lags t = k + 1 .. k + 4 per step, which drop the squares of
// k .. k + 3: the running sums go four at a time within a vector, carried
// from one step to the next in all four lanes.
void lagPassSse2 (const float* x, int n, float* r, float* d, const float* weight, float twiceTotal) noexcept
{
    const auto twice = _mm_set1_ps (twiceTotal);
    const auto two = _mm_set1_ps (2.0f);
    const auto four = _mm_set1_ps (4.0f);
    auto lag = _mm_setr_ps (1.0f, 2.0f, 3.0f, 4.0f);
    auto dropped = _mm_setzero_ps(); // squares dropped by the lags so far
    auto sum = _mm_setzero_ps(); // D so far
    for (int k = 0; k < n / 2; k += 4)
    {
        const auto front = _mm_load_ps (x + k);
        const auto end = _mm_load_ps (x + n - 4 - k);
        const auto back = _mm_shuffle_ps (end, end, _MM_SHUFFLE (0, 1, 2, 3)); // x[n-1-k] first
        dropped = _mm_add_ps (lastOfFour (dropped), runningSumOfFour (_mm_add_ps (_mm_mul_ps (front, front), _mm_mul_ps (back, back))));

        const auto difference = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (twice, dropped), _mm_mul_ps (two, _mm_loadu_ps (r + k + 1))), _mm_loadu_ps (weight + k + 1));
        _mm_storeu_ps (r + k + 1, difference);

        sum = _mm_add_ps (lastOfFour (sum), runningSumOfFour (difference));
        _mm_storeu_ps (d + k + 1, _mm_div_ps (_mm_mul_ps (lag, difference), sum));
        lag = _mm_add_ps (lag, four);
    }
}

// The search, four lags at a time: t is a local minimum unless
// d'(t) >= d'(t-1) or d'(t) > d'(t+1) (the negated compares keep NaN a
// minimum, as in the plain search), and the vertices of all four come from
// the same single-precision operations. Noise gives a minimum at every third
// lag or so, at unpredictable places; only a minimum whose vertex beats the
// best so far (a handful per frame) takes a branch.
//
// Every lag is looked at, not only those after a minimum's neighbour: a lag
// right after a minimum can only be a minimum itself when one of the two is
// NaN, and then its own vertex is NaN and compares false.
//
// A vertex centre - numerator / curvature can only beat the best when
// (centre - best) curvature <= numerator, give or take rounding: at a
// minimum the curvature is never negative. That test needs no division, and
// with its slack (the relative rounding of the two products and the
// quotient, three roundings of 2^-24 each, and the absolute one of values
// near the smallest normal) it passes every lane whose vertex, divided
// exactly as below, is lower than the best, and a few more; the division is
// left to the few lanes that pass.
void searchSse2 (const float* d, Search& search) noexcept
{
    const auto eighth = _mm_set1_ps (0.0625f);
    const auto halfOf = _mm_set1_ps (0.5f);
    const auto vertexSlack = _mm_set1_ps (1.0f + 0x1p-20f);
    const auto smallest = _mm_set1_ps (std::numeric_limits<float>::min());
    for (int base = 1; base < search.limit; base += 4)
    {
        const auto centre = _mm_loadu_ps (d + base);
        const auto below = _mm_loadu_ps (d + base - 1);
        const auto above = _mm_loadu_ps (d + base + 1); // may read into the padding
        const auto minima = _mm_and_ps (_mm_cmpnge_ps (centre, below), _mm_cmpngt_ps (centre, above));

        const auto slope = _mm_sub_ps (above, below);
        const auto curvature = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (above, below), halfOf), centre);
        const auto numerator = _mm_mul_ps (eighth, _mm_mul_ps (slope, slope));

        const auto best = _mm_set1_ps (search.best);
        const auto excess = _mm_mul_ps (_mm_sub_ps (centre, best), curvature);
        const auto passes = _mm_cmple_ps (excess, _mm_add_ps (_mm_mul_ps (numerator, vertexSlack), smallest));
        if (_mm_movemask_ps (_mm_and_ps (minima, passes)) == 0)
            continue;

        const auto vertex = _mm_sub_ps (centre, _mm_div_ps (numerator, curvature));
        auto better = (unsigned) _mm_movemask_ps (_mm_and_ps (minima, _mm_cmplt_ps (vertex, best)));
        float vertices[4];
        _mm_storeu_ps (vertices, vertex);
        search.takeLanes (base, better, vertices);
    }
}
#endif

#if ZELK_YIN_AVX2
// The same two passes eight lags at a time, with the same operations per
// lane: the search finds the same minimum, and the running sums differ from
// the four-lane ones only in the order of their additions.
ZELK_AVX2_TARGET inline __m256 runningSumOfEight (__m256 v) noexcept
{
    // Within each half, then the first half's total carried into the second.
    v = _mm256_add_ps (v, _mm256_castsi256_ps (_mm256_slli_si256 (_mm256_castps_si256 (v), 4)));
    v = _mm256_add_ps (v, _mm256_castsi256_ps (_mm256_slli_si256 (_mm256_castps_si256 (v), 8)));
    const auto lastOfHalves = _mm256_permute_ps (v, _MM_SHUFFLE (3, 3, 3, 3));
    return _mm256_add_ps (v, _mm256_permute2f128_ps (lastOfHalves, lastOfHalves, 0x08)); // (0, first half's last)
}

ZELK_AVX2_TARGET inline __m256 lastOfEight (__m256 v) noexcept
{
    return _mm256_permutevar8x32_ps (v, _mm256_set1_epi32 (7));
}

ZELK_AVX2_TARGET void lagPassAvx2 (const float* x, int n, float* r, float* d, const float* weight, float twiceTotal) noexcept
{
    const auto twice = _mm256_set1_ps (twiceTotal);
    const auto two = _mm256_set1_ps (2.0f);
    const auto eight = _mm256_set1_ps (8.0f);
    const auto reversed = _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0);
    auto lag = _mm256_setr_ps (1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f);
    auto dropped = _mm256_setzero_ps();
    auto sum = _mm256_setzero_ps();
    for (int k = 0; k < n / 2; k += 8)
    {
        const auto front = _mm256_load_ps (x + k);
        const auto back = _mm256_permutevar8x32_ps (_mm256_load_ps (x + n - 8 - k), reversed); // x[n-1-k] first
        dropped = _mm256_add_ps (lastOfEight (dropped), runningSumOfEight (_mm256_add_ps (_mm256_mul_ps (front, front), _mm256_mul_ps (back, back))));

        const auto difference = _mm256_mul_ps (_mm256_sub_ps (_mm256_sub_ps (twice, dropped), _mm256_mul_ps (two, _mm256_loadu_ps (r + k + 1))), _mm256_loadu_ps (weight + k + 1));
        _mm256_storeu_ps (r + k + 1, difference);

        sum = _mm256_add_ps (lastOfEight (sum), runningSumOfEight (difference));
        _mm256_storeu_ps (d + k + 1, _mm256_div_ps (_mm256_mul_ps (lag, difference), sum));
        lag = _mm256_add_ps (lag, eight);
    }
}

ZELK_AVX2_TARGET void searchAvx2 (const float* d, Search& search) noexcept
{
    const auto eighth = _mm256_set1_ps (0.0625f);
    const auto halfOf = _mm256_set1_ps (0.5f);
    const auto vertexSlack = _mm256_set1_ps (1.0f + 0x1p-20f);
    const auto smallest = _mm256_set1_ps (std::numeric_limits<float>::min());
    for (int base = 1; base < search.limit; base += 8)
    {
        const auto centre = _mm256_loadu_ps (d + base);
        const auto below = _mm256_loadu_ps (d + base - 1);
        const auto above = _mm256_loadu_ps (d + base + 1);
        const auto minima = _mm256_and_ps (_mm256_cmp_ps (centre, below, _CMP_NGE_UQ), _mm256_cmp_ps (centre, above, _CMP_NGT_UQ));

        const auto slope = _mm256_sub_ps (above, below);
        const auto curvature = _mm256_sub_ps (_mm256_mul_ps (_mm256_add_ps (above, below), halfOf), centre);
        const auto numerator = _mm256_mul_ps (eighth, _mm256_mul_ps (slope, slope));

        const auto best = _mm256_set1_ps (search.best);
        const auto excess = _mm256_mul_ps (_mm256_sub_ps (centre, best), curvature);
        const auto passes = _mm256_cmp_ps (excess, _mm256_add_ps (_mm256_mul_ps (numerator, vertexSlack), smallest), _CMP_LE_OQ);
        if (_mm256_movemask_ps (_mm256_and_ps (minima, passes)) == 0)
            continue;

        const auto vertex = _mm256_sub_ps (centre, _mm256_div_ps (numerator, curvature));
        auto better = (unsigned) _mm256_movemask_ps (_mm256_and_ps (minima, _mm256_cmp_ps (vertex, best, _CMP_LT_OQ)));
        float vertices[8];
        _mm256_storeu_ps (vertices, vertex);
        search.takeLanes (base, better, vertices);
    }
}
#endif
} // namespace

void YinAnalyser::release() noexcept
{
    fft.setSize (0);
    padded.release();
    spectrum.release();
    power.release();
    autocorrelation.release();
    cmnd.release();
    overlapWeight.release();
    frameSize = 0;
    wide = false;
}

bool YinAnalyser::setFrameSize (int requested)
{
    if (requested <= 0)
    {
        release();
        return false;
    }

    const auto order = std::clamp ((int) (std::log2 ((float) requested) + 0.5f), 3, 15);
    const auto n = 1 << order;
    if (n == frameSize)
        return true;

    release();

    // Zero padding to 2n keeps every lag below n free of circular wrap. The
    // same transform gives the frame's own n-point spectrum in its even bins,
    // which the caller may use instead of a transform of its own.
    const auto half = (std::size_t) n / 2;
    const auto twice = 2 * (std::size_t) n;
    if (! fft.setSize (2 * n)
        || ! padded.allocate (twice)
        || ! spectrum.allocate (twice + 2)
        || ! power.allocate (twice + 2)
        || ! autocorrelation.allocate (twice)
        || ! cmnd.allocate (half + searchPadding)
        || ! overlapWeight.allocate (half + 1))
    {
        release();
        return false;
    }
    padded.zero();

    // The normalised lag is accumulated step by step in single precision, as
    // the correction was fitted that way.
    const auto dq = 1.0f / (float) half;
    auto q = 0.0f;
    overlapWeight[0] = 1.0f;
    for (std::size_t t = 1; t <= half; ++t) // lag N/2 only pads the last group of four below
    {
        q += dq;
        overlapWeight[t] = 1.0f + q * (overlapC1 + q * (overlapC2 + q * overlapC3));
    }

    frameSize = n;
    // Eight lags per step need n/2 to be a multiple of eight.
    wide = platform::hasAvx2() && n >= 16;
    return true;
}

YinAnalyser::Result YinAnalyser::analyse (const float* frame) noexcept
{
    if (frameSize == 0)
        return {};

    std::memmove (padded.data(), frame, (std::size_t) frameSize * sizeof (float));
    return analyseFrameBuffer();
}

YinAnalyser::Result YinAnalyser::analyseFrameBuffer() noexcept
{
    if (frameSize == 0)
        return {};

    const int n = frameSize;
    const int half = n / 2;
    const float* x = padded.data();
    float* r = autocorrelation.data();
    float* d = cmnd.data();
    const float* weight = overlapWeight.data();

    // The upper half of the padded buffer stays zero from setFrameSize on.
    fft.forward (x, spectrum.data());
    fft.autocorrelationOfSpectrum (spectrum.data(), power.data(), r);

    const float twiceTotal = r[0] + r[0]; // r(0) is the frame energy
    r[0] = 0.0f; // D(0) is 0 by definition
    d[0] = 1.0f;

    Search search;
    search.limit = half - 1;
#if ZELK_YIN_AVX2
    if (wide)
    {
        lagPassAvx2 (x, n, r, d, weight, twiceTotal);
        searchAvx2 (d, search);
    }
    else
#endif
    {
#if ZELK_YIN_SSE2
        lagPassSse2 (x, n, r, d, weight, twiceTotal);
        searchSse2 (d, search);
#else
        lagPassPlain (x, n, r, d, weight, twiceTotal);
        searchPlain (d, search);
#endif
    }
    const auto best = search.best;
    const auto bestLag = search.bestLag;

    // Sub-sample lag from the difference function itself.
    const auto a = r[bestLag - 1];
    const auto b = r[bestLag];
    const auto c = r[bestLag + 1];
    const auto w = (c - a) * 0.25f;
    const auto z = (a + c) * 0.5f - b;
    const auto offset = std::abs (w) < std::abs (z) ? -w / z : 0.0f;

    Result result;
    result.periodicity = std::clamp (1.0f - best, 0.0f, 1.0f);
    result.frequency = 1.0f / ((float) bestLag + offset);
    return result;
}
} // namespace zelk
