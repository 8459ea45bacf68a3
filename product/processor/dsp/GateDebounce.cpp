#include "product/processor/dsp/GateDebounce.h"

#include "product/processor/dsp/SampleFunctions.h"

#include <algorithm>

namespace zelk
{
void GateDebounce::setLength (int samples) noexcept
{
    length = std::clamp (samples, 1, maxLength);
}

void GateDebounce::reset() noexcept
{
    ramp = 0.0f;
    gate = 0.0f;
}


void GateDebounce::process (float* block, int numSamples) noexcept
{
    const auto step = 0.5f / (float) length;
    auto r = ramp;
    auto g = gate;

    for (int i = 0; i < numSamples;)
    {
        // At rest (closed with the ramp at 0, or open with it at 1), samples
        // that agree with the gate leave everything where it is.
        if ((g == 0.0f && r == 0.0f) || (g == 1.0f && r == 1.0f))
        {
            const auto rest = leadingRunOf (block + i, numSamples - i, g != 0.0f);
            if (rest > 0)
            {
                std::fill (block + i, block + i + rest, g);
                r = g; // as the clamp leaves it
                i += rest;
                continue;
            }
        }

        const bool detected = block[i] < 0.0f || block[i] > 0.0f;
        r = std::clamp (detected ? r + step : r - step, 0.0f, 1.0f);

        // Each switch restarts the ramp from the far end, so the next switch
        // needs a full window of the opposite decision.
        if (g != 0.0f)
        {
            if (r < 0.5f)
            {
                r = 0.0f;
                g = 0.0f;
            }
        }
        else if (r >= 0.5f)
        {
            r = 1.0f;
            g = 1.0f;
        }

        block[i] = g;
        ++i;
    }

    ramp = r;
    gate = g;
}
} // namespace zelk
