/*
 * Maps values on a power curve mirrored at centre, with each half scaled to its own bound.
 */
#include "framework/state/ParameterRangePowerSym.h"

#include <cmath>

namespace zelk
{
float ParameterRangePowerSym::toNormalised (float plainValue) const
{
    if (plainValue >= centre)
        return 0.5f + 0.5f * std::pow ((plainValue - centre) / (max - centre), 1.0f / exponent);

    return 0.5f - 0.5f * std::pow ((plainValue - centre) / (min - centre), 1.0f / exponent);
}

float ParameterRangePowerSym::fromNormalised (float normalisedValue) const
{
    // d runs from -1 to 1. For example, with exponent 2, min -10, centre 0 and max 10, n = 0.25
    // gives d = -0.5 and a plain value of 0.25 * -10 = -2.5.
    const auto d = 2.0f * normalisedValue - 1.0f;

    if (d >= 0.0f)
        return centre + std::pow (d, exponent) * (max - centre);

    return centre + std::pow (-d, exponent) * (min - centre);
}
} // namespace zelk
