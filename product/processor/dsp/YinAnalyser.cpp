#include "product/processor/dsp/YinAnalyser.h"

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

// The minimum search reads up to four values past the last lag.
constexpr std::size_t searchPadding = 4;

constexpr float square (float x) noexcept { return x * x; }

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

    // r(0) is the frame energy E. For lag t, head(t) + tail(t) (the energies
    // of x[0..n-1-t] and x[t..n-1]) is 2E less the squares the lag drops from
    // either end, x[k]^2 + x[n-1-k]^2 for k < t. The difference function with
    // overlap correction, D(t) = (head(t) + tail(t) - 2 r(t)) w(t), replaces
    // r(t) for 0 < t < n/2 (D(0) is 0 by definition), and the cumulative mean
    // normalised difference d'(t) = t D(t) / (D(1) + ... + D(t)) goes to d.
    // One pass over the lags makes both running sums and d'.
    const float twiceTotal = r[0] + r[0];
    r[0] = 0.0f;
    d[0] = 1.0f;
#if ZELK_YIN_SSE2
    {
        // Four lags t = 4i + 1 .. 4i + 4 per step, which drop the squares of
        // k = 4i .. 4i + 3: the running sums go four at a time within a
        // vector, carried from one step to the next in all four lanes. The
        // last step's lag n/2 is padding, past everything read below.
        const auto twice = _mm_set1_ps (twiceTotal);
        const auto two = _mm_set1_ps (2.0f);
        const auto four = _mm_set1_ps (4.0f);
        auto lag = _mm_setr_ps (1.0f, 2.0f, 3.0f, 4.0f);
        auto dropped = _mm_setzero_ps(); // squares dropped by the lags so far
        auto sum = _mm_setzero_ps(); // D so far
        for (int k = 0; k < half; k += 4)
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
#else
    {
        float dropped = 0.0f, sum = 0.0f;
        for (int t = 1; t < half; ++t)
        {
            dropped += square (x[t - 1]) + square (x[n - t]);
            r[t] = ((twiceTotal - dropped) - 2.0f * r[t]) * weight[t];
            sum += r[t];
            d[t] = (float) t * r[t] / sum;
        }
    }
#endif

    // The lowest local minimum, refined by the vertex of a parabola through it
    // and its neighbours. After a minimum the search steps over its
    // neighbour. Frames without energy give 0/0 here: such lags count as
    // minima whose vertex compares false and finds nothing.
    auto best = 1.0f;
    int bestLag = 1;
    int limit = half - 1;
#if ZELK_YIN_SSE2
    // Four lags at a time: t is a local minimum unless d'(t) >= d'(t-1) or
    // d'(t) > d'(t+1) (the negated compares keep NaN a minimum, as above),
    // and the vertices of all four are computed at once, in the same
    // single-precision operations as consider(). Noise gives a minimum at
    // every third lag or so, at unpredictable places; only a minimum whose
    // vertex beats the best so far (a handful per frame) takes a branch.
    //
    // Every lag is looked at, not only those from `next` on: a lag right
    // after a minimum can only be a minimum itself when one of the two is
    // NaN, and then its own vertex is NaN and compares false. Skipping it or
    // not changes nothing.
    const auto eighth = _mm_set1_ps (0.0625f);
    const auto halfOf = _mm_set1_ps (0.5f);
    // Covers the relative rounding of the two products and the quotient
    // (three roundings of 2^-24 each), and the absolute one of values near
    // the smallest normal.
    const auto vertexSlack = _mm_set1_ps (1.0f + 0x1p-20f);
    const auto smallest = _mm_set1_ps (std::numeric_limits<float>::min());
    for (int base = 1; base < limit; base += 4)
    {
        const auto centre = _mm_loadu_ps (d + base);
        const auto below = _mm_loadu_ps (d + base - 1);
        const auto above = _mm_loadu_ps (d + base + 1); // may read into the padding past half
        const auto minima = _mm_and_ps (_mm_cmpnge_ps (centre, below), _mm_cmpngt_ps (centre, above));

        const auto slope = _mm_sub_ps (above, below);
        const auto curvature = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (above, below), halfOf), centre);
        const auto numerator = _mm_mul_ps (eighth, _mm_mul_ps (slope, slope));

        // A vertex centre - numerator / curvature can only beat the best when
        // (centre - best) curvature <= numerator, give or take rounding: at a
        // minimum the curvature is never negative. That test needs no
        // division, and with the slack it passes every lane whose vertex,
        // divided exactly as below, is lower than the best (and a few more);
        // the division is left to the few lanes that pass.
        const auto excess = _mm_mul_ps (_mm_sub_ps (centre, _mm_set1_ps (best)), curvature);
        const auto passes = _mm_cmple_ps (excess, _mm_add_ps (_mm_mul_ps (numerator, vertexSlack), smallest));
        if (_mm_movemask_ps (_mm_and_ps (minima, passes)) == 0)
            continue;

        const auto vertex = _mm_sub_ps (centre, _mm_div_ps (numerator, curvature));
        auto better = (unsigned) _mm_movemask_ps (_mm_and_ps (minima, _mm_cmplt_ps (vertex, _mm_set1_ps (best))));
        if (better == 0)
            continue;

        float vertices[4];
        _mm_storeu_ps (vertices, vertex);
        while (better != 0)
        {
            const int lane = __builtin_ctz (better);
            better &= better - 1;
            const int t = base + lane;
            if (t >= limit)
                break;
            const auto v = vertices[lane];
            if (v < best)
            {
                best = v;
                bestLag = t;
                if (v < goodMinimum)
                    limit = std::min (limit, t + t / 5 + 1);
            }
        }
    }
#else
    int next = 1; // the first lag still to look at
    const auto consider = [&] (int t) noexcept
    {
        const auto v = d[t] - 0.0625f * square (d[t + 1] - d[t - 1]) / ((d[t + 1] + d[t - 1]) * 0.5f - d[t]);
        if (v < best)
        {
            best = v;
            bestLag = t;
            if (v < goodMinimum)
                limit = std::min (limit, t + t / 5 + 1);
        }
        next = t + 2;
    };

    for (int t = 1; t < limit; t = std::max (t + 1, next))
        if (! (d[t] >= d[t - 1] || d[t] > d[t + 1]))
            consider (t);
#endif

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
