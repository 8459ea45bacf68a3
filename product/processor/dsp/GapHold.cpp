#include "product/processor/dsp/GapHold.h"

#include <algorithm>
#include <cstdint>

namespace zelk
{
void GapHold::process (float* block, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        // A run of values: the last one is held.
        int end = i;
        while (end < numSamples && (block[end] < 0.0f || block[end] > 0.0f))
            ++end;
        if (end > i)
        {
            held = block[end - 1];
            counter = 0;
            i = end;
            continue;
        }

        // A run of gap samples (0, or NaN): the first of them, up to holdLength
        // samples after the last value, take the held value. The counter runs
        // in 64 bits (millions of years of samples), so a hold made longer
        // during a gap fills up to it.
        while (end < numSamples && ! (block[end] < 0.0f || block[end] > 0.0f))
            ++end;
        const auto gap = (std::int64_t) (end - i);
        const auto toFill = std::clamp ((std::int64_t) holdLength - counter, (std::int64_t) 0, gap);
        std::fill (block + i, block + i + toFill, held);
        counter += gap;
        i = end;
    }
}
} // namespace zelk
