/*
 * Keeps a range's scale marks in one list and answers two queries on it. setMarks rebuilds the
 * list from major, minor and fine values and can append negated copies. nearestMark and nextMark
 * only read the list and scan all of it linearly, so they see whatever setMarks last stored.
 */
#include "framework/state/RangeMarks.h"

#include <cmath>

namespace zelk
{
namespace
{
constexpr float noMarkDistance = 1.0e10f; // farther than any mark of any range
constexpr float atMarkTolerance = 1.0e-4f; // normalised: this close to a mark is at it
constexpr float lowestPosition = 0.0f; // a widget's reach, normalised
constexpr float highestPosition = 1.0f;
} // namespace

void RangeMarks::setMarks (bool mirrored, std::vector<float> majorValues, std::vector<float> minorValues, std::vector<float> fineValues)
{
    clear();
    reserve ((majorValues.size() + minorValues.size() + fineValues.size()) * (mirrored ? 2u : 1u));

    for (auto v : majorValues)
        push_back ({ v, RangeMark::major });

    for (auto v : minorValues)
        push_back ({ v, RangeMark::minor });

    for (auto v : fineValues)
        push_back ({ v, RangeMark::fine });

    if (mirrored)
    {
        // The count is taken before appending, so the negated copies are not mirrored a second
        // time.
        const auto count = size();

        for (size_t i = 0; i < count; ++i)
        {
            const auto mark = (*this)[i];

            if (mark.value != 0.0f)
                push_back ({ -mark.value, mark.kind });
        }
    }
}

RangeMark RangeMarks::nearestMark (float x) const noexcept
{
    RangeMark best { x, RangeMark::fine };
    // Any finite distance beats this start, while a NaN distance fails the comparison and never
    // wins.
    auto bestDistance = noMarkDistance;

    for (const auto& mark : *this)
    {
        const auto distance = std::abs (mark.value - x);

        // Strict less-than keeps the earlier of two equally near marks.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = mark;
        }
    }

    return best;
}

std::optional<float> RangeMarks::nextMark (float x, float travel) const noexcept
{
    if (travel == 0.0f)
        return {};

    const auto upwards = travel > 0.0f;
    std::optional<float> next;

    for (const auto& mark : *this)
    {
        const auto v = mark.value;

        // NaN fails every comparison and is never taken.
        if (! (v >= lowestPosition && v <= highestPosition))
            continue;

        // With x = 0.5 going up, a mark at 0.50005 counts as the current one and is skipped, while
        // 0.75 qualifies.
        const auto beyond = upwards ? v > x + atMarkTolerance : v < x - atMarkTolerance;
        // Going up, the smallest qualifying value wins; going down, the largest.
        const auto nearer = ! next.has_value() || (upwards ? v < *next : v > *next);

        if (beyond && nearer)
            next = v;
    }

    return next;
}
} // namespace zelk
