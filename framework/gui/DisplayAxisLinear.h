#pragma once

#include "framework/gui/DisplayAxis.h"

namespace zelk
{
/** A linear axis: pixel = (value - min) * scale + pixelStart. Values outside
    min..max map outside the pixel span (nothing is clamped); an axis whose
    min equals its max has an infinite scale, and its callers must cope with
    non-finite pixels. */
class DisplayAxisLinear : public DisplayAxis
{
public:
    /** Starts mapping 0..1 onto pixels 0..100. */
    DisplayAxisLinear();

    void update() override;

    void valuesToPixels (const double* values, float* pixels, int count) override;
    void pixelsToValues (const float* pixels, double* values, int count) override;
    void valuesToPixels (const float* values, float* pixels, int count) override;
    void pixelsToValues (const float* pixels, float* values, int count) override;
};
} // namespace zelk
