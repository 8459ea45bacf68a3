/*
 * Places a small child component at the pixel position of a two-axis value, draws it in one of the
 * shapes chosen by kind, and turns mouse gestures into new values. updatePosition maps value
 * through both axes, clamps it if asked, adds offset, and sets the bounds from the result; paint
 * draws relative to the same point through localPoint. A press records the mouse in parent
 * coordinates, plus the starting centre and an unoffset dragPosition. Each drag then moves
 * dragPosition, converts it back through the axes and hands the value to deliver. Listener
 * callbacks may delete the handle, so every handler checks a SafePointer after calling out.
 */
#include "framework/gui/GraphDragHandle.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/DrawingHelpers.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/PluginComponent.h"
#include "framework/state/ReferencePitch.h"
#include "framework/state/TextFunctions.h"

#include <cmath>
#include <cstdio>

namespace zelk
{
namespace
{
// Positions beyond this (an axis zoomed far past its range) are held here so
// that the conversion to int stays defined; no screen is this large.
constexpr float maxPixelPosition = 1.0e6f;

// The further ints that graphHandleDragged receives.
constexpr int dragReportSecondArgument = 10;

// Side of the square bounds given to the dot and badge kinds; markedBoxSide is the side for the
// disc, arrow, square and shape kinds.
constexpr int dotBoxSide = 15;
constexpr int markedBoxSide = 16;
// Width of both the flag and the pointer bounds; flagRadius is the flag's quarter-disc radius and
// the width of its label area.
constexpr int flagWidth = 13;
constexpr float flagRadius = 12.0f;
constexpr float flagAutoFlipMargin = 12.0f;
// The pointer's bounds start this far left of its x position.
constexpr float pointerHalfWidth = 5.5f;

// Line kinds thicken while hovered; the flag and pointer fills use these alphas for hovered and
// resting.
constexpr float hoveredLineThickness = 1.25f;
constexpr float lineThickness = 0.75f;
constexpr float hoveredAlpha = 1.0f;
constexpr float restingAlpha = 0.6f;

// Length and thickness of each of the eight corner strokes drawn by drawBrackets.
constexpr float bracketStroke = 4.0f;
constexpr float bracketThickness = 0.7f;

// Dash and gap lengths of the readout guide line; paintReadout passes a count of 2 with it.
constexpr float guideDash[] = { 2.8f, 1.4f };
constexpr float readoutTextHeight = 10.0f;
constexpr float readoutPadding = 2.0f;
// A vertical readout shorter than this shows only the number, with no "hz" suffix and no note
// line.
constexpr int noteLineMinimumHeight = 20;

constexpr float thresholdCorner = 4.0f;

/** A pixel position as an int, truncated toward zero; false for a
    non-finite one. */
bool truncatePixel (float v, int& result) noexcept
{
    // On failure result is left untouched, and updatePosition returns at once, keeping the old
    // bounds.
    if (! std::isfinite (v))
        return false;

    // Clamping first keeps the float-to-int cast in range, e.g. 3e9 becomes 1000000; the cast then
    // truncates toward zero, so 12.9 gives 12 and -2.7 gives -2.
    result = static_cast<int> (std::clamp (v, -maxPixelPosition, maxPixelPosition));
    return true;
}

bool roundPixel (float v, int& result) noexcept
{
    // Adds half a pixel before truncating: 3.5 gives 4 and 3.4 gives 3, while -2.7 becomes -2.2
    // and then -2.
    return truncatePixel (v + 0.5f, result);
}

int truncateOrZero (float v) noexcept
{
    // Used for the drag report, where a non-finite centre is sent as 0.
    int result = 0;
    return truncatePixel (v, result) ? result : 0;
}

float valueToPixel (DisplayAxis& axis, double v)
{
    // Wraps the batch conversion of DisplayAxis for a single value.
    const double values[1] = { v };
    float pixels[1] = {};
    axis.valuesToPixels (values, pixels, 1);
    return pixels[0];
}

double pixelToValue (DisplayAxis& axis, float p)
{
    const float pixels[1] = { p };
    double values[1] = {};
    axis.pixelsToValues (pixels, values, 1);
    return values[0];
}

bool liesWithin (const DisplayAxis& axis, double v) noexcept
{
    // Inclusive at both ends, so a value exactly at min or max counts as inside.
    return axis.min <= v && v <= axis.max;
}

double clampTo (const DisplayAxis& axis, double v) noexcept
{
    return std::max (axis.min, std::min (v, axis.max));
}

/** Eight short strokes marking the corners of a square around p. */
void drawBrackets (juce::Graphics& g, juce::Point<float> p, float side, juce::Colour c)
{
    // At each of the four corners, one stroke runs horizontally and one vertically back toward the
    // centre. Example: p at (0, 0) with side 10 gives the corner (-5, -5) and strokes to (-1, -5)
    // and (-5, -1).
    const auto h = side / 2.0f;
    juce::Path path;

    for (const auto sx : { -1.0f, 1.0f })
    {
        for (const auto sy : { -1.0f, 1.0f })
        {
            const juce::Point<float> corner { p.x + sx * h, p.y + sy * h };
            path.startNewSubPath (corner);
            path.lineTo (corner.x - sx * bracketStroke, corner.y);
            path.startNewSubPath (corner);
            path.lineTo (corner.x, corner.y - sy * bracketStroke);
        }
    }

    g.setColour (c);
    g.strokePath (path, juce::PathStrokeType (bracketThickness));
}

juce::Rectangle<float> squareAround (juce::Point<float> p, float side)
{
    // A side-by-side square centred on p, used for the small ellipse and square kinds.
    return juce::Rectangle<float> (side, side).withCentre (p);
}
} // namespace

GraphDragHandle::GraphDragHandle (DisplayAxis* xAxisToUse, DisplayAxis* yAxisToUse, int kindToUse)
    : xAxis (xAxisToUse)
    , yAxis (yAxisToUse)
    , kind (kindToUse)
{
    // Sets the bounds at once, from the default value of (0, 0).
    updatePosition();
}

GraphDragHandle::~GraphDragHandle() = default;

//==============================================================================
void GraphDragHandle::updatePosition()
{
    // Without both axes neither position nor bounds change.
    if (xAxis == nullptr || yAxis == nullptr)
        return;

    // Unclamped pixels, kept for centre so that a drag starts where the value really lies.
    const juce::Point<float> pixels { valueToPixel (*xAxis, value.x), valueToPixel (*yAxis, value.y) };
    auto drawn = pixels;

    if (clampToAxes)
    {
        // inRange is checked on the unclamped values, while drawn takes each value clamped to its
        // axis, so an out-of-range handle sits at the axis end.
        inRange = liesWithin (*xAxis, value.x) && liesWithin (*yAxis, value.y);
        drawn = { valueToPixel (*xAxis, clampTo (*xAxis, value.x)), valueToPixel (*yAxis, clampTo (*yAxis, value.y)) };
    }
    else
    {
        inRange = true;
    }

    // centre is the drag origin and drawnPosition is the drawn point, both shifted by the same
    // offset.
    centre = pixels + offset;
    drawnPosition = drawn + offset;

    // The fixed position replaces only the non-draggable coordinates of centre; drawnPosition and
    // the bounds still follow the value.
    if (useFixedPosition)
    {
        if (! dragX)
            centre.x = fixedPosition.x;
        if (! dragY)
            centre.y = fixedPosition.y;
    }

    const auto cx = drawnPosition.x;
    const auto cy = drawnPosition.y;
    // Starts from the current bounds, so kinds that place only one coordinate keep the size and
    // the other coordinate the owner gave them.
    auto b = getBounds();
    int rx = 0;
    int ry = 0;

    // Each kind reads only the coordinates it places by; a non-finite one
    // (an axis without span) leaves the bounds where they were.
    switch (kind)
    {
        case invisible:
        case ring:
        case arcs:
            if (! roundPixel (cx, rx) || ! roundPixel (cy, ry))
                return;
            // Keeps its size and centres on the point with integer halving: width 9 at rx 100
            // gives x 96.
            b.setPosition (rx - b.getWidth() / 2, ry - b.getHeight() / 2);
            break;

        case dot:
        case selectableDot:
        case badge:
            if (! roundPixel (cx, rx) || ! roundPixel (cy, ry))
                return;
            // A 15-pixel box at rx 100 starts at 93.
            b = { rx - dotBoxSide / 2, ry - dotBoxSide / 2, dotBoxSide, dotBoxSide };
            break;

        case horizontalLine:
        case invisibleLine:
        {
            int h = 0;
            // Thickness is twice size (12 with the default of 6), truncated; x and width stay as
            // the owner set them.
            if (! truncatePixel (2.0f * size, h) || ! roundPixel (cy, ry))
                return;
            // A negative size gives zero height rather than negative bounds.
            h = std::max (0, h);
            b = { b.getX(), ry - h / 2, b.getWidth(), h };
            break;
        }

        case verticalLine:
        {
            int w = 0;
            if (! truncatePixel (2.0f * size, w) || ! roundPixel (cx, rx))
                return;
            w = std::max (0, w);
            b = { rx - w / 2, b.getY(), w, b.getHeight() };
            break;
        }

        case flag:
            if (! roundPixel (cx, rx))
                return;
            // When hanging left, the box ends in the point's own column: rx 100 gives 88..100.
            // Otherwise it starts at rx.
            b = { flagHangsLeft() ? rx - (flagWidth - 1) : rx, b.getY(), flagWidth, b.getHeight() };
            break;

        case horizontalReadout:
            if (! roundPixel (cy, ry))
                return;
            // Readouts keep their size and centre only across the guide's direction.
            b.setY (ry - b.getHeight() / 2);
            break;

        case verticalReadout:
            if (! roundPixel (cx, rx))
                return;
            b.setX (rx - b.getWidth() / 2);
            break;

        case boxAbove:
        case boxBelow:
        {
            // Shifts the reference point by half the integer height so that a box above ends at
            // the point and a box below starts there. Example: cy 100 and height 20 give shifted
            // 90, ry 90 and top 80 for boxAbove, or top 100 for boxBelow.
            const auto half = static_cast<float> (b.getHeight() / 2);
            const auto shifted = kind == boxAbove ? cy - half : cy + half;
            if (! truncatePixel (shifted + 0.5f, ry))
                return;
            b.setY (ry - b.getHeight() / 2);
            break;
        }

        case smallRing:
        case filledSquare:
        {
            int s = 0;
            // Side is size + 7, 13 by default, truncated and floored at zero.
            if (! truncatePixel (size + 7.0f, s) || ! roundPixel (cx, rx) || ! roundPixel (cy, ry))
                return;
            s = std::max (0, s);
            b = { rx - s / 2, ry - s / 2, s, s };
            break;
        }

        case disc:
        case filledArrow:
        case outlinedArrow:
        case square:
        case selectableBadge:
        case shape:
            if (! roundPixel (cx, rx) || ! roundPixel (cy, ry))
                return;
            b = { rx - markedBoxSide / 2, ry - markedBoxSide / 2, markedBoxSide, markedBoxSide };
            break;

        case pointer:
            // Truncates rather than rounds the left edge, cx - 5.5; the y and height stay as the
            // owner set them.
            if (! truncatePixel (cx - pointerHalfWidth, rx))
                return;
            b = { rx, b.getY(), flagWidth, b.getHeight() };
            break;

        default:
            // Unknown kinds leave the bounds as they are.
            return;
    }

    setBounds (b);
}

bool GraphDragHandle::flagHangsLeft() const
{
    // Without auto-flip the side is simply flagOnLeft.
    if (! autoFlipFlag)
        return flagOnLeft;

    const auto cx = drawnPosition.x;

    // A left-hanging flag moves to the right once it comes within 12 pixels of the left edge. A
    // right-hanging one moves left near the axis end: with pixelEnd 500, cx 490 hangs left and cx
    // 480 hangs right.
    if (flagOnLeft)
        return ! (cx <= flagAutoFlipMargin);

    return xAxis != nullptr && cx >= xAxis->pixelEnd - flagAutoFlipMargin;
}

void GraphDragHandle::resized()
{
    // Most kinds place themselves by half their width or height, so a new size set by the owner
    // needs new placement.
    updatePosition();
}

//==============================================================================
bool GraphDragHandle::isResetGesture (const juce::MouseEvent& e) const
{
    // Alt with any button, or a right click with Ctrl held.
    return e.mods.isAltDown() || (e.mods.isRightButtonDown() && e.mods.isCtrlDown());
}

void GraphDragHandle::deliver (juce::Point<double> newValue)
{
    // A callback takes precedence over the listener. Whichever receives the value must store it
    // and call updatePosition; only with neither does the handle move itself.
    if (onValueChange)
    {
        onValueChange (newValue);
    }
    else if (listener != nullptr)
    {
        listener->graphHandleValueChanged (this, newValue);
    }
    else
    {
        value = newValue;
        updatePosition();
    }
}

void GraphDragHandle::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    // The listener may delete the handle, so repaint happens only if it survived.
    const SafePointer<GraphDragHandle> self (this);

