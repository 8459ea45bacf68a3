#pragma once

namespace zelk
{
/** The value-to-pixel mapping of one graph axis. The owner writes min, max,
    pixelStart and pixelEnd and then calls update(); the conversions read only
    what the last update() derived (scale, inverseScale, offset) and
    pixelStart, so a half-written axis never shows through. Whole arrays
    convert in one call so that a path of points costs one loop.
    Message thread. */
class DisplayAxis
{
public:
    virtual ~DisplayAxis() = default;

    /** Derives scale, inverseScale and offset from min, max and the pixel
        span. Empty in the base. */
    virtual void update() {}

    virtual void valuesToPixels (const double* values, float* pixels, int count) = 0;
    virtual void pixelsToValues (const float* pixels, double* values, int count) = 0;
    virtual void valuesToPixels (const float* values, float* pixels, int count) = 0;
    virtual void pixelsToValues (const float* pixels, float* values, int count) = 0;

    /** Value shown at pixelStart. */
    double min = 0.0;
    /** Value shown at pixelEnd. */
    double max = 1.0;
    /** Pixel coordinate of min (in the display's coordinates). */
    float pixelStart = 0.0f;
    /** Pixel coordinate of max. */
    float pixelEnd = 100.0f;

    /** Pixels per value unit, as of the last update(). */
    double scale = 1.0;
    /** 1 / scale. */
    double inverseScale = 1.0;
    /** Value subtracted before scaling. */
    double offset = 0.0;
};
} // namespace zelk
