#include "product/processor/dsp/GateDebounce.h"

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

    for (int i = 0; i < numSamples; ++i)
    {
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
    }

    ramp = r;
    gate = g;
}
} // namespace zelk