    if (listener != nullptr)
        listener->graphHandleMouseEnter (this, e);

    if (self != nullptr)
        repaint();
}

void GraphDragHandle::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    const SafePointer<GraphDragHandle> self (this);

    if (listener != nullptr)
        listener->graphHandleMouseExit (this, e);

    if (self != nullptr)
        repaint();
}

void GraphDragHandle::mouseMove (const juce::MouseEvent& e)
{
    if (kind == horizontalLine || kind == verticalLine)
        repaint();

    if (listener != nullptr)
        listener->graphHandleMouseMove (this, e);
}

void GraphDragHandle::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (listener != nullptr)
        listener->graphHandleMouseWheel (this, e, wheel);
}

void GraphDragHandle::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Set, onDoubleClick replaces the listener call rather than adding to it.
    if (onDoubleClick)
        onDoubleClick (e);
    else if (listener != nullptr)
        listener->graphHandleDoubleClicked (this, e);
}

void GraphDragHandle::mouseDown (const juce::MouseEvent& e)
{
    // Callers may remove the handle from any of their callbacks.
    const SafePointer<GraphDragHandle> self (this);

    // Each press starts unlocked; mouseDrag picks a lock again if Shift is held.
    axisLock = 0;
    // Parent coordinates, which stay fixed while the handle moves under the mouse; local positions
    // would shift with every move.
    lastMousePosition = e.getPosition() + getPosition();
    mouseIsDown = true;

    if (onMouseDown)
        onMouseDown (e);
    else if (listener != nullptr)
        listener->graphHandleMouseDown (this, lastMousePosition.x, lastMousePosition.y);

    if (self == nullptr)
        return;

    // A reset press delivers the default before the drag start is taken, so a handle that stores
    // the value itself starts dragging from the default.
    if (hasDefaultValue && isResetGesture (e))
    {
        deliver (defaultValue);

        if (self == nullptr)
            return;
    }

    centreAtMouseDown = centre;
    // dragPosition excludes offset because pixelToValue expects plain axis pixels.
    dragPosition = centre - offset;
    repaint();

    // Ctrl+right-click is the reset gesture, so it is never also reported as a right click.
    if (rightClickOnMouseDown && e.mods.isRightButtonDown() && ! e.mods.isCtrlDown() && listener != nullptr)
        listener->graphHandleRightClicked (this, e);
}

