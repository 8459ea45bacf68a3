#include "product/processor/dsp/BoxFilterCascade.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define KESTRA_BOX_SSE2 1
#else
    #define KESTRA_BOX_SSE2 0
#endif

namespace zelk
{
namespace
{
constexpr double fixedOne = 140737488355328.0; // 2^47
constexpr double fixedToFloat = 1.0 / 140737488355328.0; // 2^-47
constexpr int initialStageLength = 64;
} // namespace

BoxFilterCascade::BoxFilterCascade()
{
    for (auto& stage : stages)
    {
        stage.taps.assign ((std::size_t) initialStageLength, 0);
        stage.scale = fixedOne / initialStageLength;
        stage.leadIn = initialStageLength;
    }
}

void BoxFilterCascade::BoxStage::setStageLength (int newLength)
{
    if ((std::size_t) newLength == taps.size())
        return;

    taps.resize ((std::size_t) newLength, 0);
    carriedAverage = sum / newLength;
    leadIn = newLength;
    writePos = 0;
    sum = carriedAverage * newLength;
    scale = fixedOne / newLength;
    steadyTaps = 0;
}

void BoxFilterCascade::BoxStage::reset() noexcept
{
    sum = 0;
    carriedAverage = 0;
    leadIn = (int) taps.size();
    steadyTaps = 0;
}

namespace
{
// A gate value as a stage's tap: clamped (NaN read as 0), in fixed point.
inline std::int64_t toTap (float x, double scale) noexcept
{
    constexpr auto limit = BoxFilterCascade::maxMagnitude;
    x = x > limit ? limit : (x < -limit ? -limit : x);
    if (x != x)
        x = 0.0f;
    return (std::int64_t) ((double) x * scale);
}

// One stage over a run of samples that neither wraps the tap ring nor crosses
// the end of the lead-in: no branch in the loop. The sum's chain is a single
// integer addition per sample (the new tap less the old one is computed off
// it); integer sums are exact in any order.
template <bool inLeadIn>
std::int64_t runStage (float* block, int count, std::int64_t* taps, std::int64_t sum, double scale, std::int64_t carried) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto v = toTap (block[i], scale);
        const auto old = inLeadIn ? carried : taps[i];
        taps[i] = v;
        sum += v - old;
        block[i] = (float) ((double) sum * fixedToFloat);
    }
    return sum;
}
} // namespace

// True when every tap and every input of the block hold the same value, so
// that each new tap equals the one it replaces. Equal inputs (+0 and -0
// included) give equal taps; NaN never compares equal and takes the full way.
bool BoxFilterCascade::BoxStage::holdsSteady (const float* block, int numSamples, bool inputConstant) const noexcept
{
    if (leadIn > 0 || steadyTaps < (int) taps.size() || numSamples <= 0)
        return false;

    const auto first = block[0];
    if (toTap (first, scale) != steadyValue)
        return false;
    if (inputConstant)
        return true;

    int i = 1;
#if KESTRA_BOX_SSE2
    const auto wanted = _mm_set1_ps (first);
    for (; i + 4 <= numSamples; i += 4)
        if (_mm_movemask_ps (_mm_cmpeq_ps (_mm_loadu_ps (block + i), wanted)) != 0xf)
            return false;
#endif
    for (; i < numSamples; ++i)
        if (! (block[i] == first))
            return false;
    return true;
}

// Brings steadyValue and steadyTaps up to date after numSamples taps were
// written from firstPos on.
void BoxFilterCascade::BoxStage::trackSteady (int firstPos, int numSamples) noexcept
{
    const auto stageLength = (int) taps.size();
    const auto* t = taps.data();
    auto pos = (firstPos + numSamples - 1) % stageLength;
    const auto newest = t[pos];

    // Backwards over what this block wrote, at most once round the ring.
    const auto most = std::min (numSamples, stageLength);
    int run = 0;
    while (run < most && t[pos] == newest)
    {
        ++run;
        pos = pos == 0 ? stageLength - 1 : pos - 1;
    }

    if (run == numSamples && newest == steadyValue)
        run = (int) std::min<std::int64_t> ((std::int64_t) steadyTaps + run, stageLength);

    steadyValue = newest;
    steadyTaps = std::min (run, stageLength);
}

bool BoxFilterCascade::BoxStage::process (float* block, int numSamples, bool inputConstant) noexcept
{
    const auto stageLength = (int) taps.size();

    if (holdsSteady (block, numSamples, inputConstant))
    {
        const auto output = (float) ((double) sum * fixedToFloat);
        std::fill (block, block + numSamples, output);
        writePos = (int) (((std::int64_t) writePos + numSamples) % stageLength);
        return true;
    }

    const auto firstPos = writePos;
    auto* t = taps.data();
    auto s = sum;
    auto pos = writePos;
    auto lead = leadIn;

    int done = 0;
    while (done < numSamples)
    {
        auto chunk = std::min (numSamples - done, stageLength - pos);
        if (lead > 0)
        {
            chunk = std::min (chunk, lead);
            s = runStage<true> (block + done, chunk, t + pos, s, scale, carriedAverage);
            lead -= chunk;
        }
        else
        {
            s = runStage<false> (block + done, chunk, t + pos, s, scale, carriedAverage);
        }

        pos += chunk;
        if (pos == stageLength)
            pos = 0;
        done += chunk;
    }

    sum = s;
    writePos = pos;
    leadIn = lead;

    if (numSamples > 0)
        trackSteady (firstPos, numSamples);
    return false;
}

void BoxFilterCascade::setLength (int samples)
{
    length = std::clamp (samples, 1, maxLength);

    // Stage lengths add up to length + 2, the last stage the shortest.
    int remaining = length + 2;
    for (int s = numStages; s >= 1; --s)
    {
        const auto stageLength = remaining / s;
        remaining -= stageLength;
        stages[(std::size_t) (s - 1)].setStageLength (stageLength);
    }
}

void BoxFilterCascade::reserve (int samples)
{
    const auto longest = std::clamp (samples, 1, maxLength) / numStages + 2;
    for (auto& stage : stages)
        stage.taps.reserve ((std::size_t) longest);
}

int BoxFilterCascade::getStageLength (int stage) const noexcept
{
    if (stage < 0 || stage >= numStages)
        return 0;
    return (int) stages[(std::size_t) stage].taps.size();
}

void BoxFilterCascade::process (float* block, int numSamples) noexcept
{
    bool constant = false;
    for (auto& stage : stages)
        constant = stage.process (block, numSamples, constant);
}

void BoxFilterCascade::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
}
} // namespace zelk
