/*
 * Hands each mouse event that a Cover catches to the container's control under the pointer, in
 * that control's coordinates, and keeps every cover stretched over the container and stacked above
 * the controls. A press fixes the receiving control in pressedControl, so the drag, double click,
 * wheel and release that follow go to it even after the pointer leaves its bounds. mouseUp clears
 * that control again. The container lays its covers out again on every resize and every change of
 * its children.
 */
#include "framework/gui/DragDistributionContainer.h"

namespace zelk
{
DragDistributionContainer::Cover::Cover (juce::Component* targetToUse)
    : target (targetToUse)
{
    // The cover takes clicks over its whole area, so every gesture over the group reaches the
    // handlers below.
    setInterceptsMouseClicks (true, false);
}

void DragDistributionContainer::Cover::setTarget (juce::Component* newTarget)
{
    target = newTarget;
}

juce::Component* DragDistributionContainer::Cover::findControlAt (juce::Point<int> positionInCover) const
{
    if (auto* container = dynamic_cast<DragDistributionContainer*> (getParentComponent()))
    {
        for (auto* child : container->getChildren())
        {
            // Skipping covers keeps a cover from handing an event to itself or to another cover,
            // which would recurse.
            if (child == this || dynamic_cast<Cover*> (child) != nullptr)
                continue;

            // The position is in cover coordinates and the bounds are in container coordinates.
            // They match because the cover is laid over getLocalBounds(). The first child in the
            // container's child order that holds the point wins.
            if (child->getBounds().contains (positionInCover))
                return child;
        }
    }

    // Where no control is hit, the event goes to the target. That is null once the target is
    // deleted, and the event is then dropped.
    return target.getComponent();
}

juce::Component* DragDistributionContainer::Cover::findControlUnderMouse() const
{
    return findControlAt (getMouseXYRelative());
}

juce::Component* DragDistributionContainer::Cover::gestureControl (const juce::MouseEvent& event) const
{
    if (pressedControl != nullptr)
        return pressedControl.getComponent();

    return findControlAt (event.getPosition());
}

void DragDistributionContainer::Cover::mouseMove (const juce::MouseEvent& event)
{
    if (auto* control = findControlAt (event.getPosition()))
        control->mouseMove (event.getEventRelativeTo (control));
}

void DragDistributionContainer::Cover::mouseDown (const juce::MouseEvent& event)
{
    // A SafePointer, so a control deleted during the gesture reads null rather than dangling.
    pressedControl = findControlAt (event.getPosition());

    if (auto* control = pressedControl.getComponent())
        control->mouseDown (event.getEventRelativeTo (control));
}

void DragDistributionContainer::Cover::mouseDrag (const juce::MouseEvent& event)
{
    if (auto* control = gestureControl (event))
        control->mouseDrag (event.getEventRelativeTo (control));
}

void DragDistributionContainer::Cover::mouseUp (const juce::MouseEvent& event)
{
    auto* control = gestureControl (event);
    // The control is read before the pointer is cleared, so the release still reaches the control
    // that had the press.
    pressedControl = nullptr;

    if (control != nullptr)
        control->mouseUp (event.getEventRelativeTo (control));
}

void DragDistributionContainer::Cover::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (auto* control = gestureControl (event))
        control->mouseDoubleClick (event.getEventRelativeTo (control));
}

void DragDistributionContainer::Cover::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (auto* control = gestureControl (event))
        control->mouseWheelMove (event.getEventRelativeTo (control), wheel);
}

//==============================================================================
void DragDistributionContainer::resized()
{
    layOutCovers();
}

void DragDistributionContainer::childrenChanged()
{
    layOutCovers();
}

void DragDistributionContainer::layOutCovers()
{
    // Bringing a cover to the front re-orders the children, which lands here again.
    if (layingOutCovers)
        return;

    const juce::ScopedValueSetter<bool> guard (layingOutCovers, true);

    juce::Array<Cover*> covers;

    for (auto* child : getChildren())
        if (auto* cover = dynamic_cast<Cover*> (child))
            covers.add (cover);

    // In their own order, above every control.
    for (auto* cover : covers)
    {
        cover->setBounds (getLocalBounds());
        // False: no keyboard focus is taken. Each cover comes to the front in turn, so they end
        // above all controls, the last one found on top.
        cover->toFront (false);
    }
}
} // namespace zelk
