/*
 * Tests the zelk drawing helpers in two ways: by painting them onto a white canvas at a fixed
 * scale and probing pixels at unscaled points, or by walking the paths they build. Badge tests
 * check the fill, the ring, where the digits sit and how large they are set. Frame and
 * rounded-rect tests check which points get ink, how the path is laid out and what corner sizes it
 * uses. Handle tests check dot radii, shape bounds and anchors, and that a shape turns with its
 * angle. keepPicture saves a PNG of each picture only when a folder is named in the environment.
 */
#include "framework/gui/DrawingHelpers.h"

#include "tests/gui/DrawingPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kestra_test::keepPicture;
using kestra_test::looksLike;
using kestra_test::paintPicture;
using kestra_test::probe;

// Every picture is painted at 8 pixels per unit, and probe and inkBounds divide by this. So the
// badge centre (8, 8) lands on pixel (64, 64), and the 128-pixel badge canvas is 16 units wide.
constexpr float scale = 8.0f;
const juce::Colour ringInk (0xFF202020);
const juce::Colour badgeFill (0xFFFFA52A);

// The bounding box, in unscaled units, of the pixels darker than mid grey
// within the given distance of the point.
juce::Rectangle<float> inkBounds (const juce::Image& image, juce::Point<float> centre, float radius)
{
    // These sentinels lie far outside any canvas, so the first counted pixel sets all four edges.
    // If no pixel is counted, right stays below left.
    float left = 1.0e9f, top = 1.0e9f, right = -1.0e9f, bottom = -1.0e9f;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // This takes the pixel's centre, not its corner. Pixel (64, 64) maps to (8.0625,
            // 8.0625).
            const juce::Point<float> at ((static_cast<float> (x) + 0.5f) / scale, (static_cast<float> (y) + 0.5f) / scale);
            // The radius lets a caller skip the badge's ring, which lies about 5.5 units out. Any
            // pixel brighter than 0.4 counts as paper.
            if (at.getDistanceFrom (centre) > radius || image.getPixelAt (x, y).getBrightness() > 0.4f)
                continue;
            left = std::min (left, at.x);
            top = std::min (top, at.y);
            right = std::max (right, at.x);
            bottom = std::max (bottom, at.y);
        }
    }

    // When nothing was counted, the result is the empty rectangle. The tests use that as "no
    // digits drawn".
    return right < left ? juce::Rectangle<float>() : juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}

// Only the last element decides the result: a close earlier in the path does not count. An empty
// path gives false.
bool endsClosed (const juce::Path& path)
{
    juce::Path::Iterator it (path);
    bool closed = false;
    while (it.next())
        closed = it.elementType == juce::Path::Iterator::closePath;
    return closed;
}

// The badge is centred on the 16-unit canvas. The ring is drawn with the context colour set here,
// and the tests expect the ring in ringInk.
juce::Image paintBadge (const juce::String& text, juce::Colour fill)
{
    return paintPicture (128, 128, scale, [&] (juce::Graphics& g) {
        g.setColour (ringInk);
        zelk::drawNumberBadge (g, { 8.0f, 8.0f }, text, fill);
    });
}
} // namespace

TEST (DrawingHelpers, NumberBadgeIsARingedDiscWithItsNumberInTheMiddle)
{
    const juce::Point<float> centre (8.0f, 8.0f);

    struct Case
    {
        const char* text;
        juce::Colour fill;
        juce::Point<float> nudge; // the visual correction of lopsided digits
    };

    // The cases are two digits, two lopsided single digits with their expected offsets, and a
    // transparent fill. With the transparent fill, the inside of the disc should stay white.
    const Case cases[] = {
        { "12", badgeFill, {} },
        { "7", badgeFill, { 0.5f, 0.25f } },
        { "4", badgeFill, { -0.5f, 0.0f } },
        { "3", juce::Colours::transparentBlack, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto picture = paintBadge (c.text, c.fill);
        keepPicture (picture, juce::String ("badge-") + c.text + (c.fill.isTransparent() ? "-unfilled" : ""));

        const auto inside = c.fill.isTransparent() ? juce::Colours::white : c.fill;
        // Points 4.4 units out should be inside the disc and 5.5 out should be on the ring. The
        // diagonal point (12.5, 12.5) is about 6.36 from the centre, so it is outside the round
        // disc even though it is inside its square bounds.
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x - 4.4f, centre.y), inside));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x, centre.y - 4.4f), inside));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x + 5.5f, centre.y), ringInk)); // the ring, 0.75 wide
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x, centre.y - 5.5f), ringInk));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x + 6.5f, centre.y), juce::Colours::white));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x + 4.5f, centre.y + 4.5f), juce::Colours::white)); // outside the disc

        // A radius of 4.6 stops short of the ring, so only the digits' ink is measured. The centre
        // of that ink must be within 0.2 of centre plus nudge.
        const auto ink = inkBounds (picture, centre, 4.6f);
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_NEAR (ink.getCentreX(), centre.x + c.nudge.x, 0.2f);
        EXPECT_NEAR (ink.getCentreY(), centre.y + c.nudge.y, 0.2f);
    }

    // One character is set larger than two.
    const auto single = inkBounds (paintBadge ("7", badgeFill), centre, 4.6f);
    const auto pair = inkBounds (paintBadge ("77", badgeFill), centre, 4.6f);
    // This ratio is about 1.133, with a tolerance of 0.06 either way.
    EXPECT_NEAR (single.getHeight() / pair.getHeight(), 9.35f / 8.25f, 0.06f);

    // An empty text leaves the disc plain.
    const auto plain = paintBadge ({}, badgeFill);
    EXPECT_TRUE (inkBounds (plain, centre, 4.6f).isEmpty());
}

