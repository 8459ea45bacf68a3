#include "product/processor/dsp/GateDebounce.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTRA_DEBOUNCE_SSE2 1
#else
    #define KESTRA_DEBOUNCE_SSE2 0
#endif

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

namespace
{
// The number of leading samples whose detection (non-zero, NaN counting as
// none) is `detected`.
int leadingRun (const float* block, int numSamples, bool detected) noexcept
{
    int i = 0;
#if KESTRA_DEBOUNCE_SSE2
    const auto zero = _mm_setzero_ps();
    const auto wanted = detected ? 0xf : 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        const auto x = _mm_loadu_ps (block + i);
        if (_mm_movemask_ps (_mm_or_ps (_mm_cmplt_ps (x, zero), _mm_cmpgt_ps (x, zero))) != wanted)
            break;
    }
#endif
    while (i < numSamples && (block[i] < 0.0f || block[i] > 0.0f) == detected)
        ++i;
    return i;
}
} // namespace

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
            const auto rest = leadingRun (block + i, numSamples - i, g != 0.0f);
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
