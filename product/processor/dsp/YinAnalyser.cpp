#include "product/processor/dsp/YinAnalyser.h"

#include <algorithm>
#include <cmath>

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

// out[i] = in[0] + ... + in[i]. A running sum is one long chain of dependent
// additions; here it runs as four chains over four quarters side by side, and
// a second, vectorised pass adds each quarter's start value.
void runningSum (const float* in, float* out, int n) noexcept
{
    const int quarter = n / 4;
    float acc[4] = {};
    for (int i = 0; i < quarter; ++i)
        for (int q = 0; q < 4; ++q)
        {
            acc[q] += in[q * quarter + i];
            out[q * quarter + i] = acc[q];
        }
    for (int i = 4 * quarter; i < n; ++i)
    {
        acc[3] += in[i];
        out[i] = acc[3];
    }

    if (quarter == 0)
        return;

    for (int q = 1; q < 4; ++q)
    {
        // The quarter before has been completed already.
        const auto offset = out[q * quarter - 1];
        const int end = q == 3 ? n : (q + 1) * quarter;
        for (int i = q * quarter; i < end; ++i)
            out[i] += offset;
    }
}
} // namespace

void YinAnalyser::release() noexcept
{
    fft.setSize (0);
    autocorrelation.release();
    cmnd.release();
    energy.release();
    overlapWeight.release();
    spectrum.release();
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

    const auto half = (std::size_t) n / 2;
    // The analysis reads lags below n/2 only: zero padding to 1.5 n keeps
    // every one of them free of circular wrap (linear up to lag n/2), in a
    // transform three quarters as long as 2 n.
    if (! fft.setSize (n + n / 2, zelk::platform::RealFft::Sizes::powerOfTwoOrThreeTimes)
        || ! autocorrelation.allocate (2 * (std::size_t) n)
        || ! cmnd.allocate (half + searchPadding)
        || ! energy.allocate (half)
        || ! overlapWeight.allocate (half)
        || ! spectrum.allocate ((std::size_t) fft.getNumBins() * 2))
    {
        release();
        return false;
    }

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

YinAnalyser::Result YinAnalyser::analyse (const float* x) noexcept
{
    if (frameSize == 0)
        return {};

    const int n = frameSize;
    const int half = n / 2;
    float* r = autocorrelation.data();
    float* d = cmnd.data();
    float* e = energy.data();
    const float* weight = overlapWeight.data();

    fft.autocorrelate (x, n, spectrum.data(), r);

    // Frame energy, in eight partial sums (independent additions).
    float partial[8] = {};
    for (int j = 0; j < n; j += 8)
        for (int k = 0; k < 8; ++k)
            partial[k] += x[j + k] * x[j + k];
    const float total = ((partial[0] + partial[1]) + (partial[2] + partial[3]))
                        + ((partial[4] + partial[5]) + (partial[6] + partial[7]));

    // head(t) + tail(t), the energies of x[0..n-1-t] and x[t..n-1]: twice the
    // frame energy less the squares that lag t drops from either end. The
    // squares removed by lag t go to d[t] first (scratch until below), their
    // running sum to e[t + 1].
    for (int t = 0; t < half - 1; ++t)
        d[t] = x[t] * x[t] + x[n - 1 - t] * x[n - 1 - t];
    runningSum (d, e + 1, half - 1);
    const auto twiceTotal = total + total;
    e[0] = twiceTotal;
    for (int t = 1; t < half; ++t)
        e[t] = twiceTotal - e[t];

    // Difference function with overlap correction, in place of r(t). D(0) is 0
    // by definition.
    r[0] = 0.0f;
    for (int t = 1; t < half; ++t)
        r[t] = (e[t] - 2.0f * r[t]) * weight[t];

    // Cumulative mean normalised difference: d'(t) = t D(t) / sum of D(1..t).
    runningSum (r + 1, d + 1, half - 1);
    for (int t = 1; t < half; ++t)
        d[t] = (float) t * r[t] / d[t];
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
    for (int base = 1; base < limit; base += 4)
    {
        const auto centre = _mm_loadu_ps (d + base);
        const auto below = _mm_loadu_ps (d + base - 1);
        const auto above = _mm_loadu_ps (d + base + 1); // may read into the padding past half
        const auto minima = _mm_and_ps (_mm_cmpnge_ps (centre, below), _mm_cmpngt_ps (centre, above));

        const auto slope = _mm_sub_ps (above, below);
        const auto curvature = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (above, below), halfOf), centre);
        const auto vertex = _mm_sub_ps (centre, _mm_div_ps (_mm_mul_ps (eighth, _mm_mul_ps (slope, slope)), curvature));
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
