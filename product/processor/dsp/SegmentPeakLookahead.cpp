#include "product/processor/dsp/SegmentPeakLookahead.h"

#include <algorithm>
#include <cmath>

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

void SegmentPeakLookahead::process (const float* signal, const float* gate, float* out, int numSamples) noexcept
{
    const auto capacity = ring.size();
    const auto w = (std::int64_t) lookahead;

    for (int i = 0; i < numSamples; ++i, ++counter)
    {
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
                    first = (first + 1) % capacity;
                    --count;
                }
                ring[(first + count) % capacity] = Segment { k, k, 0.0f };
                ++count;
            }
        }

        if (on)
        {
            auto& segment = segmentAt (count - 1);
            segment.end = k;
            if (k - segment.start < w && magnitude > segment.peak)
                segment.peak = magnitude;
        }

        while (count > 0 && segmentAt (0).end < k - w)
        {
            first = (first + 1) % capacity;
            --count;
        }

        if (count > 0 && k - w >= segmentAt (0).start)
            output = segmentAt (0).peak;

        out[i] = output;
    }
}
} // namespace zelk
