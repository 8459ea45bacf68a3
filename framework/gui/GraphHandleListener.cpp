/*
 * Gives every GraphHandleListener callback an empty default body, so a listener overrides only the
 * events it needs and all the others do nothing.
 */
#include "framework/gui/GraphHandleListener.h"

namespace zelk
{
void GraphHandleListener::graphHandleMouseDown (GraphDragHandle*, int, int) {}
void GraphHandleListener::graphHandleValueChanged (GraphDragHandle*, const juce::Point<double>&) {}
void GraphHandleListener::graphHandleMouseUp (GraphDragHandle*, const juce::MouseEvent&) {}
void GraphHandleListener::graphHandleDoubleClicked (GraphDragHandle*, const juce::MouseEvent&) {}
void GraphHandleListener::graphHandleRightClicked (GraphDragHandle*, const juce::MouseEvent&) {}
// This is the one callback that must return a value; false is returned without reading any
// argument.
bool GraphHandleListener::graphHandleDragged (GraphDragHandle*, int, int, int, int) { return false; }
void GraphHandleListener::graphHandleMouseEnter (GraphDragHandle*, const juce::MouseEvent&) {}
void GraphHandleListener::graphHandleMouseExit (GraphDragHandle*, const juce::MouseEvent&) {}
void GraphHandleListener::graphHandleMouseMove (GraphDragHandle*, const juce::MouseEvent&) {}
void GraphHandleListener::graphHandleMouseWheel (GraphDragHandle*, const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
} // namespace zelk