void GraphDragHandle::mouseDrag (const juce::MouseEvent& e)
{
    const SafePointer<GraphDragHandle> self (this);

    if (kind == horizontalLine || kind == verticalLine)
        repaint();

    if (listener != nullptr)
    {
        // Keeps this running while the button is held still, so that a
        // listener can scroll the display under a handle held at its edge.
        beginDragAutoRepeat (dragRepeatIntervalMs);
        // The centre is reported truncated, or 0 when non-finite. While a listener exists the
        // auto-repeat keeps calling this with the mouse at rest.
        listener->graphHandleDragged (this, truncateOrZero (centre.x), truncateOrZero (centre.y), dragRepeatIntervalMs, dragReportSecondArgument);

        if (self == nullptr)
            return;
    }

    const auto pos = e.getPosition() + getPosition();
    // Non-draggable directions contribute no movement.
    const auto dx = dragX ? pos.x - lastMousePosition.x : 0;
    const auto dy = dragY ? pos.y - lastMousePosition.y : 0;

    // Auto-repeat events without movement end here, after the listener has been told.
    if (dx == 0 && dy == 0)
        return;

    if (axisLockEnabled)
    {
        if (! e.mods.isShiftDown())
        {
            // Releasing Shift frees the direction again mid-drag.
            axisLock = 0;
        }
        else if (axisLock == 0 && e.getDistanceFromDragStart() > axisLockDistance)
        {
            const auto moved = e.position - e.mouseDownPosition;
            const auto ax = juce::roundToInt (std::abs (moved.x));
            const auto ay = juce::roundToInt (std::abs (moved.y));
            // Picked once the press is more than 2 pixels behind. A move of (5.4, 2.1) rounds to 5
            // against 2 and locks horizontal; a tie leaves it free to be chosen on a later event.
            axisLock = ax > ay ? 1 : (ay > ax ? 2 : 0);
        }
    }

    // With Ctrl a 10-pixel mouse move shifts dragPosition by 0.5; floats keep these fractions
    // adding up across events.
    const auto f = e.mods.isCtrlDown() ? fineDragFactor : 1.0f;
    dragPosition += { static_cast<float> (dx) * f, static_cast<float> (dy) * f };

    // dragPosition runs without the offset, so the locked coordinate goes
    // back to the press position without it as well.
    if (axisLock == 1)
        dragPosition.y = centreAtMouseDown.y - offset.y;
    else if (axisLock == 2)
        dragPosition.x = centreAtMouseDown.x - offset.x;

    // The reset gesture overrides the drag but does not undo the movement already added to
    // dragPosition.
    if (hasDefaultValue && isResetGesture (e))
        deliver (defaultValue);
    else if (xAxis != nullptr && yAxis != nullptr)
        deliver ({ pixelToValue (*xAxis, dragPosition.x), pixelToValue (*yAxis, dragPosition.y) });

    // Not updated if deliver's callee deleted the handle.
    if (self != nullptr)
        lastMousePosition = pos;
}

