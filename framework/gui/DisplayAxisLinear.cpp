#include "framework/gui/DisplayAxisLinear.h"

namespace zelk
{
DisplayAxisLinear::DisplayAxisLinear()
{
    DisplayAxisLinear::update();
}

void DisplayAxisLinear::update()
{
    // The pixel span is taken in float (the pixels' own precision), the
    // division in double.
    offset = min;
    scale = static_cast<double> (pixelEnd - pixelStart) / (max - min);
    inverseScale = 1.0 / scale;
}

// The loops stay free of branches so that the compiler can vectorise them.

void DisplayAxisLinear::valuesToPixels (const double* values, float* pixels, int count)
{
    const auto s = scale;
    const auto o = offset;
    const auto start = pixelStart;

    for (int i = 0; i < count; ++i)
        pixels[i] = static_cast<float> ((values[i] - o) * s) + start;
}

void DisplayAxisLinear::pixelsToValues (const float* pixels, double* values, int count)
{
    const auto s = inverseScale;
    const auto o = offset;
    const auto start = pixelStart;

    for (int i = 0; i < count; ++i)
        values[i] = static_cast<double> (pixels[i] - start) * s + o;
}

void DisplayAxisLinear::valuesToPixels (const float* values, float* pixels, int count)
{
    const auto s = scale;
    const auto o = offset;
    const auto start = pixelStart;

    for (int i = 0; i < count; ++i)
        pixels[i] = static_cast<float> ((static_cast<double> (values[i]) - o) * s) + start;
}

void DisplayAxisLinear::pixelsToValues (const float* pixels, float* values, int count)
{
    const auto s = inverseScale;
    const auto o = offset;
    const auto start = pixelStart;

    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float> (static_cast<double> (pixels[i] - start) * s + o);
}
} // namespace zelk
