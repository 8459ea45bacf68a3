#include "product/processor/dsp/BoxFilterCascade.h"

#include <algorithm>
#include <cmath>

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
}

void BoxFilterCascade::BoxStage::reset() noexcept
{
    sum = 0;
    carriedAverage = 0;
    leadIn = (int) taps.size();
}

namespace
{
// One stage over a run of samples that neither wraps the tap ring nor crosses
// the end of the lead-in: no branch in the loop. The sum's chain is a single
// integer addition per sample (the new tap less the old one is computed off
// it); integer sums are exact in any order.
template <bool inLeadIn>
std::int64_t runStage (float* block, int count, std::int64_t* taps, std::int64_t sum, double scale, std::int64_t carried) noexcept
{
    constexpr auto limit = BoxFilterCascade::maxMagnitude;
    for (int i = 0; i < count; ++i)
    {
        auto x = block[i];
        x = x > limit ? limit : (x < -limit ? -limit : x);
        if (x != x)
            x = 0.0f;

        const auto v = (std::int64_t) ((double) x * scale);
        const auto old = inLeadIn ? carried : taps[i];
        taps[i] = v;
        sum += v - old;
        block[i] = (float) ((double) sum * fixedToFloat);
    }
    return sum;
}
} // namespace

void BoxFilterCascade::BoxStage::process (float* block, int numSamples) noexcept
{
    const auto stageLength = (int) taps.size();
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
    for (auto& stage : stages)
        stage.process (block, numSamples);
}

void BoxFilterCascade::reset() noexcept
{
    for (auto& stage : stages)
        stage.reset();
}
} // namespace zelk