void GraphDragHandle::mouseUp (const juce::MouseEvent& e)
{
    const SafePointer<GraphDragHandle> self (this);

    // Only a press this handle saw is reported, which keeps a stray mouse-up from reaching the
    // listener.
    if (mouseIsDown && listener != nullptr)
    {
        listener->graphHandleMouseUp (this, e);

        if (self == nullptr)
            return;

        // Reported on release only for an undragged right click without Ctrl, and only when not
        // already reported at the press.
        if (! rightClickOnMouseDown && e.mods.isRightButtonDown() && ! e.mods.isCtrlDown()
            && ! e.mouseWasDraggedSinceMouseDown() && listener != nullptr)
        {
            listener->graphHandleRightClicked (this, e);

            if (self == nullptr)
                return;
        }
    }

    mouseIsDown = false;
    // Clears the press state so hover drawing and the next drag start fresh.
    axisLock = 0;
    repaint();
}

//==============================================================================
juce::String GraphDragHandle::formatReadout (double v)
{
    // Fixed notation with exactly that many decimals (juce::String would
    // fall back to six significant digits for none).
    const auto fixed = [] (double x, int decimals)
    {
        char buffer[64] = {};
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, x);
        return juce::String (buffer);
    };

    // 9.994 gives "9.99", while 9.996 passes the test but prints "10.00". 1234.5 gives "1.23k".
    // Negative values all take two decimals.
    if (v < 10.0)
        return fixed (v, 2);
    if (v < 100.0)
        return fixed (v, 1);
    if (v < 1000.0)
        return fixed (v, 0);
    return fixed (v / 1000.0, 2) + "k";
}

