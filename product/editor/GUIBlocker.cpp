#include "product/editor/GUIBlocker.h"

namespace zelk
{
GUIBlocker::GUIBlocker()
{
    setSize (600, 400);
}

void GUIBlocker::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
}

void GUIBlocker::mouseUp (const juce::MouseEvent&)
{
    // The owner usually removes this overlay from onClick: copy the callback
    // so that it does not run out of a destroyed member.
    if (auto callback = onClick)
        callback();
}
} // namespace zelk
