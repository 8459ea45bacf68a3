#pragma once

#include <cstdint>
#include <vector>

namespace zelk
{
/** The peak of the first lookahead samples of every gate segment (an S
    event), reported lookahead samples late: the output at sample k describes
    sample k - lookahead, so the caller delays gate and signal by the same
    amount to line them up. Between segments the last peak is kept.

    setLookahead() and reserve() allocate when they grow the segment list;
    process() and reset() run on the audio thread and never allocate: the
    list always has room for every segment that can overlap the look-ahead. */
class SegmentPeakLookahead
{
public:
    static constexpr int maxLookahead = 1 << 20; // samples

    struct Segment
    {
        std::int64_t start = 0; // sample counter of the first gate sample
        std::int64_t end = 0; // sample counter of the last gate sample so far (inclusive)
        float peak = 0.0f; // largest magnitude within the first lookahead samples
    };

    SegmentPeakLookahead();

    /** Samples, clamped to 0..maxLookahead. */
    void setLookahead (int samples);
    [[nodiscard]] int getLookahead() const noexcept { return lookahead; }

    /** Makes room for at least this many segments (up to what the longest
        look-ahead can hold). */
    void reserve (int segments);

    /** Reads signal and gate, writes the peak per sample to output; the three
        blocks have numSamples values. output may be signal or gate. */
    void process (const float* signal, const float* gate, float* output, int numSamples) noexcept;

    /** Not in a segment, output 0, no segments. The sample counter runs on. */
    void reset() noexcept;

private:
    void growTo (std::size_t capacity);
    Segment& segmentAt (std::size_t index) noexcept { return ring[(first + index) % ring.size()]; }

    std::vector<Segment> ring; // circular: count segments from first, oldest first
    std::size_t first = 0;
    std::size_t count = 0;
    std::int64_t counter = 0;
    int lookahead = 4800;
    float output = 0.0f;
    bool inSegment = false;
};
} // namespace zelk
