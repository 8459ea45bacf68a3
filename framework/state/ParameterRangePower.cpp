/*
 * Converts between plain and normalised values on a power curve, with toNormalised taking the
 * 1/exponent root that fromNormalised undoes.
 */
#include "framework/state/ParameterRangePower.h"

#include <cmath>

namespace zelk
{
float ParameterRangePower::toNormalised (float plainValue) const
{
    const auto proportion = juce::jlimit (0.0f, 1.0f, (plainValue - min) / std::abs (max - min));
    // With exponent 2, a quarter of the range gives 0.5, and fromNormalised (0.5) gives back min +
    // 0.25 * (max - min).
    return std::pow (proportion, 1.0f / exponent);
}

float ParameterRangePower::fromNormalised (float normalisedValue) const
{
    return min + std::pow (normalisedValue, exponent) * (max - min);
}
} // namespace zelk
