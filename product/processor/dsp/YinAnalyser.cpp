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

// A running sum out[i] = in[0] + ... + in[i] is one long chain of dependent
// additions, each waiting for the one before. Here it runs as several chains
// over as many equal segments side by side (the last few values continue the
// last chain), each segment still without the sum of the segments before it.
template <int chains>
void runningSumChains (const float* in, float* out, int n) noexcept
{
    const int segment = n / chains;
    float acc[static_cast<std::size_t> (chains)] = {};
    for (int i = 0; i < segment; ++i)
        for (int k = 0; k < chains; ++k)
        {
            acc[k] += in[k * segment + i];
            out[k * segment + i] = acc[k];
        }
    for (int i = chains * segment; i < n; ++i)
    {
        acc[chains - 1] += in[i];
        out[i] = acc[chains - 1];
    }
}

// What each segment of runningSumChains' output lacks: the completed sum of
// the segments before it (offsets[0] is 0). Adding offsets[k] to segment k
// (to the end for the last) completes the running sum.
template <int chains>
void segmentOffsets (const float* out, int n, float* offsets) noexcept
{
    const int segment = n / chains;
    for (int k = 0; k < chains; ++k)
        offsets[k] = 0.0f;
    if (segment == 0)
        return;
    for (int k = 1; k < chains; ++k)
        offsets[k] = out[k * segment - 1] + offsets[k - 1];
}

// The energies' running sum shares its loop with the frame energy, whose
// conversions to double precision set the pace there: four chains keep up.
// The difference's running sum has a loop of its own, where eight chains
// keep the additions busy.
constexpr int energyChains = 4;
constexpr int differenceChains = 8;
} // namespace

void YinAnalyser::release() noexcept
{
    fft.setSize (0);
    padded.release();
    spectrum.release();
    power.release();
    autocorrelation.release();
    cmnd.release();
    energy.release();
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
        || ! energy.allocate (half)
        || ! overlapWeight.allocate (half))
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
    for (std::size_t t = 1; t < half; ++t)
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
    float* e = energy.data();
    const float* weight = overlapWeight.data();

    // The upper half of the padded buffer stays zero from setFrameSize on.
    fft.forward (x, spectrum.data());
    fft.autocorrelationOfSpectrum (spectrum.data(), power.data(), r);

    // The squares removed by lag t from either end of the frame go to d[t]
    // (scratch until below); their running sum, made in four chains over four
    // quarters, gives head(t) + tail(t) further down.
    const int sums = half - 1;
    for (int t = 0; t < sums; ++t)
        d[t] = x[t] * x[t] + x[n - 1 - t] * x[n - 1 - t];
    const int quarter = sums / 4;
    float chain[4] = {};

    // Frame energy in eight single-precision partial sums, side by side with
    // the running sum's chains: each is a chain of dependent additions, and
    // in one loop they wait for their additions at the same time instead of
    // in turn.
    float partial[8] = {};
    int j = 0;
#if ZELK_YIN_SSE2
    {
        auto partial03 = _mm_setzero_ps(), partial47 = _mm_setzero_ps();
        const auto energyStep = [&] (int at) noexcept
        {
            const auto a = _mm_loadu_ps (x + at);
            const auto b = _mm_loadu_ps (x + at + 4);
            partial03 = _mm_add_ps (partial03, _mm_mul_ps (a, a));
            partial47 = _mm_add_ps (partial47, _mm_mul_ps (b, b));
        };

        int i = 0;
        for (; i < quarter && j + 8 <= n; ++i, j += 8)
        {
            energyStep (j);
            for (int q = 0; q < 4; ++q)
            {
                chain[q] += d[q * quarter + i];
                e[1 + q * quarter + i] = chain[q];
            }
        }
        for (; j + 8 <= n; j += 8)
            energyStep (j);
        for (; i < quarter; ++i)
            for (int q = 0; q < 4; ++q)
            {
                chain[q] += d[q * quarter + i];
                e[1 + q * quarter + i] = chain[q];
            }

        _mm_storeu_ps (partial, partial03);
        _mm_storeu_ps (partial + 4, partial47);
    }
#else
    for (int i = 0; i < quarter; ++i)
        for (int q = 0; q < 4; ++q)
        {
            chain[q] += d[q * quarter + i];
            e[1 + q * quarter + i] = chain[q];
        }
    for (; j + 8 <= n; j += 8)
        for (int k = 0; k < 8; ++k)
            partial[k] += x[j + k] * x[j + k];
#endif
    // The frame size is a power of two from 8 on: the steps of eight cover it.

    const float total = ((partial[0] + partial[1]) + (partial[2] + partial[3]))
                        + ((partial[4] + partial[5]) + (partial[6] + partial[7]));

    // The last few squares continue the fourth chain.
    for (int t = 4 * quarter; t < sums; ++t)
    {
        chain[3] += d[t];
        e[1 + t] = chain[3];
    }

    // Difference function with overlap correction, in place of r(t):
    // D(t) = (head(t) + tail(t) - 2 r(t)) w(t). head(t) + tail(t), the
    // energies of x[0..n-1-t] and x[t..n-1], is twice the frame energy less
    // the running sum of the squares that lag t drops, whose quarters are
    // completed here by the sum of the quarters before them (taken first).
    // D(0) is 0 by definition.
    const float* running = e + 1; // running[t - 1] belongs to lag t
    float offsets[energyChains];
    segmentOffsets<energyChains> (running, sums, offsets);

    const auto twiceTotal = total + total;
    r[0] = 0.0f;
    const int energyFirstEnd = quarter > 0 ? 1 + quarter : half;
    for (int t = 1; t < energyFirstEnd; ++t)
        r[t] = ((twiceTotal - running[t - 1]) - 2.0f * r[t]) * weight[t];
    for (int q = 1; q < 4 && quarter > 0; ++q)
    {
        const auto offset = offsets[q];
        const int end = q == 3 ? half : 1 + (q + 1) * quarter;
        for (int t = 1 + q * quarter; t < end; ++t)
            r[t] = ((twiceTotal - (running[t - 1] + offset)) - 2.0f * r[t]) * weight[t];
    }

    // Cumulative mean normalised difference: d'(t) = t D(t) / sum of D(1..t).
    // The running sum's segments are completed on the way into the division.
    float sumOffsets[differenceChains];
    runningSumChains<differenceChains> (r + 1, d + 1, sums);
    segmentOffsets<differenceChains> (d + 1, sums, sumOffsets);
    const int segment = sums / differenceChains;
    const int firstEnd = segment > 0 ? 1 + segment : half;
    for (int t = 1; t < firstEnd; ++t)
        d[t] = (float) t * r[t] / d[t];
    for (int k = 1; k < differenceChains && segment > 0; ++k)
    {
        const auto offset = sumOffsets[k];
        const int end = k == differenceChains - 1 ? half : 1 + (k + 1) * segment;
        for (int t = 1 + k * segment; t < end; ++t)
            d[t] = (float) t * r[t] / (d[t] + offset);
    }
    d[0] = 1.0f;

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