juce::String GraphDragHandle::noteNameForFrequency (double hz)
{
    constexpr double semitonesPerOctave = 12.0;
    constexpr double a4Note = 69.0;
    constexpr double centsPerSemitone = 100.0;

    if (! std::isfinite (hz) || hz <= 0.0)
        return {};

    // Semitones from the reference pitch plus 69: when hz equals 2 to the power
    // referencePitchLog2, exactNote is exactly 69.
    const auto exactNote = semitonesPerOctave * (std::log2 (hz) - referencePitchLog2.load (std::memory_order_relaxed)) + a4Note;

    if (! std::isfinite (exactNote))
        return {};

    // Rounding to the nearest note keeps the cents within -50..50. Example: an exactNote of 69.03
    // gives note 69 and 3 cents.
    const auto nearest = std::round (exactNote);

    if (nearest < 0.0 || nearest > 127.0)
        return {};

    const auto cents = juce::roundToInt ((exactNote - nearest) * centsPerSemitone);
    // Only positive cents need an explicit "+"; negative ones carry their own "-", and zero reads
    // "0c".
    const juce::String sign = cents > 0 ? "+" : "";
    return juce::String (midiNoteName (static_cast<int> (nearest))) + " " + sign + juce::String (cents) + "c";
}

//==============================================================================
juce::Point<float> GraphDragHandle::localPoint() const
{
    // drawnPosition and the bounds share parent coordinates, so subtracting the position gives the
    // point inside the handle.
    return drawnPosition - getPosition().toFloat();
}

