#include "framework/gui/Okhsl.h"

#include <gtest/gtest.h>

namespace
{
struct OkhslCase
{
    int hueDegrees, saturationPercent, lightnessPercent;
    juce::uint32 argb;
};

TEST (Okhsl, ConvertsPublishedColoursToTheirBytes)
{
    const OkhslCase cases[] = {
        { 68, 100, 76, 0xFFFFA52A }, // the framework's accent
        { 146, 0, 80, 0xFFC7C7C7 },
        { 50, 90, 70, 0xFFF78B48 },
        { 238, 25, 20, 0xFF223039 },
    };

    for (const auto& c : cases)
    {
        const auto colour = zelk::okhslToColour (static_cast<float> (c.hueDegrees) * (1.0f / 360.0f),
            static_cast<float> (c.saturationPercent) * 0.01f,
            static_cast<float> (c.lightnessPercent) * 0.01f,
            1.0f);
        EXPECT_EQ (colour.getARGB(), c.argb) << c.hueDegrees << ", " << c.saturationPercent << ", " << c.lightnessPercent
                                             << ": " << colour.toString();
    }
}
} // namespace
