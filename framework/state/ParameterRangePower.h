#pragma once

#include "framework/state/ParameterRange.h"

namespace zelk
{
/** A range whose normalised position follows a power curve: the plain value
    is min + n^exponent * (max - min). An exponent above 1 gives the low end
    more travel (times in ms). toNormalised clamps to 0..1. */
class ParameterRangePower : public ParameterRange
{
public:
    using ParameterRange::ParameterRange;

    [[nodiscard]] float toNormalised (float plainValue) const override;
    [[nodiscard]] float fromNormalised (float normalisedValue) const override;

    float exponent = 1.0f; // set by the builder; 1 is linear
};
} // namespace zelk
