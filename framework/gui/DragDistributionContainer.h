#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** A group of controls under a transparent Cover that catches the mouse
    gestures over the whole group and hands each one to the control it lands
    on (or to the cover's target where it lands on none). The host's question
    which parameter is under the mouse is answered the same way
    (PluginEditor::getControlParameterIndex).

    The container keeps its covers over its whole area and in front of the
    controls. Message thread only. */
class DragDistributionContainer : public juce::Component
{
public:
    class Cover : public juce::Component
    {
    public:
        explicit Cover (juce::Component* targetToUse = nullptr);

        /** The component that takes gestures landing on no control; held weakly. */
        void setTarget (juce::Component* newTarget);
        [[nodiscard]] juce::Component* getTarget() const noexcept { return target.getComponent(); }

        /** The control of the container at a position in the cover's
            coordinates: its first child other than a cover whose bounds hold
            the position; else the target (null when gone), also when the
            cover is not inside a container. */
        [[nodiscard]] juce::Component* findControlAt (juce::Point<int> positionInCover) const;
        /** findControlAt for the current mouse position. */
        [[nodiscard]] juce::Component* findControlUnderMouse() const;

        void mouseMove (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseDrag (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        void mouseDoubleClick (const juce::MouseEvent& event) override;
        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    private:
        /** The control a gesture began on keeps it until the button goes up. */
        [[nodiscard]] juce::Component* gestureControl (const juce::MouseEvent& event) const;

        juce::Component::SafePointer<juce::Component> target;
        juce::Component::SafePointer<juce::Component> pressedControl;
    };

    DragDistributionContainer() = default;

    void resized() override;
    void childrenChanged() override;

private:
    void layOutCovers();

    bool layingOutCovers = false;
};
} // namespace zelk
