/*
 * Drawing primitives for graph handles and badges: dots, number badges, rounded ring frames and
 * handle outline paths. addRoundedRect builds a rounded rectangle sub-path from cubic Beziers.
 * drawRoundedFrame puts an outer and an inner one into an even-odd path so that only the ring
 * between them fills, and drawNumberBadge draws that ring around its disc. makeHandleShapePath
 * picks one of three outlines by shape and reports an anchor point through its reference argument.
 */
#include "framework/gui/DrawingHelpers.h"

#include "framework/state/TextFunctions.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

constexpr float largeDotDiameter = 7.0f;
constexpr float smallDotDiameter = 6.0f;
constexpr float dotOutlineThickness = 0.75f;

constexpr float badgeSize = 11.0f;
constexpr float badgeCorner = 5.5f;
constexpr float badgeRingThickness = 0.75f;
constexpr float badgeSingleCharacterHeight = 9.35f;
constexpr float badgeTextHeight = 8.25f;
constexpr float badgeLayoutBox = 32.0f;

// A direction in JUCE's angle convention: clockwise from 12 o'clock.
juce::Point<float> direction (float angle) noexcept
{
    // Angle 0 gives (0, -1), straight up because screen y grows downwards; pi / 2 gives (1, 0), to
    // the right.
    return { std::sin (angle), -std::cos (angle) };
}

float interpolate (float from, float to, float proportion) noexcept
{
    // Proportion 0 gives from and 1 gives to; e.g. interpolate (8.5, 6, 0.5) is 7.25.
    return from + (to - from) * proportion;
}

// The visual centring of digit outlines whose ink is lopsided in their box.
juce::Point<float> badgeTextNudge (const juce::String& text)
{
    // The nudge is chosen from the text's leading integer; e.g. "7" moves the ink 0.5 right and
    // 0.25 down, and numbers not listed get no nudge.
    switch (readLeadingInteger (text))
    {
        case 1:
        case 5:
            return { -0.25f, 0.0f };
        case 4:
            return { -0.5f, 0.0f };
        case 7:
            return { 0.5f, 0.25f };
        default:
            return {};
    }
}
} // namespace

void drawHandleDot (juce::Graphics& g, juce::Point<float> centre, bool large, bool outlined, juce::Colour colour)
{
    const float diameter = large ? largeDotDiameter : smallDotDiameter;
    // E.g. a large dot centred at (10, 10) covers the box from 6.5 to 13.5 on both axes.
    const auto circle = juce::Rectangle<float> (diameter, diameter).withCentre (centre);

    g.setColour (colour);

    if (outlined)
        g.drawEllipse (circle, dotOutlineThickness);
    else
        g.fillEllipse (circle);
}

void drawNumberBadge (juce::Graphics& g, juce::Point<float> centre, const juce::String& text, juce::Colour fillColour)
{
    const auto box = juce::Rectangle<float> (badgeSize, badgeSize).withCentre (centre);

    if (fillColour.getAlpha() != 0)
    {
        // The saved state restores the caller's colour after the fill, so the ring and the text
        // are drawn in the caller's current colour.
        const juce::Graphics::ScopedSaveState saved (g);
        g.setColour (fillColour);
        g.fillRoundedRectangle (box, badgeCorner);
    }

    drawRoundedFrame (g, box, badgeCorner, badgeRingThickness);

    // A single character gets the taller font (9.35 instead of 8.25).
    const juce::Font font (text.length() == 1 ? badgeSingleCharacterHeight : badgeTextHeight);
    juce::GlyphArrangement glyphs;
    // The layout box's position does not matter, because the outline is moved onto the centre
    // afterwards.
    glyphs.addFittedText (font, text, 0.0f, 0.0f, badgeLayoutBox, badgeLayoutBox, juce::Justification::centred, 1, 1.0f);

    juce::Path outline;
    glyphs.createPath (outline);

    if (outline.isEmpty() || g.isClipEmpty())
        return;

    // The centre of the glyph ink's bounds is placed on the centre, not the font box, so digits
    // with different ink sit at the same spot; the nudge is added on top.
    const auto offset = centre - outline.getBounds().getCentre() + badgeTextNudge (text);
    outline.applyTransform (juce::AffineTransform::translation (offset));
    g.fillPath (outline);
}

void addRoundedRect (juce::Path& path,
    float x,
    float y,
    float width,
    float height,
    float cornerSizeX,
    float cornerSizeY,
    bool roundTopLeft,
    bool roundTopRight,
    bool roundBottomLeft,
    bool roundBottomRight)
{
    // E.g. a corner of 10 puts the control points 4.48 from the corner, so each Bezier handle is
    // 5.52 long, about 0.552 of the radius, which is close to a quarter circle.
    const float controlX = cornerSizeX * roundedCornerControlFraction;
    const float controlY = cornerSizeY * roundedCornerControlFraction;
    const float x2 = x + width;
    const float y2 = y + height;

    // The edges run clockwise: top, right, bottom, left. Every corner either curves or meets the
    // next edge at the rectangle's exact corner point.
    if (roundTopLeft)
    {
        path.startNewSubPath (x, y + cornerSizeY);
        path.cubicTo (x, y + controlY, x + controlX, y, x + cornerSizeX, y);
    }
    else
    {
        path.startNewSubPath (x, y);
    }

    if (roundTopRight)
    {
        path.lineTo (x2 - cornerSizeX, y);
        path.cubicTo (x2 - controlX, y, x2, y + controlY, x2, y + cornerSizeY);
    }
    else
    {
        path.lineTo (x2, y);
    }

    if (roundBottomRight)
    {
        path.lineTo (x2, y2 - cornerSizeY);
        path.cubicTo (x2, y2 - controlY, x2 - controlX, y2, x2 - cornerSizeX, y2);
    }
    else
    {
        path.lineTo (x2, y2);
    }

    if (roundBottomLeft)
    {
        path.lineTo (x + cornerSizeX, y2);
        path.cubicTo (x + controlX, y2, x, y2 - controlY, x, y2 - cornerSizeY);
    }
    else
    {
        path.lineTo (x, y2);
    }

    path.closeSubPath();
}

void drawRoundedFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness)
{
    const float half = thickness * 0.5f;

    juce::Path ring;
    // Even-odd filling lets the inner rectangle cut a hole in the outer one, so that only the ring
    // fills.
    ring.setUsingNonZeroWinding (false);

    // Both corner radii move by half the thickness, so the ring's two edges stay parallel; e.g. a
    // corner of 5.5 and a thickness of 0.75 give an outer radius of 5.875 and an inner radius of
    // 5.125.
    const float outerRadius = cornerSize + half;
    addRoundedRect (ring,
        area.getX() - half,
        area.getY() - half,
        std::max (0.0f, area.getWidth() + thickness),
        std::max (0.0f, area.getHeight() + thickness),
        outerRadius,
        outerRadius,
        true,
        true,
        true,
        true);

    const float innerCorner = cornerSize - half;
    addRoundedRect (ring,
        area.getX() + half,
        area.getY() + half,
        std::max (0.0f, area.getWidth() - thickness),
        std::max (0.0f, area.getHeight() - thickness),
        innerCorner,
        innerCorner,
        true,
        true,
        true,
        true);

    g.fillPath (ring);
}

juce::Path makeHandleShapePath (juce::Point<float> centre, float shape, float angle, float size, juce::Point<float>& anchor)
{
    anchor = centre;
    // Shape is clamped first, so values above 3 draw the square and values below 0 draw the
    // sharpest marker.
    shape = juce::jlimit (0.0f, 3.0f, shape);

    juce::Path path;

    if (shape >= 3.0f)
    {
        // E.g. size 2 gives a side of 9 and a corner of 2.5; a size of -2.5 or below gives a side
        // of 0.
        const float side = std::max (0.0f, 2.0f * size + 5.0f);
        // Held at 0 and above: a negative radius would bend the corners
        // outwards and draw a square where a size below -2.5 asks for none.
        const float corner = std::max (0.0f, std::min (size + 0.5f, side / 2.0f));
        path.addRoundedRectangle (centre.x - side / 2.0f, centre.y - side / 2.0f, side, side, corner);
        return path;
    }

    if (shape >= 2.0f)
    {
        const float radius = size + 3.0f;
        // A full turn with startAsNewSubPath set makes a closed circle of radius size + 3.
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, 2.0f * pi, true);
        return path;
    }

    // A pointing marker: two rounded ends joined by an arc around the anchor,
    // its reach blending from the pointed form (shape 0) to the blunt one (2).
    const float t = shape / 2.0f;
    // At shape 0, reach is 8.5, m is 3.4 and q is 1.7; reach shrinks towards 6 as shape nears 2.
    const float reach = interpolate (8.5f, 6.0f, t);
    const float m = 0.4f * reach;
    const float q = 0.2f * reach;
    const float r = size + interpolate (1.0f, 2.0f, t) / 2.0f;

    // a1 and a2 lie 135 degrees to either side of the pointing direction, so the two ends sit
    // behind the anchor; u1 and u2 lie 45 degrees to either side, towards the tip.
    const float a1 = angle + 3.0f * pi / 4.0f;
    const float a2 = angle + 5.0f * pi / 4.0f;
    const float u1 = angle + pi / 4.0f;
    const float u2 = angle + 7.0f * pi / 4.0f;

    // The anchor moves q + 2 along the pointing direction, e.g. 3.7 px at shape 0.
    const auto p = centre + direction (angle) * (q + 2.0f);
    anchor = p;

    const auto q1 = p + direction (a1) * q;
    const auto q2 = p + direction (a2) * q;

    // A positive size gives rounded end caps of radius r; otherwise each end is a straight segment
    // 2 * r long, crossing its cap centre.
    if (size > 0.0f)
    {
        const auto c1 = q1 + direction (u1) * m;
        path.addCentredArc (c1.x, c1.y, r, r, 0.0f, a1 - pi, a1, true);
    }
    else
    {
        const auto c1 = q1 + direction (u1) * (r + m);
        const juce::Point<float> across (r * std::cos (u1), r * std::sin (u1));
        path.startNewSubPath (c1 - across);
        path.lineTo (c1 + across);
    }

    // The outer arc joins the two ends around the anchor at radius r + q and continues the current
    // sub-path.
    path.addCentredArc (p.x, p.y, r + q, r + q, 0.0f, a1, a2, false);

    if (size > 0.0f)
    {
        const auto c2 = q2 + direction (u2) * m;
        path.addCentredArc (c2.x, c2.y, r, r, 0.0f, a2, a2 + pi, false);
    }
    else
    {
        const auto c2 = q2 + direction (u2) * (r + m);
        const juce::Point<float> across (r * std::cos (u2), r * std::sin (u2));
        path.lineTo (c2 - across);
        path.lineTo (c2 + across);
    }

    // When r reaches q, the outline closes at a point r - q out towards the tip; otherwise an
    // inner arc of radius q - r runs back from a2 to a1.
    if (q <= r)
        path.lineTo (p + direction (angle) * (r - q));
    else
        path.addCentredArc (p.x, p.y, q - r, q - r, 0.0f, a2, a1, false);

    path.closeSubPath();
    return path;
}
} // namespace zelk
