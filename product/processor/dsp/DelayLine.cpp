#include "product/processor/dsp/DelayLine.h"

#include <algorithm>
#include <cstring>

namespace zelk
{
namespace
{
int powerOfTwoAtLeast (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

void DelayLine::setDelay (int samples)
{
    samples = std::clamp (samples, 0, maxDelay);
    if (samples == delay)
        return;

    delay = samples;
    if (delay > 0)
    {
        const auto size = powerOfTwoAtLeast (delay);
        ring.resize ((std::size_t) size, 0.0f);
        mask = size - 1;
    }
    else
    {
        ring.clear(); // keeps its capacity for the next delay
        mask = 0;
    }

    reset();
}

void DelayLine::reserve (int samples)
{
    ring.reserve ((std::size_t) powerOfTwoAtLeast (std::clamp (samples, 1, maxDelay)));
}

void DelayLine::process (float* block, int numSamples) noexcept
{
    if (delay == 0 || numSamples <= 0)
        return;

    auto* r = ring.data();
    const auto size = mask + 1;
    auto pos = writePos;

    // Copies count samples between the ring (from position at, wrapping) and a block.
    const auto intoRing = [r, size] (int at, const float* from, int count) noexcept
    {
        const auto first = std::min (count, size - at);
        std::memcpy (r + at, from, sizeof (float) * (std::size_t) first);
        std::memcpy (r, from + first, sizeof (float) * (std::size_t) (count - first));
    };
    const auto outOfRing = [r, size] (int at, float* to, int count) noexcept
    {
        const auto first = std::min (count, size - at);
        std::memcpy (to, r + at, sizeof (float) * (std::size_t) first);
        std::memcpy (to + first, r, sizeof (float) * (std::size_t) (count - first));
    };

    const auto zeros = std::min (preRoll, numSamples);
    intoRing (pos, block, zeros);
    std::fill (block, block + zeros, 0.0f);
    pos = (pos + zeros) & mask;
    preRoll -= zeros;

    // In runs no longer than the delay, every sample read was written before
    // the run began, so a run can be read out whole before it is written in.
    constexpr int runLength = 256;
    float delayed[runLength];
    for (int i = zeros; i < numSamples;)
    {
        const auto count = std::min ({ numSamples - i, delay, runLength });
        outOfRing ((pos - delay) & mask, delayed, count);
        intoRing (pos, block + i, count);
        std::memcpy (block + i, delayed, sizeof (float) * (std::size_t) count);
        pos = (pos + count) & mask;
        i += count;
    }

    writePos = pos;
}
} // namespace zelk
