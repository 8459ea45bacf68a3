#pragma once

#include "framework/gui/DisplayAxis.h"
#include "framework/gui/GraphHandleListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zelk
{
/** A draggable point of a graph display: an x and a y value on two axes.
    The handle is a small child of the display that places itself at its
    point, draws one of 23 shapes (its kind) and turns mouse gestures into
    new values. It reports a new value to onValueChange or its listener,
    which stores it and calls updatePosition(); only without either does it
    move by itself. Positions are in the parent's coordinates unless said
    otherwise. Message thread; both axes must outlive the handle. */
class GraphDragHandle
    : public juce::Component
    , public juce::SettableTooltipClient
{
public:
    /** The shapes. Line kinds span the size the owner gives the handle in
        their other direction. */
    enum Kind
    {
        invisible = 0,
        dot = 1,
        horizontalLine = 2,
        verticalLine = 3,
        flag = 4,
        horizontalReadout = 5,
        verticalReadout = 6,
        invisibleLine = 7,
        boxAbove = 8,
        boxBelow = 9,
        smallRing = 10,
        selectableDot = 11,
        disc = 12,
        filledArrow = 13,
        outlinedArrow = 14,
        square = 15,
        filledSquare = 16,
        badge = 17,
        selectableBadge = 18,
        pointer = 19,
        ring = 20,
        arcs = 21,
        shape = 22
    };

    GraphDragHandle (DisplayAxis* xAxis, DisplayAxis* yAxis, int kind);
    ~GraphDragHandle() override;

    /** Recomputes the positions and the bounds from value, the axes and the
        flags. Call it after changing any of them. A non-finite position
        (an axis without span) keeps the old bounds. */
    virtual void updatePosition();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The readout text of kinds 5 and 6: 2 decimals below 10, 1 below 100,
        none below 1000, else thousands with 2 decimals and "k". */
    [[nodiscard]] static juce::String formatReadout (double value);

    /** "a4 +3c": the note nearest to the frequency at the current reference
        pitch and the deviation from it in cents; empty for a frequency that
        is not positive and finite or whose note lies outside 0..127. */
    [[nodiscard]] static juce::String noteNameForFrequency (double hz);

    /** Interval of the drag auto-repeat while a listener hears the drag. */
    static constexpr int dragRepeatIntervalMs = 16;
    /** Ctrl-drags move the handle by this share of the mouse movement. */
    static constexpr float fineDragFactor = 0.05f;
    /** Shift-drags choose their direction once the mouse has gone further
        than this from the press, in pixels. */
    static constexpr int axisLockDistance = 2;

    DisplayAxis* xAxis;
    DisplayAxis* yAxis;
    /** Placement and drawing, 0..22 (see Kind); others keep their bounds and
        draw nothing. */
    int kind;

    /** Current x and y values. */
    juce::Point<double> value;
    /** Draw the selection marks of kinds 11, 12, 15, 18 and 22. */
    bool selected = false;
    /** Dragging enabled per direction. */
    bool dragX = true;
    bool dragY = true;
    /** A direction that cannot be dragged takes its centre from
        fixedPosition. */
    bool useFixedPosition = false;
    juce::Point<float> fixedPosition;
    /** Draw the handle at the end of an axis when its value lies outside. */
    bool clampToAxes = true;
    /** Both values inside their axes' ranges (always true without
        clamping). */
    bool inRange = true;
    /** Clamped pixel position plus offset: where the handle is drawn. */
    juce::Point<float> drawnPosition;
    /** Unclamped pixel position plus offset (or the fixed position): where
        a drag starts from. */
    juce::Point<float> centre;
    /** Added to both positions. */
    juce::Point<float> offset;
    /** Shape inputs of kinds 13, 14, 21 and 22: the direction in radians
        (clockwise from 12 o'clock), the arrow's shortening or the shape's
        size in pixels, and the shape's form (0..3). */
    float angle = 0.0f;
    float extent = 0.0f;
    float shapeParameter = 0.0f;

    juce::Colour colour { juce::Colours::black };
    /** Selection outline of kind 22; transparent for a larger outline in
        colour. */
    juce::Colour secondColour { 0x00000000 };
    /** Label of kinds 4, 17, 18 and 19. */
    juce::String text;
    /** Text of kinds 17 and 18. */
    juce::Colour textColour { juce::Colours::white };

    /** Not owned; must outlive the handle or be cleared first. */
    GraphHandleListener* listener = nullptr;

    bool hovered = false;
    bool mouseIsDown = false;
    /** Last mouse position (parent coordinates) that a drag moved from. */
    juce::Point<int> lastMousePosition;
    juce::Point<float> centreAtMouseDown;
    /** Virtual pixel position that the drag moves (without offset). */
    juce::Point<float> dragPosition;
    /** Shift-drags keep to their dominant direction. */
    bool axisLockEnabled = false;
    /** 0 free, 1 horizontal only, 2 vertical only. */
    int axisLock = 0;
    /** Report right clicks on mouse-down instead of mouse-up. */
    bool rightClickOnMouseDown = false;
    /** The kind-4 flag hangs left of its position. */
    bool flagOnLeft = true;
    /** The kind-4 flag changes side near the ends of the x axis. */
    bool autoFlipFlag = false;
    /** Alt-click or Ctrl+right-click delivers defaultValue. */
    bool hasDefaultValue = false;
    juce::Point<double> defaultValue;
    /** Maps the value shown by readout kinds 5 and 6. */
    std::function<double (double)> valueMapper;
    /** Line kinds 2 and 3 are 2 * size thick; kinds 10 and 16 are size + 7
        wide. */
    float size = 6.0f;

    /** Replace the listener's graphHandleMouseDown and
        graphHandleDoubleClicked when set. */
    std::function<void (const juce::MouseEvent&)> onMouseDown;
    std::function<void (const juce::MouseEvent&)> onDoubleClick;
    /** Replaces the listener's graphHandleValueChanged when set. */
    std::function<void (juce::Point<double>)> onValueChange;

private:
    void deliver (juce::Point<double> newValue);
    [[nodiscard]] bool isResetGesture (const juce::MouseEvent& e) const;
    [[nodiscard]] bool flagHangsLeft() const;

    /** The point in the handle's own coordinates. */
    [[nodiscard]] juce::Point<float> localPoint() const;

    void paintLine (juce::Graphics& g, bool horizontal);
    void paintFlag (juce::Graphics& g, juce::Point<float> p);
    void paintReadout (juce::Graphics& g, juce::Point<float> p, bool horizontal);
    void paintThresholdBox (juce::Graphics& g, bool above);
    void paintArrow (juce::Graphics& g, juce::Point<float> p, bool filled);
    void paintPointer (juce::Graphics& g, juce::Point<float> p);
    void paintArcs (juce::Graphics& g, juce::Point<float> p);
    void paintShape (juce::Graphics& g, juce::Point<float> p);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphDragHandle)
};
} // namespace zelk
