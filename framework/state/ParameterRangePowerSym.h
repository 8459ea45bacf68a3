#pragma once

#include "framework/state/ParameterRange.h"

namespace zelk
{
/** A power curve mirrored at `centre`, which sits at normalised 0.5: each
    half runs from the centre to its bound as |d|^exponent with d = 2n - 1. */
class ParameterRangePowerSym : public ParameterRange
{
public:
    using ParameterRange::ParameterRange;

    [[nodiscard]] float toNormalised (float plainValue) const override;
    [[nodiscard]] float fromNormalised (float normalisedValue) const override;

    float centre = 0.0f; // plain value at normalised 0.5
    float exponent = 1.0f; // set by the builder; 1 is linear
};
} // namespace zelk
