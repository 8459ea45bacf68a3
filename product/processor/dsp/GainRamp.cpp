#include "product/processor/dsp/GainRamp.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
constexpr float preparedRampTime = 0.01f; // seconds
constexpr double defaultSampleRate = 44100.0;
constexpr double maxLength = 16777216.0; // 2^24: whole numbers stay exact in a float
} // namespace

void GainRamp::prepare (double rate) noexcept
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = defaultSampleRate;

    rampTime = preparedRampTime;
    remaining = 0.0f;
    sampleRate = rate;
    // The single-precision 10 ms widened to double: 440 samples at 44100 Hz,
    // 479 at 48000 Hz.
    length = (float) std::clamp (std::trunc ((double) rampTime * rate), 1.0, maxLength);
    current = target;
}

void GainRamp::setTarget (float gain) noexcept
{
    if (! std::isfinite (gain))
        gain = 0.0f;

    if (gain == target)
        return;

    target = gain;
    step = (gain - current) / length;
    remaining = length;
}

void GainRamp::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numSamples <= 0 || channels == nullptr)
        return;

    // remaining counts whole samples exactly, so every channel can recompute
    // the same gain sequence: target - (samples still left after i) * step.
    const auto ramping = std::clamp ((int) remaining, 0, numSamples);
    const auto startRemaining = remaining;
    const auto endGain = ramping > 0 ? target - (startRemaining - (float) ramping) * step : current;

    // At rest on a gain of exactly 1 the samples are left as they are: a
    // sample times 1 is itself (the audio path is sanitised and flushes
    // denormals, so neither a signalling NaN nor a denormal reaches here).
    const auto untouchedTail = endGain == 1.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = channels[c];
        if (x == nullptr)
            continue;

        for (int i = 0; i < ramping; ++i)
            x[i] *= target - (startRemaining - (float) (i + 1)) * step;

        if (! untouchedTail)
            for (int i = ramping; i < numSamples; ++i)
                x[i] *= endGain;
    }

    remaining = startRemaining - (float) ramping;
    current = endGain;
}
} // namespace zelk
