// The linear axis: the mapping both ways in double and float, its update
// from the owner's fields, and an axis without span.

#include "framework/gui/DisplayAxisLinear.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Sets the four owner fields and then calls update(), because the conversions read the derived
// offset, scale and inverseScale rather than min and max directly, as
// ConversionsUseTheStateOfTheLastUpdate shows.
zelk::DisplayAxisLinear makeAxis (double min, double max, float start, float end)
{
    zelk::DisplayAxisLinear axis;
    axis.min = min;
    axis.max = max;
    axis.pixelStart = start;
    axis.pixelEnd = end;
    axis.update();
    return axis;
}

// No update() is called here, so the derived fields of a freshly constructed axis must already map
// 0..1 onto 0..100 pixels.
TEST (DisplayAxisLinear, StartsMappingTheUnitRangeOntoAHundredPixels)
{
    zelk::DisplayAxisLinear axis;
    const double values[] = { 0.0, 0.5, 1.0 };
    float pixels[3] = {};
    axis.valuesToPixels (values, pixels, 3);
    EXPECT_FLOAT_EQ (pixels[0], 0.0f);
    EXPECT_FLOAT_EQ (pixels[1], 50.0f);
    EXPECT_FLOAT_EQ (pixels[2], 100.0f);
}

TEST (DisplayAxisLinear, MapsValuesAndPixelsBothWays)
{
    struct Case
    {
        double min, max;
        float start, end;
        double value;
        float pixel;
    };

    // Upward level axes run from a bottom pixel to a top one; values outside
    // the range map outside the span, unclamped.
    const Case cases[] = {
        { 0.0, 1.0, 0.0f, 200.0f, 0.25, 50.0f },
        { -60.0, 0.0, 300.0f, 20.0f, -30.0, 160.0f },
        { -60.0, 0.0, 300.0f, 20.0f, 0.0, 20.0f },
        { -60.0, 0.0, 300.0f, 20.0f, 6.0, -8.0f },
        { 10.0, 20.0, 5.0f, 105.0f, 5.0, -45.0f },
        { -3.5, 0.0, 80.0f, 430.0f, -1.75, 255.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "axis " << c.min << ".." << c.max << " value " << c.value);
        // The cases bear out pixel = start + (value - min) * scale, for example on -60..0 onto
        // 300..20: scale = -280 / 60 ≈ -4.667, so -30 gives 300 + 30 * -4.667 = 160 and 6 gives
        // 300 + 66 * -4.667 = -8.
        auto axis = makeAxis (c.min, c.max, c.start, c.end);

        EXPECT_DOUBLE_EQ (axis.offset, c.min);
        EXPECT_DOUBLE_EQ (axis.scale, static_cast<double> (c.end - c.start) / (c.max - c.min));
        EXPECT_DOUBLE_EQ (axis.inverseScale, 1.0 / axis.scale);

        float pixel = 0.0f;
        axis.valuesToPixels (&c.value, &pixel, 1);
        EXPECT_NEAR (pixel, c.pixel, 1e-4f);

        const auto floatValue = static_cast<float> (c.value);
        float fromFloat = 0.0f;
        // valuesToPixels also takes float input, and that path must agree with the double one to
        // within 1e-4 pixels.
        axis.valuesToPixels (&floatValue, &fromFloat, 1);
        EXPECT_NEAR (fromFloat, c.pixel, 1e-4f);

        double back = 0.0;
        axis.pixelsToValues (&c.pixel, &back, 1);
        EXPECT_NEAR (back, c.value, 1e-9);

        float backFloat = 0.0f;
        // The float output of pixelsToValues is held only to 1e-5, against 1e-9 for double, as
        // float carries fewer digits.
        axis.pixelsToValues (&c.pixel, &backFloat, 1);
        EXPECT_NEAR (backFloat, static_cast<float> (c.value), 1e-5f);
    }
}

TEST (DisplayAxisLinear, ConvertsWholeArraysAndIgnoresEmptyCounts)
{
    auto axis = makeAxis (0.0, 10.0, 0.0f, 100.0f);
    double values[64];
    float pixels[64];

    for (int i = 0; i < 64; ++i)
        values[i] = i * 0.25;

    // The axis gives 10 pixels per unit, so the value i * 0.25 lands at i * 2.5, which checks
    // every element of a longer array.
    axis.valuesToPixels (values, pixels, 64);

    for (int i = 0; i < 64; ++i)
        EXPECT_FLOAT_EQ (pixels[i], static_cast<float> (i) * 2.5f);

    float untouched[2] = { -7.0f, -7.0f };
    // A count of zero or below must write nothing, so the -7 sentinels stay.
    axis.valuesToPixels (values, untouched, 0);
    axis.valuesToPixels (values, untouched, -3);
    EXPECT_EQ (untouched[0], -7.0f);
    EXPECT_EQ (untouched[1], -7.0f);
}

TEST (DisplayAxisLinear, ConversionsUseTheStateOfTheLastUpdate)
{
    auto axis = makeAxis (0.0, 1.0, 0.0f, 100.0f);
    // With max changed but no update(), the scale is still 100 pixels per unit, so 1.0 maps to
    // 100; after update() the scale halves and 1.0 maps to 50.
    axis.max = 2.0; // not yet updated
    const double value = 1.0;
    float pixel = 0.0f;
    axis.valuesToPixels (&value, &pixel, 1);
    EXPECT_FLOAT_EQ (pixel, 100.0f);

    axis.update();
    axis.valuesToPixels (&value, &pixel, 1);
    EXPECT_FLOAT_EQ (pixel, 50.0f);
}

TEST (DisplayAxisLinear, AnAxisWithoutSpanHasAnInfiniteScale)
{
    // With min equal to max the scale is 100 / 0, which is infinite, and value 2.0 gives (2 - 1) *
    // inf, so the pixel is not finite.
    auto axis = makeAxis (1.0, 1.0, 0.0f, 100.0f);
    EXPECT_TRUE (std::isinf (axis.scale));

    const double value = 2.0;
    float pixel = 0.0f;
    axis.valuesToPixels (&value, &pixel, 1);
    EXPECT_FALSE (std::isfinite (pixel));
}
} // namespace
