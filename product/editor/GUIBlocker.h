#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zelk
{
/** The translucent overlay behind the about pane: dims the editor and takes
    every click; a click released on it calls onClick (the owner closes the
    overlay there). Message thread. */
class GUIBlocker : public juce::Component
{
public:
    GUIBlocker();

    /** Called on mouse-up; may be empty (the click is then swallowed). */
    std::function<void()> onClick;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Black at alpha 63. */
    static constexpr juce::uint32 fillColour = 0x3F000000u;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUIBlocker)
};
} // namespace zelk
