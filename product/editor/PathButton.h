#pragma once

#include "product/editor/CachedImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** A button that draws only a vector icon, scaled to fit its area: the
    normal colour when off, the on colour with a glow when toggled on; a
    hover enlarges the icon by half a pixel, a press shrinks it. The icon is
    rendered once per state into a cached image. Message thread. */
class PathButton : public juce::Button
{
public:
    explicit PathButton (const juce::String& name);
    ~PathButton() override;

    /** The icon and its colours; a glow of transparent white (0x00FFFFFF)
        glows in the on colour. The cached icon is drawn anew. */
    void setPath (const juce::Path& path, const juce::Colour& normal, const juce::Colour& on, const juce::Colour& glow);

    /** Margin between the edge and the icon area, on top of a fixed 3 px. */
    void setIconInset (float inset);

    /** Shift of the icon area, in px (right and down positive). */
    float iconOffsetX = 0.0f;
    float iconOffsetY = 0.0f;

    /** The icon area for the button's state (PathButton rule, shared with
        the solo button). */
    [[nodiscard]] juce::Rectangle<float> getIconArea (bool highlighted, bool down) const noexcept;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Path iconPath;
    juce::Rectangle<float> iconBounds; // bounds of iconPath when it was set
    juce::Colour normalColour;
    juce::Colour onColour;
    juce::Colour glowColour;
    float iconInset = 0.0f;
    CachedImage iconCache { 0, true, {} };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathButton)
};
} // namespace zelk

namespace zelk
{
/** The icon of a GUI-size button: a rounded square of side `side` (corner
    1.2) centred on (8, 8), plus two empty rectangles at (8, 0) and (8, 16),
    so that every size icon's bounds are 16 high and the squares keep their
    relative sizes when a button fits the icon to its area. */
[[nodiscard]] juce::Path makeSizeIconPath (float side);
} // namespace zelk
