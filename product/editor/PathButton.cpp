/*
 * Draws a button's vector icon scaled into an area that depends on its hover, press and toggle
 * state, and supplies a path for the GUI-size icons. setPath and setIconInset store the icon
 * settings and reset the cached image; paintButton works out the area through getIconArea and
 * draws the icon into iconCache through paintCached. The cache is told the state by a tag value.
 */
#include "product/editor/PathButton.h"

#include <algorithm>

namespace zelk
{
namespace
{
constexpr float fixedMargin = 3.0f; // px between the edge and the icon area
constexpr float stateGrowth = 0.5f; // px the icon area grows on hover, shrinks when pressed
} // namespace

PathButton::PathButton (const juce::String& name)
    : juce::Button (name)
{
}

PathButton::~PathButton() = default;

void PathButton::setPath (const juce::Path& path, const juce::Colour& normal, const juce::Colour& on, const juce::Colour& glow)
{
    iconPath = path;
    iconBounds = path.getBounds();
    normalColour = normal;
    onColour = on;
    // Transparent white is the marker for "no glow colour given", so the glow falls back to the on
    // colour.
    glowColour = (glow == juce::Colour (0x00FFFFFFu)) ? on : glow;
    iconCache.image.reset(); // a new icon is drawn anew, whatever the state
    repaint();
}

void PathButton::setIconInset (float inset)
{
    iconInset = inset;
    iconCache.image.reset();
    repaint();
}

juce::Rectangle<float> PathButton::getIconArea (bool highlighted, bool down) const noexcept
{
    // Worked example: a 30 px wide button with inset 2 gives m = 5 and an area 20 px wide starting
    // at 5. Hovering makes it 20.5 px wide starting at 4.75; pressing makes it 19.5 px wide
    // starting at 5.25. Width and height never go below 0.
    const auto m = iconInset + fixedMargin;
    auto w = std::max (static_cast<float> (getWidth()) - 2.0f * m, 0.0f);
    auto h = std::max (static_cast<float> (getHeight()) - 2.0f * m, 0.0f);
    auto left = m + iconOffsetX;
    auto top = m + iconOffsetY;

    if (down)
    {
        w = std::max (w - stateGrowth, 0.0f);
        h = std::max (h - stateGrowth, 0.0f);
        left += stateGrowth / 2.0f;
        top += stateGrowth / 2.0f;
    }
    else if (highlighted)
    {
        w += stateGrowth;
        h += stateGrowth;
        left -= stateGrowth / 2.0f;
        top -= stateGrowth / 2.0f;
    }

    return { left, top, w, h };
}

void PathButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    // The three flags pack into one value from 0 to 7, one per combination of hover, press and
    // toggle, and paintCached gets it together with the cache.
    const int tag = (highlighted ? 1 : 0) | (down ? 2 : 0) | (on ? 4 : 0);

    paintCached (iconCache, *this, g, [this, highlighted, down, on] (juce::Graphics& ig)
        {
        const auto area = getIconArea (highlighted, down);
        auto icon = iconPath;

        // A path with zero width or height is drawn untransformed, which avoids a division by zero
        // in the scale.
        if (iconBounds.getWidth() > 0.0f && iconBounds.getHeight() > 0.0f)
        {
            // A uniform scale fits the icon's bounds into the area, and the translation centres
            // it. For example, 16×16 bounds at the origin in a 20×10 area give k = 0.625, a 10×10
            // icon and tx = 5 + area.x.
            const auto k = std::min (area.getWidth() / iconBounds.getWidth(), area.getHeight() / iconBounds.getHeight());
            const auto tx = (area.getWidth() - iconBounds.getWidth() * k) / 2.0f + area.getX() - k * iconBounds.getX();
            const auto ty = (area.getHeight() - iconBounds.getHeight() * k) / 2.0f + area.getY() - k * iconBounds.getY();
            icon.applyTransform (juce::AffineTransform::scale (k).translated (tx, ty));
        }

        ig.setColour (on ? onColour : normalColour);
        ig.fillPath (icon);

        // Only the toggled-on state gets the glow, as a 1 px drop shadow drawn around the filled
        // icon.
        if (on)
            juce::DropShadow (glowColour, 1, {}).drawForPath (ig, icon); },
        tag,
        {});
}
} // namespace zelk

namespace zelk
{
juce::Path makeSizeIconPath (float side)
{
    constexpr float centre = 8.0f, boxHeight = 16.0f, corner = 1.2f;
    juce::Path path;
    path.addRoundedRectangle (centre - side / 2.0f, centre - side / 2.0f, side, side, corner);
    path.addRectangle (centre, 0.0f, 0.0f, 0.0f);
    path.addRectangle (centre, boxHeight, 0.0f, 0.0f);
    return path;
}
} // namespace zelk
