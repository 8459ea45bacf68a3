#include "product/processor/dsp/SegmentPeakLookahead.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTRA_LOOKAHEAD_SSE2 1
#else
    #define KESTRA_LOOKAHEAD_SSE2 0
#endif

namespace zelk
{
namespace
{
constexpr std::size_t minSegments = 256;

// Segments are separated by at least one gate sample of 0, so every segment
// but the newest spans at least two samples. Within lookahead + 1 samples
// there are therefore at most lookahead / 2 + 2 of them, plus the one that
// may start in the current sample before the old ones are dropped.
std::size_t segmentsNeeded (int lookahead) noexcept
{
    return std::max (minSegments, (std::size_t) lookahead / 2 + 4);
}
} // namespace

SegmentPeakLookahead::SegmentPeakLookahead()
{
    growTo (segmentsNeeded (lookahead));
}

void SegmentPeakLookahead::growTo (std::size_t capacity)
{
    if (capacity <= ring.size())
        return;

    // Unroll the ring into the larger list so that its order survives.
    std::vector<Segment> grown (capacity);
    for (std::size_t i = 0; i < count; ++i)
        grown[i] = segmentAt (i);

    ring.swap (grown);
    first = 0;
}

void SegmentPeakLookahead::setLookahead (int samples)
{
    lookahead = std::clamp (samples, 0, maxLookahead);
    growTo (segmentsNeeded (lookahead));
}

void SegmentPeakLookahead::reserve (int segments)
{
    // More than the longest look-ahead can ever hold would be wasted memory.
    const auto most = segmentsNeeded (maxLookahead);
    if (segments > 0)
        growTo (std::min ((std::size_t) segments, most));
}

void SegmentPeakLookahead::reset() noexcept
{
    inSegment = false;
    output = 0.0f;
    first = 0;
    count = 0;
}

namespace
{
// The number of leading gate samples that are not above 0.
int leadingClosed (const float* gate, int numSamples) noexcept
{
    int i = 0;
#if KESTRA_LOOKAHEAD_SSE2
    const auto zero = _mm_setzero_ps();
    for (; i + 4 <= numSamples; i += 4)
        if (_mm_movemask_ps (_mm_cmpgt_ps (_mm_loadu_ps (gate + i), zero)) != 0)
            break;
#endif
    while (i < numSamples && ! (gate[i] > 0.0f))
        ++i;
    return i;
}
} // namespace

void SegmentPeakLookahead::process (const float* signal, const float* gate, float* out, int numSamples) noexcept
{
    const auto capacity = ring.size();
    const auto w = (std::int64_t) lookahead;
    const auto wrap = [capacity] (std::size_t index) noexcept { return index >= capacity ? index - capacity : index; };

    for (int i = 0; i < numSamples;)
    {
        // Outside every segment with none left to report, a closed gate
        // changes nothing: the last peak stays.
        if (! inSegment && count == 0)
        {
            const auto closed = leadingClosed (gate + i, numSamples - i);
            if (closed > 0)
            {
                std::fill (out + i, out + i + closed, output);
                counter += closed;
                i += closed;
                continue;
            }
        }

        const auto k = counter;
        const bool on = gate[i] > 0.0f;
        const auto magnitude = std::abs (signal[i]);

        if (on != inSegment)
        {
            inSegment = on;
            if (on)
            {
                // The capacity covers every segment that can overlap the
                // look-ahead; should it ever be full, the oldest one goes.
                if (count == capacity)
                {
                    first = wrap (first + 1);
                    --count;
                }
                ring[wrap (first + count)] = Segment { k, k, 0.0f };
                ++count;
            }
        }

        if (on)
        {
            auto& segment = ring[wrap (first + count - 1)];
            segment.end = k;
            if (k - segment.start < w && magnitude > segment.peak)
                segment.peak = magnitude;
        }

        while (count > 0 && ring[first].end < k - w)
        {
            first = wrap (first + 1);
            --count;
        }

        if (count > 0 && k - w >= ring[first].start)
            output = ring[first].peak;

        out[i] = output;
        ++counter;
        ++i;
    }
}
} // namespace zelk