void GraphDragHandle::paint (juce::Graphics& g)
{
    const auto p = localPoint();

    switch (kind)
    {
        case horizontalLine:
            paintLine (g, true);
            break;
        case verticalLine:
            paintLine (g, false);
            break;
        case dot:
            drawHandleDot (g, p, mouseIsDown, ! inRange, colour);
            break;
        case flag:
            paintFlag (g, p);
            break;
        case horizontalReadout:
            paintReadout (g, p, true);
            break;
        case verticalReadout:
            paintReadout (g, p, false);
            break;
        case boxAbove:
            paintThresholdBox (g, true);
            break;
        case boxBelow:
            paintThresholdBox (g, false);
            break;
        case smallRing:
            g.setColour (colour);
            g.drawEllipse (squareAround (p, 5.0f), 0.5f);
            break;
        case selectableDot:
            drawHandleDot (g, p, mouseIsDown, ! inRange, colour);
            if (selected)
                drawBrackets (g, p, 10.0f, colour);
            break;
        case disc:
            g.setColour (colour);
            // The disc grows half a pixel while pressed; the square does the same with its fill.
            g.fillEllipse (squareAround (p, mouseIsDown ? 5.5f : 5.0f));
            if (selected)
                g.drawEllipse (squareAround (p, 9.0f), 0.75f);
            break;
        case filledArrow:
            paintArrow (g, p, true);
            break;
        case outlinedArrow:
            paintArrow (g, p, false);
            break;
        case square:
            g.setColour (colour);
            g.fillRoundedRectangle (squareAround (p, mouseIsDown ? 4.5f : 4.0f), 0.5f);
            if (selected)
                g.drawRect (squareAround (p, 8.0f), 0.75f);
            break;
        case filledSquare:
            g.setColour (colour);
            g.fillRect (squareAround (p, 5.0f));
            break;
        case badge:
        case selectableBadge:
            g.setColour (textColour);
            drawNumberBadge (g, p, text, colour);
            if (kind == selectableBadge && selected)
                drawBrackets (g, p, 14.0f, colour);
            break;
        case pointer:
            paintPointer (g, p);
            break;
        case ring:
            g.setColour (colour);
            g.drawEllipse (squareAround (p, 8.0f), 0.87f);
            break;
        case arcs:
            paintArcs (g, p);
            break;
        case shape:
            paintShape (g, p);
            break;
        case invisible:
        case invisibleLine:
        default:
            break;
    }
}

void GraphDragHandle::paintLine (juce::Graphics& g, bool horizontal)
{
    const auto p = localPoint();
    // Lines run across the handle's whole width or height at the point.
    const auto thickness = hovered ? hoveredLineThickness : lineThickness;
    g.setColour (colour);

    if (horizontal)
        g.drawLine (0.0f, p.y, static_cast<float> (getWidth()), p.y, thickness);
    else
        g.drawLine (p.x, 0.0f, p.x, static_cast<float> (getHeight()), thickness);
}

