#include "product/processor/dsp/GapHold.h"

#include "product/processor/dsp/SampleFunctions.h"

#include <algorithm>
#include <cstdint>

namespace zelk
{
void GapHold::process (float* block, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        // A run of values: the last one is held.
        auto end = i + leadingRunOf (block + i, numSamples - i, true);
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
        end += leadingRunOf (block + end, numSamples - end, false);
        const auto gap = (std::int64_t) (end - i);
        const auto toFill = std::clamp ((std::int64_t) holdLength - counter, (std::int64_t) 0, gap);
        std::fill (block + i, block + i + toFill, held);
        counter += gap;
        i = end;
    }
}
} // namespace zelk