TEST (DrawingHelpers, RoundedFrameIsARingCentredOnTheEdge)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        float corner, thickness;
        std::vector<juce::Point<float>> inked, clear;
    };

    // In the first case the ring straddles the edge at 10. Ink is expected at 9.2 and 10.7, and
    // 8.6 and 11.4 should be clear, so the ring is about 2 wide and centred on the edge.
    const std::vector<Case> cases = {
        { "frame-corner-4", { 10.0f, 10.0f, 20.0f, 20.0f }, 4.0f, 2.0f,
            { { 9.2f, 20.0f }, { 10.7f, 20.0f }, { 20.0f, 9.2f }, { 30.7f, 20.0f }, { 20.0f, 30.7f }, { 11.2f, 11.2f } },
            { { 8.6f, 20.0f }, { 11.4f, 20.0f }, { 20.0f, 20.0f }, { 9.4f, 9.4f }, { 12.6f, 12.6f } } },
        // The inner corner size is below 0 and used as given: the inner outline's
        // corners reach out a little, the ring still closes around a clear middle.
        { "frame-inner-corner-below-0", { 10.0f, 10.0f, 20.0f, 20.0f }, 0.5f, 2.0f,
            { { 9.2f, 20.0f }, { 10.7f, 20.0f }, { 9.6f, 9.6f } },
            { { 8.6f, 20.0f }, { 11.6f, 20.0f }, { 20.0f, 20.0f }, { 12.0f, 12.0f } } },
        // Thicker than the rectangle: the inner outline shrinks to its centre
        // (its negative corners pinch a small star there).
        { "frame-thicker-than-area", { 18.0f, 18.0f, 4.0f, 4.0f }, 1.0f, 6.0f,
            { { 16.0f, 20.0f }, { 20.0f, 23.5f }, { 17.0f, 17.0f } },
            { { 14.5f, 20.0f }, { 20.0f, 25.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = paintPicture (320, 320, scale, [&] (juce::Graphics& g) {
            g.setColour (ringInk);
            zelk::drawRoundedFrame (g, c.area, c.corner, c.thickness);
        });
        keepPicture (picture, c.name);

        for (const auto& at : c.inked)
            EXPECT_TRUE (looksLike (probe (picture, scale, at.x, at.y), ringInk)) << at.toString();
        for (const auto& at : c.clear)
            EXPECT_TRUE (looksLike (probe (picture, scale, at.x, at.y), juce::Colours::white)) << at.toString();
    }
}

TEST (DrawingHelpers, RoundedRectRoundsOnlyTheFlaggedCornersWithSizesAsGiven)
{
    // Bit 0 is top-left, bit 1 top-right, bit 2 bottom-left and bit 3 bottom-right. All 16
    // combinations are tried.
    for (int flags = 0; flags < 16; ++flags)
    {
        const bool topLeft = (flags & 1) != 0, topRight = (flags & 2) != 0, bottomLeft = (flags & 4) != 0, bottomRight = (flags & 8) != 0;
        SCOPED_TRACE (flags);

        juce::Path path;
        // The checks below show that 6 is the corner size along x and 4 along y. A rounded
        // top-left starts at y 24 (20 + 4), and its curve ends at x 16 (10 + 6).
        zelk::addRoundedRect (path, 10.0f, 20.0f, 30.0f, 16.0f, 6.0f, 4.0f, topLeft, topRight, bottomLeft, bottomRight);

        EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (10.0f, 20.0f, 30.0f, 16.0f));
        EXPECT_TRUE (endsClosed (path));
        // Each probe sits 0.3 units in from a corner. It falls outside the path only when that
        // corner is rounded.
        EXPECT_EQ (path.contains (10.3f, 20.3f), ! topLeft);
        EXPECT_EQ (path.contains (39.7f, 20.3f), ! topRight);
        EXPECT_EQ (path.contains (10.3f, 35.7f), ! bottomLeft);
        EXPECT_EQ (path.contains (39.7f, 35.7f), ! bottomRight);
        EXPECT_TRUE (path.contains (25.0f, 28.0f));

        // Starts at the top-left, then runs clockwise (along the top first).
        juce::Path::Iterator it (path);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
        EXPECT_FLOAT_EQ (it.x1, 10.0f);
        EXPECT_FLOAT_EQ (it.y1, topLeft ? 24.0f : 20.0f);
        ASSERT_TRUE (it.next());
        // If top-left is rounded, the first element is a cubic ending at x 16. Otherwise it is a
        // line to 34 (40 − 6) when top-right is rounded, or to the corner at 40.
        EXPECT_FLOAT_EQ (topLeft ? it.x3 : it.x1, topLeft ? 16.0f : (topRight ? 34.0f : 40.0f));
        if (topLeft)
        {
            // Bezier control points 0.44808495 of the corner size from the corner.
            EXPECT_FLOAT_EQ (it.y1, 20.0f + 4.0f * 0.44808495f);
            EXPECT_FLOAT_EQ (it.x2, 10.0f + 6.0f * 0.44808495f);
        }
    }

    // Corner sizes beyond half the side are not cut down (JUCE's own would be).
    juce::Path wide;
    // The rectangle is 4 high, but its vertical corner size is 3. The path must still start 3
    // down, at y 3.
    zelk::addRoundedRect (wide, 0.0f, 0.0f, 10.0f, 4.0f, 2.0f, 3.0f, true, false, false, false);
    juce::Path::Iterator it (wide);
    ASSERT_TRUE (it.next());
    EXPECT_FLOAT_EQ (it.y1, 3.0f);
}

TEST (DrawingHelpers, HandleDotIsLargeOrSmallFilledOrRinged)
{
    const juce::Colour dot (0xFFC8281E);
    const juce::Point<float> centre (10.0f, 10.0f);

    struct Case
    {
        bool large, outlined;
        float radius;
    };

    // A large dot has radius 3.5 and a small one 3.0. An outlined dot should leave its centre
    // white.
    for (const auto& c : { Case { true, false, 3.5f }, Case { false, false, 3.0f }, Case { true, true, 3.5f }, Case { false, true, 3.0f } })
    {
        SCOPED_TRACE (juce::String (c.large ? "large" : "small") + (c.outlined ? " outlined" : " filled"));
        const auto picture = paintPicture (160, 160, scale, [&] (juce::Graphics& g) {
            g.setColour (juce::Colours::black);
            zelk::drawHandleDot (g, centre, c.large, c.outlined, dot);
            g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 2.0f, 2.0f)); // in the colour the dot left behind
        });
        keepPicture (picture, juce::String ("handle-dot-") + (c.large ? "large" : "small") + (c.outlined ? "-outlined" : "-filled"));

        // The point (1, 1) is in the square drawn after the dot without setting a colour. This
        // check passes only if the colour drawHandleDot set is still in the context after it
        // returns.
        EXPECT_TRUE (looksLike (probe (picture, scale, 1.0f, 1.0f), dot));
        // Points 0.1 inside the radius should carry the dot colour, and points 0.5 beyond it
        // should be white.
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x + c.radius - 0.1f, centre.y), dot));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x, centre.y - c.radius + 0.1f), dot));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x + c.radius + 0.5f, centre.y), juce::Colours::white));
        EXPECT_TRUE (looksLike (probe (picture, scale, centre.x, centre.y), c.outlined ? juce::Colours::white : dot));
    }
}