void GraphDragHandle::paintFlag (juce::Graphics& g, juce::Point<float> p)
{
    // The start marker hides while the event it marks has scrolled out.
    if (text == "S" && xAxis != nullptr && value.x < xAxis->min)
        return;

    const auto left = flagHangsLeft();
    const auto pi = juce::MathConstants<float>::pi;
    juce::Path quarter;
    // JUCE measures these angles clockwise from 12 o'clock, so the left flag fills the quarter
    // from 6 to 9 o'clock and the right one from 3 to 6. Both are centred on the top edge at the
    // point's x.
    quarter.addPieSegment (p.x - flagRadius, -flagRadius, 2.0f * flagRadius, 2.0f * flagRadius, left ? pi : 0.5f * pi, left ? 1.5f * pi : pi, 0.0f);

    g.setColour (findSchemeColour (this, ColourIds::selectionmain).withAlpha (hovered ? hoveredAlpha : restingAlpha));
    g.fillPath (quarter);

    // The label sits over the quarter, one radius wide, on the side it hangs.
    const juce::Rectangle<float> textArea { left ? p.x - flagRadius : p.x, 0.0f, flagRadius, readoutTextHeight };
    g.setColour (findSchemeColour (this, ColourIds::textmain));
    g.setFont (getFontSmall());
    g.drawText (text, textArea, juce::Justification::centred, false);
}

void GraphDragHandle::paintReadout (juce::Graphics& g, juce::Point<float> p, bool horizontal)
{
    if (xAxis == nullptr || yAxis == nullptr)
        return;

    // A horizontal readout hides once its y value leaves the axis; a vertical one draws
    // regardless.
    if (horizontal && ! liesWithin (*yAxis, value.y))
        return;

    const auto foreground = findSchemeColour (this, ColourIds::mouseguideforeground);
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    const juce::Line<float> guide = horizontal ? juce::Line<float> { 0.0f, p.y, width, p.y }
                                               : juce::Line<float> { p.x, 0.0f, p.x, height };
    g.setColour (foreground);
    g.drawDashedLine (guide, guideDash, 2, 1.0f);

    // The magnitude is shown, after any mapping, so negative values read like positive ones.
    auto shown = std::abs (horizontal ? value.y : value.x);

    if (valueMapper)
        shown = valueMapper (shown);

    juce::StringArray lines;
    lines.add (formatReadout (shown));

    // A tall enough vertical readout treats its value as a frequency, adding "hz" and, when one
    // exists, the nearest note.
    if (! horizontal && getHeight() >= noteLineMinimumHeight)
    {
        lines.set (0, lines[0] + "hz");
        const auto note = noteNameForFrequency (shown);

        if (note.isNotEmpty())
            lines.add (note);
    }

    const auto font = getFontSmall();
    float textWidth = 0.0f;

    for (const auto& line : lines)
        textWidth = std::max (textWidth, font.getStringWidthFloat (line));

    const auto boxWidth = textWidth + 2.0f * readoutPadding;
    // One 10-pixel row per line plus padding: 22 pixels for two lines.
    const auto boxHeight = readoutTextHeight * static_cast<float> (lines.size()) + readoutPadding;

    // The box sits beside the guide, on the side with room for it.
    juce::Rectangle<float> box;

    if (horizontal)
    {
        // Above the guide if that fits inside the top, otherwise just below it, right-aligned with
        // padding.
        const auto y = p.y - boxHeight - 1.0f >= 0.0f ? p.y - boxHeight - 1.0f : p.y + 1.0f;
        box = { width - boxWidth - readoutPadding, y, boxWidth, boxHeight };
    }
    else
    {
        // Right of the guide if it fits within the width, otherwise left of it, near the top.
        const auto x = p.x + 1.0f + boxWidth <= width ? p.x + 1.0f : p.x - 1.0f - boxWidth;
        box = { x, readoutPadding, boxWidth, boxHeight };
    }

    g.setColour (findSchemeColour (this, ColourIds::mouseguidebackground));
    g.fillRect (box);

    g.setColour (foreground);
    g.setFont (font);
    // Rows are taken from the top of the inset box, one per line.
    auto textArea = box.reduced (readoutPadding, readoutPadding / 2.0f);

    for (const auto& line : lines)
        g.drawText (line, textArea.removeFromTop (readoutTextHeight), juce::Justification::centredLeft, false);
}

