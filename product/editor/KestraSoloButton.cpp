/*
 * Paints a toggle button as a rounded body with an icon path scaled into getIconArea, the body's
 * size following hover and press through getBodyArea. Off, the body is a panel-coloured fill over
 * a small shadow (left out while pressed) with the icon in the normal colour. On, body and icon
 * are combined under even-odd filling, so the icon becomes a hole in an on-coloured fill with a
 * glow, and the icon is then washed over at half the normal colour's alpha.
 */
#include "product/editor/KestraSoloButton.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/PluginComponent.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
constexpr float bodyInset = 3.0f; // px around the body
constexpr float stateGrowth = 0.5f; // px the body grows on hover, shrinks when pressed
constexpr float cornerProportion = 0.15f; // of the body's width
} // namespace

juce::Rectangle<float> KestraSoloButton::getBodyArea (bool highlighted, bool down) const noexcept
{
    auto inset = bodyInset;
    // Each side loses the inset, and the size stops at zero, so a button under 6 px gives an empty
    // body rather than a negative one.
    auto bw = std::max (static_cast<float> (getWidth()) - 2.0f * bodyInset, 0.0f);
    auto bh = std::max (static_cast<float> (getHeight()) - 2.0f * bodyInset, 0.0f);

    if (down)
    {
        // Moving the origin by half the growth while shrinking by all of it keeps the body
        // centred: a 20 px button gives 14 px at offset 3, pressed 13.5 px at offset 3.25.
        inset += stateGrowth / 2.0f;
        bw = std::max (bw - stateGrowth, 0.0f);
        bh = std::max (bh - stateGrowth, 0.0f);
    }
    else if (highlighted)
    {
        inset -= stateGrowth / 2.0f;
        bw += stateGrowth;
        bh += stateGrowth;
    }

    return { inset, inset, bw, bh };
}

void KestraSoloButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bodyArea = getBodyArea (highlighted, down);
    juce::Path body;
    // The corner radius follows the body's width: 14 px wide gives 2.1 px.
    body.addRoundedRectangle (bodyArea, cornerProportion * bodyArea.getWidth());

    auto icon = iconPath;
    const auto iconArea = getIconArea (highlighted, down);
    if (! icon.isEmpty() && ! iconArea.isEmpty())
        icon.applyTransform (icon.getTransformToScaleToFit (iconArea, true, juce::Justification::centred));

    if (! getToggleState())
    {
        if (! down)
            juce::DropShadow (juce::Colours::black.withAlpha (static_cast<juce::uint8> (128)), 1, { 0, 1 }).drawForPath (g, body);

        g.setColour (findSchemeColour (this, zelk::ColourIds::foreground_panel, {}));
        g.fillPath (body);
        g.setColour (normalColour);
        g.fillPath (icon);
        return;
    }

    g.setColour (normalColour);
    g.fillPath (body);

    auto litBody = body;
    litBody.addPath (icon);
    // With even-odd filling, the icon's area inside the body is left unfilled.
    litBody.setUsingNonZeroWinding (false);
    g.setColour (onColour);
    g.fillPath (litBody);
    juce::DropShadow (onColour, 3, {}).drawForPath (g, litBody);

    // Half the 0–255 alpha, rounded: 255 gives 128.
    const auto halfAlpha = std::min (255, static_cast<int> (std::lround (normalColour.getAlpha() * 0.5)));
    g.setColour (normalColour.withAlpha (static_cast<juce::uint8> (halfAlpha)));
    g.fillPath (icon);
}
} // namespace zelk
