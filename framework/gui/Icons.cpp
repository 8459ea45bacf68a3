/*
 * Builds the editor's vector icons as paths and filled drawables, each drawn in its own fixed
 * coordinate box for the caller to scale. Stroked shapes are turned into outlines with
 * PathStrokeType and then filled by makeFilledDrawable, so each drawable is one filled path in one
 * colour. The two preset triangles share makePresetTriangle, and undo and redo share
 * makeUndoRedoIcon.
 */
#include "framework/gui/Icons.h"

namespace zelk
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Equilateral triangle of side 10 centred on the origin: half height 5 * sqrt(3) / 2.
constexpr float presetTriangleHalfSide = 5.0f;
constexpr float presetTriangleHalfHeight = 4.330127f;
constexpr float iconCornerRadius = 1.0f;

// Wraps the path in a new DrawablePath with a solid fill; the caller owns the result.
std::unique_ptr<juce::DrawablePath> makeFilledDrawable (const juce::Path& path, juce::Colour colour)
{
    auto drawable = std::make_unique<juce::DrawablePath>();
    drawable->setPath (path);
    drawable->setFill (juce::FillType (colour));
    return drawable;
}

// apexSign places the apex. With -1 the base runs along y = +4.33 and the apex sits at y = -4.33,
// which is up on screen because y grows downwards; with +1 the triangle flips.
std::unique_ptr<juce::DrawablePath> makePresetTriangle (float apexSign, juce::Colour colour)
{
    juce::Path triangle;
    triangle.addTriangle (-presetTriangleHalfSide, -apexSign * presetTriangleHalfHeight,
        presetTriangleHalfSide, -apexSign * presetTriangleHalfHeight,
        0.0f, apexSign * presetTriangleHalfHeight);
    return makeFilledDrawable (triangle.createPathWithRoundedCorners (iconCornerRadius), colour);
}
} // namespace

juce::Path makeMenuIconPath()
{
    constexpr float barX = 3.0f;
    constexpr float barWidth = 14.0f;
    constexpr float barHeight = 3.0f;
    constexpr float barCorner = 1.5f;
    constexpr float barTops[] = { 3.0f, 8.5f, 14.0f };

    juce::Path path;

    for (const auto top : barTops)
        path.addRoundedRectangle (barX, top, barWidth, barHeight, barCorner, barCorner);

    path.setUsingNonZeroWinding (false);
    return path;
}

std::unique_ptr<juce::DrawablePath> makePresetUpIcon (juce::Colour colour)
{
    return makePresetTriangle (-1.0f, colour);
}

std::unique_ptr<juce::DrawablePath> makePresetDownIcon (juce::Colour colour)
{
    return makePresetTriangle (1.0f, colour);
}

std::unique_ptr<juce::DrawablePath> makePowerIconDrawable (juce::Colour colour)
{
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);

    juce::Path arc;
    // JUCE measures arc angles clockwise from twelve o'clock, so going from 45 to 315 degrees
    // leaves a 90-degree gap centred on the top. The bar then runs through that gap from y 3 down
    // to the centre (10, 10).
    arc.addCentredArc (10.0f, 10.0f, 6.0f, 6.0f, 0.0f, pi / 4.0f, 7.0f * pi / 4.0f, true);

    juce::Path bar;
    bar.startNewSubPath (10.0f, 3.0f);
    bar.lineTo (10.0f, 10.0f);

    juce::Path outline, barOutline;
    // The arc and the bar are stroked separately and their outlines merged, so a single fill draws
    // both.
    stroke.createStrokedPath (outline, arc);
    stroke.createStrokedPath (barOutline, bar);
    outline.addPath (barOutline);

    return makeFilledDrawable (outline, colour);
}

std::unique_ptr<juce::Drawable> makeUndoRedoIcon (bool redo, juce::Colour colour)
{
    constexpr float boxSize = 40.0f;
    constexpr float arrowheadWidth = 14.0f;
    constexpr float arrowheadLength = 12.124356f; // the height of an equilateral triangle of side 14

    juce::Path path;
    path.startNewSubPath (15.0f, 28.0f);
    path.lineTo (20.0f, 28.0f);
    // Angle pi is the bottom point (23, 28), where the line ends, and angle 0 is the top (23, 12),
    // so the arc bulges round the right. The next line then runs left to (5, 12), where the
    // arrowhead goes.
    path.addCentredArc (23.0f, 20.0f, 8.0f, 8.0f, 0.0f, pi, 0.0f, false);
    path.lineTo (5.0f, 12.0f);

    path.applyTransform (juce::AffineTransform::rotation (-pi / 4.0f, boxSize / 2.0f, boxSize / 2.0f));

    // This matrix maps x to 40 - x and leaves y unchanged.
    if (redo)
        path.applyTransform (juce::AffineTransform (-1.0f, 0.0f, boxSize, 0.0f, 1.0f, 0.0f));

    juce::Path outline;
    // A zero width and length at the start mean only the path's end gets an arrowhead.
    juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
        .createStrokeWithArrowheads (outline, path, 0.0f, 0.0f, arrowheadWidth, arrowheadLength);

    return makeFilledDrawable (outline, colour);
}

std::unique_ptr<juce::Drawable> makeUndoIcon (juce::Colour colour)
{
    return makeUndoRedoIcon (false, colour);
}

std::unique_ptr<juce::Drawable> makeRedoIcon (juce::Colour colour)
{
    return makeUndoRedoIcon (true, colour);
}

std::unique_ptr<juce::Drawable> makeComboArrowIcon (juce::Colour colour)
{
    juce::Path arrows;
    // The bases lie at y 10.8 and 13.2, so the two triangles sit 2.4 apart around y = 12, the
    // middle of the 24-high box.
    arrows.addTriangle (8.0f, 4.8f, 12.0f, 10.8f, 4.0f, 10.8f);
    arrows.addTriangle (8.0f, 19.2f, 12.0f, 13.2f, 4.0f, 13.2f);
    return makeFilledDrawable (arrows.createPathWithRoundedCorners (iconCornerRadius), colour);
}
} // namespace zelk
