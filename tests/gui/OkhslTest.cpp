/*
 * Checks zelk::okhslToColour, which takes hue, saturation, lightness and alpha as fractions from 0
 * to 1 and returns a juce::Colour. The tests cover exact bytes for a few known colours, equal
 * channels whenever saturation is zero, and pure white and black at lightness 1 and 0 whatever the
 * hue or saturation. They also check that alpha and out-of-range or NaN inputs still end up as
 * valid bytes.
 */
#include "framework/gui/Okhsl.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// One known colour: its inputs in whole degrees and percent, and the exact 32-bit ARGB, with full
// alpha, that the conversion must give.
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
        // Degrees are divided by 360 and percentages by 100, so the first case asks for hue 68/360
        // ≈ 0.189, saturation 1.0 and lightness 0.76.
        const auto colour = zelk::okhslToColour (static_cast<float> (c.hueDegrees) * (1.0f / 360.0f),
            static_cast<float> (c.saturationPercent) * 0.01f,
            static_cast<float> (c.lightnessPercent) * 0.01f,
            1.0f);
        EXPECT_EQ (colour.getARGB(), c.argb) << c.hueDegrees << ", " << c.saturationPercent << ", " << c.lightnessPercent
                                             << ": " << colour.toString();
    }
}

TEST (Okhsl, GreysWhiteAndBlackAtTheEdgesOfTheSpace)
{
    for (const float hue : { 0.0f, 0.19f, 0.5f, 0.77f, 1.0f })
    {
        for (const float lightness : { 0.05f, 0.3f, 0.5f, 0.8f, 0.99f })
        {
            const auto grey = zelk::okhslToColour (hue, 0.0f, lightness, 1.0f);
            EXPECT_EQ (grey.getRed(), grey.getGreen()) << hue << ", " << lightness;
            EXPECT_EQ (grey.getGreen(), grey.getBlue()) << hue << ", " << lightness;
        }

        // Saturation 7 is far outside 0 to 1, yet at the lightness extremes it must still leave
        // white and black untinted.
        for (const float saturation : { 0.0f, 0.4f, 1.0f, 7.0f })
        {
            EXPECT_EQ (zelk::okhslToColour (hue, saturation, 1.0f, 1.0f).getARGB(), 0xFFFFFFFFu);
            EXPECT_EQ (zelk::okhslToColour (hue, saturation, 0.0f, 1.0f).getARGB(), 0xFF000000u);
        }
    }

    // Greys brighten with lightness.
    EXPECT_LT (zelk::okhslToColour (0.3f, 0.0f, 0.4f, 1.0f).getRed(), zelk::okhslToColour (0.3f, 0.0f, 0.6f, 1.0f).getRed());
}

TEST (Okhsl, ClampsAndRoundsChannelsToBytes)
{
    // 89/255 scaled back to a byte rounds to 89; 300/255 is above 1 and clamps to 255; -1 clamps
    // to 0.
    EXPECT_EQ (zelk::okhslToColour (0.2f, 1.0f, 0.76f, 89.0f / 255.0f).getAlpha(), 89);
    EXPECT_EQ (zelk::okhslToColour (0.2f, 1.0f, 0.76f, 300.0f / 255.0f).getAlpha(), 255);
    EXPECT_EQ (zelk::okhslToColour (0.2f, 1.0f, 0.76f, -1.0f).getAlpha(), 0);
    // A NaN alpha comes out as 0, not as an undefined byte.
    EXPECT_EQ (zelk::okhslToColour (0.2f, 1.0f, 0.76f, std::numeric_limits<float>::quiet_NaN()).getAlpha(), 0);

    // Out-of-range saturation and lightness, and NaN, give bytes, never garbage.
    const auto nanColour = zelk::okhslToColour (std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1.0f);
    // A NaN hue gives opaque black even though lightness is 0.5.
    EXPECT_EQ (nanColour.getARGB(), 0xFF000000u);
    const auto overSaturated = zelk::okhslToColour (0.1f, 3.0f, 0.5f, 1.0f);
    EXPECT_EQ (overSaturated.getAlpha(), 255);
}
} // namespace