void GraphDragHandle::paintThresholdBox (juce::Graphics& g, bool above)
{
    const auto area = getLocalBounds().toFloat();
    juce::Path box;
    // Rounded on the side away from the point: the top of a box above it.
    addRoundedRect (box, area.getX(), area.getY(), area.getWidth(), area.getHeight(), thresholdCorner, thresholdCorner, above, above, ! above, ! above);

    g.setColour (findSchemeColour (this, ColourIds::thresholdflag));
    g.fillPath (box);

    // Three significant digits above magnitude 10, otherwise two.
    const auto digits = std::abs (value.y) > 10.0 ? 3 : 2;
    g.setColour (findSchemeColour (this, ColourIds::thresholdtext));
    g.setFont (getFontSmall());
    g.drawText (juce::String (formatSignificant (value.y, digits, false, false)) + "dB", area, juce::Justification::centred, false);
}

void GraphDragHandle::paintArrow (juce::Graphics& g, juce::Point<float> p, bool filled)
{
    constexpr float arrowLength = 7.5f;
    constexpr float headWidth = 5.0f;
    constexpr float headLength = 4.0f;

    // extent shortens the 7.5-pixel arrow, and the head never exceeds the shaft. extent 2 gives
    // length 5.5; 8 or more gives 0.
    const auto length = std::max (0.0f, arrowLength - extent);
    // angle 0 points straight up and pi/2 points right, matching the clockwise angles of the
    // header.
    const juce::Point<float> tip { p.x + length * std::sin (angle), p.y - length * std::cos (angle) };

    juce::Path arrow;
    arrow.addArrow ({ p, tip }, 1.0f, headWidth, std::min (headLength, length));
    g.setColour (colour);

    if (filled)
        g.fillPath (arrow);
    else
        g.strokePath (arrow, juce::PathStrokeType (0.75f));
}

void GraphDragHandle::paintPointer (juce::Graphics& g, juce::Point<float> p)
{
    juce::Path path;
    // A pentagon whose tip is at y 1 above a 10-wide body from y 6 to 13, with the label drawn
    // inside it.
    path.startNewSubPath (p.x, 1.0f);
    path.lineTo (p.x - 5.0f, 6.0f);
    path.lineTo (p.x - 5.0f, 13.0f);
    path.lineTo (p.x + 5.0f, 13.0f);
    path.lineTo (p.x + 5.0f, 6.0f);
    path.closeSubPath();

    g.setColour (findSchemeColour (this, ColourIds::selectionmain).withAlpha (hovered ? hoveredAlpha : restingAlpha));
    g.fillPath (path);

    g.setColour (findSchemeColour (this, ColourIds::textmain));
    g.setFont (getFontSmall());
    g.drawText (text, juce::Rectangle<float> { p.x - 5.0f, 4.0f, 10.0f, 9.0f }, juce::Justification::centred, false);
}

void GraphDragHandle::paintArcs (juce::Graphics& g, juce::Point<float> p)
{
    constexpr float radius = 4.0f;
    const auto halfSpan = juce::MathConstants<float>::pi / 4.0f;
    const auto pi = juce::MathConstants<float>::pi;

    juce::Path path;
    // Two 90-degree arcs facing each other, one centred on angle and one half a turn away.
    path.addCentredArc (p.x, p.y, radius, radius, 0.0f, angle - halfSpan, angle + halfSpan, true);
    path.addCentredArc (p.x, p.y, radius, radius, 0.0f, angle + pi - halfSpan, angle + pi + halfSpan, true);

    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (0.85f));
}

void GraphDragHandle::paintShape (juce::Graphics& g, juce::Point<float> p)
{
    auto anchor = p;
    // anchor is seeded with p and passed by reference to the path builder.
    const auto path = makeHandleShapePath (p, shapeParameter, angle, extent, anchor);
    g.setColour (colour);
    g.fillPath (path);

    if (! selected)
        return;

    // An opaque secondColour outlines the shape itself. A transparent one means a larger outline
    // in the fill colour still set above.
    if (secondColour.getAlpha() != 0)
    {
        g.setColour (secondColour);
        g.strokePath (path, juce::PathStrokeType (0.5f));
    }
    else
    {
        // A second, larger outline around the shape in its own colour.
        constexpr float selectionGrowth = 1.0f;
        auto outer = anchor;
        // A copy of the anchor gets its own by-reference argument, so the first result stays
        // untouched; the path is built one pixel larger.
        g.strokePath (makeHandleShapePath (p, shapeParameter, angle, extent + selectionGrowth, outer), juce::PathStrokeType (0.75f));
    }
}
} // namespace zelk
