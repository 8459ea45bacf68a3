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

void BoxFilterCascade::BoxStage::process (float* block, int numSamples) noexcept
{
    const auto stageLength = (int) taps.size();
    auto* t = taps.data();
    auto s = sum;
    auto pos = writePos;
    auto lead = leadIn;

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = block[i];
        x = x > maxMagnitude ? maxMagnitude : (x < -maxMagnitude ? -maxMagnitude : x);
        if (x != x)
            x = 0.0f;

        const auto v = (std::int64_t) ((double) x * scale);
        s += v;
        if (lead > 0)
        {
            --lead;
            s -= carriedAverage;
        }
        else
        {
            s -= t[pos];
        }

        t[pos] = v;
        if (++pos == stageLength)
            pos = 0;

        block[i] = (float) ((double) s * fixedToFloat);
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