TEST (DrawingHelpers, HandleShapesByShapeValue)
{
    const juce::Point<float> centre (20.0f, 20.0f);
    const float pi = juce::MathConstants<float>::pi;

    // Round squares from 3 up, circles from 2 up, both around the centre.
    struct Case
    {
        float shape, size;
        juce::Rectangle<float> bounds;
    };

    // These cases are all taken at angle 1. Shapes 3 and 5 at size 2 both give a 9-wide square. A
    // size of −4 collapses the path to the centre point. Shape 2 at size 2 gives a 10-wide circle.
    // Shape 2.9 at size 1 gives an 8-wide shape.
    for (const auto& c : { Case { 3.0f, 2.0f, { 15.5f, 15.5f, 9.0f, 9.0f } }, Case { 5.0f, 2.0f, { 15.5f, 15.5f, 9.0f, 9.0f } }, Case { 3.0f, -4.0f, { 20.0f, 20.0f, 0.0f, 0.0f } }, Case { 2.0f, 2.0f, { 15.0f, 15.0f, 10.0f, 10.0f } }, Case { 2.9f, 1.0f, { 16.0f, 16.0f, 8.0f, 8.0f } } })
    {
        SCOPED_TRACE (c.shape);
        // The anchor starts away from the centre, so the check shows the call wrote it.
        juce::Point<float> anchor (-1.0f, -1.0f);
        const auto path = zelk::makeHandleShapePath (centre, c.shape, 1.0f, c.size, anchor);
        EXPECT_EQ (anchor, centre);
        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getX(), c.bounds.getX(), 5.0e-3f);
        EXPECT_NEAR (bounds.getY(), c.bounds.getY(), 5.0e-3f);
        EXPECT_NEAR (bounds.getWidth(), c.bounds.getWidth(), 5.0e-3f);
        EXPECT_NEAR (bounds.getHeight(), c.bounds.getHeight(), 5.0e-3f);
    }

    // Below 2, a marker pointing along the angle: symmetric about its axis,
    // turning with the angle, its anchor moved towards where it points by
    // 2 + 0.2 of its reach (8.5 at shape 0, 6 at shape 2).
    struct Pointing
    {
        float shape, size, anchorDistance;
    };

    // From 2 + 0.2 × reach: shape 0 gives 3.7 (reach 8.5), and shape 1 gives 3.45 (reach 7.25) at
    // both size 0 and size 2. Shape −1 matches shape 0. Shape 1.9 gives 2 + 0.2 × 6.125 = 3.225.
    for (const auto& c : { Pointing { -1.0f, 2.0f, 3.7f }, Pointing { 0.0f, 2.0f, 3.7f }, Pointing { 1.0f, 2.0f, 3.45f }, Pointing { 1.0f, 0.0f, 3.45f }, Pointing { 1.9f, 4.0f, 2.0f + 0.2f * (8.5f - 2.5f * 0.95f) } })
    {
        SCOPED_TRACE (juce::String (c.shape) + ", size " + juce::String (c.size));

        juce::Point<float> upAnchor, rightAnchor;
        // Angle 0 should move the anchor up (smaller y), and π/2 should move it right. So the
        // angle turns clockwise on screen, starting from up.
        const auto up = zelk::makeHandleShapePath (centre, c.shape, 0.0f, c.size, upAnchor);
        const auto right = zelk::makeHandleShapePath (centre, c.shape, pi / 2.0f, c.size, rightAnchor);

        EXPECT_NEAR (upAnchor.x, centre.x, 1.0e-4f);
        EXPECT_NEAR (upAnchor.y, centre.y - c.anchorDistance, 1.0e-4f);
        EXPECT_NEAR (rightAnchor.x, centre.x + c.anchorDistance, 1.0e-4f);
        EXPECT_NEAR (rightAnchor.y, centre.y, 1.0e-4f);

        const auto upBounds = up.getBounds();
        EXPECT_FALSE (upBounds.isEmpty());
        EXPECT_TRUE (endsClosed (up));
        EXPECT_NEAR (upBounds.getCentreX(), centre.x, 1.0e-3f);

        // Turning the up-pointing path's bounds by a quarter turn about the centre must give the
        // right-pointing path's bounds, within 0.01.
        const auto turned = up.getBoundsTransformed (juce::AffineTransform::rotation (pi / 2.0f, centre.x, centre.y));
        const auto rightBounds = right.getBounds();
        EXPECT_NEAR (rightBounds.getX(), turned.getX(), 1.0e-2f);
        EXPECT_NEAR (rightBounds.getY(), turned.getY(), 1.0e-2f);
        EXPECT_NEAR (rightBounds.getRight(), turned.getRight(), 1.0e-2f);
        EXPECT_NEAR (rightBounds.getBottom(), turned.getBottom(), 1.0e-2f);
    }

    // A sheet of the kinds to look at: squares, circles and pointing markers.
    const auto picture = paintPicture (480, 160, 4.0f, [&] (juce::Graphics& g) {
        // This draws six markers 20 units apart at scale 4, the last with size 0. Each is drawn
        // with a filled body, a thin outline and a red dot at its anchor.
        const float shapes[] = { 3.0f, 2.0f, 1.5f, 1.0f, 0.0f, 0.0f };
        const float sizes[] = { 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 0.0f };
        for (int i = 0; i < 6; ++i)
        {
            const juce::Point<float> at (10.0f + 20.0f * static_cast<float> (i), 20.0f);
            juce::Point<float> anchor;
            const auto path = zelk::makeHandleShapePath (at, shapes[i], pi / 4.0f, sizes[i], anchor);
            g.setColour (juce::Colours::darkblue.withAlpha (0.6f));
            g.fillPath (path);
            g.setColour (juce::Colours::black);
            g.strokePath (path, juce::PathStrokeType (0.25f));
            g.setColour (juce::Colours::red);
            g.fillEllipse (juce::Rectangle<float> (1.0f, 1.0f).withCentre (anchor));
        }
    });
    keepPicture (picture, "handle-shapes");
}
