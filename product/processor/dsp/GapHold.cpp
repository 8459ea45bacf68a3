#include "product/processor/dsp/GapHold.h"

namespace zelk
{
void GapHold::process (float* block, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = block[i];
        if (x < 0.0f || x > 0.0f)
        {
            held = x;
            counter = 0;
        }
        else
        {
            // Counts from the last value, in 64 bits (millions of years of
            // samples), so a hold made longer during a gap fills up to it.
            ++counter;
            if (counter <= holdLength)
                block[i] = held;
        }
    }
}
} // namespace zelk
