#include "product/processor/dsp/DelayLine.h"

#include <algorithm>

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
    auto pos = writePos;
    int i = 0;

    const auto zeros = std::min (preRoll, numSamples);
    for (; i < zeros; ++i)
    {
        r[pos] = block[i];
        block[i] = 0.0f;
        pos = (pos + 1) & mask;
    }
    preRoll -= zeros;

    for (; i < numSamples; ++i)
    {
        const auto y = r[(pos - delay) & mask];
        r[pos] = block[i];
        pos = (pos + 1) & mask;
        block[i] = y;
    }

    writePos = pos;
}
} // namespace zelk
