#pragma once

#include "framework/state/ParameterRange.h"

namespace zelk::pr
{
/** A fader law in dB: two straight pieces, min..kneeValue over normalised
    0..kneePosition and kneeValue..max above, their corner rounded by a
    quadratic Bezier curve over kneePosition -/+ kneeWidth. Needs
    0 < kneePosition < 1, kneeWidth > 0 and pieces of different slope. */
class ParameterRangeMixerGain : public ParameterRange
{
public:
    using ParameterRange::ParameterRange;

    [[nodiscard]] float toNormalised (float plainValue) const override;
    [[nodiscard]] float fromNormalised (float normalisedValue) const override;

    float kneePosition = 0.2f; // normalised position of the corner
    float kneeValue = -20.0f; // plain value at the corner, dB
    float kneeWidth = 0.2f; // normalised half-width of the rounded corner

private:
    struct Curve
    {
        double xL, xU, a, b; // ends of the rounded corner and x(t) = xL + b t + a t^2
    };
    [[nodiscard]] Curve getCurve() const noexcept;
};
} // namespace zelk::pr
