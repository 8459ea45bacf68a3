#include "product/editor/ExpertDrawer.h"

#include "framework/gui/ColourIds.h"

namespace zelk
{
namespace
{
const juce::Colour heavyShadow = juce::Colours::black.withAlpha (static_cast<juce::uint8> (178)); // 0.7
const juce::Colour lightShadow = juce::Colours::black.withAlpha (static_cast<juce::uint8> (128)); // 0.5
} // namespace

ExpertDrawer::ExpertDrawer (PluginEditor* productEditor)
    : PluginComponent (productEditor)
{
    setOpaque (true);
}

void ExpertDrawer::paint (juce::Graphics& g)
{
    g.fillAll (getColour (zelk::ColourIds::bg_expertdrawer));

    // Rectangles just above the top edge whose shadows fall onto the panel:
    // the level column on the left, the display, the column on the right.
    const auto w = getWidth();
    juce::DropShadow (heavyShadow, 10, { 1, 2 }).drawForRectangle (g, { -10, -10, 90, 10 });
    juce::DropShadow (lightShadow, 5, { 1, 2 }).drawForRectangle (g, { 80, -10, w - 200, 10 });
    juce::DropShadow (heavyShadow, 10, { 1, 2 }).drawForRectangle (g, { w - 120, -10, 130, 10 });
}
} // namespace zelk
