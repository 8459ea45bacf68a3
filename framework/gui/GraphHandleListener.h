#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
class GraphDragHandle;

/** Hears what the user does with a GraphDragHandle. A handle with a listener
    does not move by itself: graphHandleValueChanged reports the value that a
    drag asks for, and the listener stores it (limited or quantised as it
    sees fit) and calls the handle's updatePosition(). Every operation does
    nothing by default. Message thread. */
class GraphHandleListener
{
public:
    virtual ~GraphHandleListener() = default;

    /** x and y: the mouse position in the handle's parent's coordinates. */
    virtual void graphHandleMouseDown (GraphDragHandle* handle, int x, int y);
    /** The value (x, y) that the gesture asks for, unclamped. */
    virtual void graphHandleValueChanged (GraphDragHandle* handle, const juce::Point<double>& newValue);
    virtual void graphHandleMouseUp (GraphDragHandle* handle, const juce::MouseEvent& e);
    virtual void graphHandleDoubleClicked (GraphDragHandle* handle, const juce::MouseEvent& e);
    virtual void graphHandleRightClicked (GraphDragHandle* handle, const juce::MouseEvent& e);
    /** Called on every drag event, and every 16 ms while the button is held:
        x and y are the handle's centre (truncated); the handle passes 16 and
        10 as the last two and ignores the result. */
    virtual bool graphHandleDragged (GraphDragHandle* handle, int x, int y, int intervalMs, int unused);
    virtual void graphHandleMouseEnter (GraphDragHandle* handle, const juce::MouseEvent& e);
    virtual void graphHandleMouseExit (GraphDragHandle* handle, const juce::MouseEvent& e);
    virtual void graphHandleMouseMove (GraphDragHandle* handle, const juce::MouseEvent& e);
    virtual void graphHandleMouseWheel (GraphDragHandle* handle, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
};
} // namespace zelk
