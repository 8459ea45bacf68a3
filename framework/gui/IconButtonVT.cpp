#include "framework/gui/IconButtonVT.h"

namespace zelk
{
namespace
{
constexpr int maximumLabelHeight = 16; // pixels kept for the text under an icon
} // namespace

IconButtonVT::IconButtonVT (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground)
{
    addListener (this);
}

IconButtonVT::~IconButtonVT()
{
    removeListener (this);
}

void IconButtonVT::setImageIndent (float indent)
{
    imageIndent = indent;
    resized();
    repaint();
}

void IconButtonVT::setImageOffset (float dx, float dy)
{
    imageOffsetX = dx;
    imageOffsetY = dy;
    resized();
    repaint();
}

juce::Rectangle<float> IconButtonVT::getImageBounds() const
{
    if (getStyle() == juce::DrawableButton::ImageStretched)
        return getLocalBounds().toFloat();

    const auto inset = imageIndent + standardInset;
    auto height = getHeight();

    if (getStyle() == juce::DrawableButton::ImageAboveTextLabel)
        height = juce::jmax (0, height - juce::jmin (maximumLabelHeight, juce::roundToInt (0.25f * static_cast<float> (height))));

    return { inset + imageOffsetX,
        inset + imageOffsetY,
        juce::jmax (0.0f, static_cast<float> (getWidth()) - 2.0f * inset),
        juce::jmax (0.0f, static_cast<float> (height) - 2.0f * inset) };
}

void IconButtonVT::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // getLookAndFeel() is the nearest one up the parents, else the desktop's.
    const auto colour = findColour (getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    getLookAndFeel().drawButtonBackground (g, *this, colour, isHighlighted, isDown);
    // The icon is the button's drawable child, placed in getImageBounds by resized.
}

void IconButtonVT::buttonStateChanged (juce::Button* button)
{
    if (button != this || ! tree.getTree().isValid() || propertyId.isNull())
        return;

    // Hover and press changes arrive here too; only a new toggle state is written.
    const auto stored = tree.getTree().getProperty (propertyId);

    if (static_cast<bool> (stored) != getToggleState())
        tree.setProperty (propertyId, getToggleState());
}

void IconButtonVT::buttonClicked (juce::Button*) {}
} // namespace zelk
