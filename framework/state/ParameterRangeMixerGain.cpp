/*
 * Mixer-gain mapping with a knee. One straight line runs from min at position 0 to kneeValue at
 * kneePosition, and another from there to max at 1. Within kneeWidth of the knee they are joined
 * by a quadratic Bézier curve whose control point is the knee, so the slope does not jump.
 * fromNormalised evaluates that curve, and toNormalised inverts it by solving the quadratic.
 */
#include "framework/state/ParameterRangeMixerGain.h"

#include <cmath>

namespace zelk::pr
{
namespace
{
// Below this the corner's quadratic term vanishes (pieces of equal slope)
// and the curve is solved as a straight line.
constexpr double straightCurveLimit = 1.0e-12;
} // namespace

ParameterRangeMixerGain::Curve ParameterRangeMixerGain::getCurve() const noexcept
{
    const auto k = static_cast<double> (kneePosition);
    const auto v = static_cast<double> (kneeValue);
    const auto w = static_cast<double> (kneeWidth);
    const auto lo = static_cast<double> (min);
    const auto hi = static_cast<double> (max);

    Curve c {};
    // xL and xU are where the two lines are at positions k−w and k+w; the curve runs from the
    // first to the second.
    c.xL = lo + (v - lo) * (k - w) / k;
    c.xU = v + (hi - v) * w / (1.0 - k);
    // These coefficients expand (1−t)²·xL + 2t(1−t)·v + t²·xU. With min −60, max 12, k 0.75, v 0
    // and w 0.1: xL = −8, xU = 4.8, a = −3.2 and b = 16.
    c.a = c.xL + c.xU - 2.0 * v;
    c.b = 2.0 * (v - c.xL);
    return c;
}

float ParameterRangeMixerGain::toNormalised (float plainValue) const
{
    const auto x = static_cast<double> (plainValue);
    const auto k = static_cast<double> (kneePosition);
    const auto v = static_cast<double> (kneeValue);
    const auto w = static_cast<double> (kneeWidth);
    const auto c = getCurve();

    if (x > c.xU)
        return static_cast<float> (k + (x - v) / (static_cast<double> (max) - v) * (1.0 - k));

    if (x < c.xL)
        return static_cast<float> ((x - static_cast<double> (min)) / (v - static_cast<double> (min)) * k);

    double t = 0.0;

    // When a is near 0 the two lines are collinear, and the quadratic formula would divide by
    // almost 0.
    if (std::abs (c.a) < straightCurveLimit)
        t = (x - c.xL) / c.b;
    else
        t = (std::sqrt (std::max (c.b * c.b - 4.0 * c.a * (c.xL - x), 0.0)) - c.b) / (2.0 * c.a);

    return static_cast<float> (k - w + 2.0 * w * t);
}

float ParameterRangeMixerGain::fromNormalised (float normalisedValue) const
{
    const auto n = static_cast<double> (normalisedValue);
    const auto k = static_cast<double> (kneePosition);
    const auto v = static_cast<double> (kneeValue);
    const auto w = static_cast<double> (kneeWidth);

    if (n > k + w)
        return static_cast<float> (v + (n - k) / (1.0 - k) * (static_cast<double> (max) - v));

    if (n < k - w)
        return static_cast<float> (static_cast<double> (min) + n / k * (v - static_cast<double> (min)));

    const auto c = getCurve();
    // In the example above, n = k gives t = 0.5 and the value −8 + 8 − 0.8 = −0.8.
    const auto t = (n - k + w) / (2.0 * w);
    return static_cast<float> (c.xL + c.b * t + c.a * t * t);
}
} // namespace zelk::pr
