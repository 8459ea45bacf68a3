#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zelk
{
/** Bezier control-point distance of a rounded corner, as a fraction of the
    corner size, measured from the corner (1 - 0.55191505: a close circle). */
inline constexpr float roundedCornerControlFraction = 0.44808495f;

/** A handle's dot: a circle of diameter 7 (large) or 6 centred on the point,
    an outline 0.75 thick when outlined, else filled. The colour stays the
    context's current colour afterwards. */
void drawHandleDot (juce::Graphics& g, juce::Point<float> centre, bool large, bool outlined, juce::Colour colour);

/** An 11 x 11 disc centred on the point, filled in the fill colour unless it
    is fully transparent, ringed (0.75) and labelled with the text in the
    current colour. */
void drawNumberBadge (juce::Graphics& g, juce::Point<float> centre, const juce::String& text, juce::Colour fillColour);

/** A ring of the given thickness centred on the rectangle's edge, with
    rounded corners, filled in the current colour. A corner size below half
    the thickness gives a negative inner corner size, used as given. */
void drawRoundedFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float thickness);

/** Adds a closed rectangle sub-path starting at the top-left and running
    clockwise; corners whose flag is set are rounded with the given sizes,
    which are used as given (not limited to half the width or height). */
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
    bool roundBottomRight);

/** A graph handle's outline around the centre. Shape (clamped to 0..3): from
    3 a rounded square of side 2 * size + 5, from 2 a circle of radius
    size + 3, below 2 a marker pointing towards the angle (radians, clockwise
    from 12 o'clock) whose form blends with shape / 2. The anchor is set to
    the centre, and for the pointing marker to its tip-side anchor point. */
[[nodiscard]] juce::Path makeHandleShapePath (juce::Point<float> centre, float shape, float angle, float size, juce::Point<float>& anchor);
} // namespace zelk
