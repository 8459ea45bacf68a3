/*
 * Supplies the product's tooltip and text-field drawing on top of the framework look-and-feel.
 * getTooltipBounds and drawTooltip both go through layoutTooltipText, so the box is sized from the
 * same layout that is later drawn. getTooltipBody and getTooltipTextArea divide that box into a
 * shadow margin, a rounded body and an inset text rectangle. Drawing goes through one cached
 * image, passed the text's hash and the tooltip size. drawTooltip drops the image whenever the
 * colours read from the colour ids differ from those it last drew with, and setTooltipColours and
 * the destructor drop it too.
 */
#include "product/editor/KestraLookNFeel.h"

#include <algorithm>

namespace zelk
{
namespace
{
constexpr float tooltipFontHeight = 13.0f;
// Effectively unbounded, so only the width limit makes the text wrap.
constexpr float tooltipMaxTextHeight = 10000000.0f;
// Added to the laid-out text width, so 240 px of text gives a 260 px box.
constexpr int tooltipExtraWidth = 20; // text width to box width, px
// Added to the laid-out text height in the same way to give the box height.
constexpr int tooltipExtraHeight = 18;
constexpr int tooltipGapX = 8; // px between the mouse and the box
constexpr int tooltipGapY = 6;
constexpr float tooltipShadowMargin = 3.0f; // px around the body
// Equals the 3 px shadow margin plus 8 px of padding inside the body.
constexpr float tooltipTextMargin = 11.0f; // px from the bounds to the text
constexpr float tooltipCorner = 3.0f;
const juce::Colour tooltipShadow = juce::Colours::black.withAlpha (static_cast<juce::uint8> (102));

} // namespace

KestraLookNFeel::KestraLookNFeel() = default;

KestraLookNFeel::~KestraLookNFeel()
{
    tooltipCache.image.reset();
}

void KestraLookNFeel::setTooltipColours (juce::Colour background, juce::Colour text)
{
    setColour (tooltipBackgroundColourId, background);
    setColour (tooltipTextColourId, text);
    tooltipCache.image.reset();
}

void KestraLookNFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Fills the whole editor flat in its own background colour; no outline is drawn here.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

juce::TextLayout KestraLookNFeel::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    // The "**" scan below runs on the string returned by withLigatures, so its positions index
    // that string.
    const auto s = withLigatures (text);
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);

    const juce::Font regular (tooltipFontHeight);
    const juce::Font bold (tooltipFontHeight, juce::Font::bold);
    const int length = s.length();
    int p = 0;
    bool isBold = false;
    // Each "**" toggles bold. For "a**b**c": "a" is regular, then p=3 and q=4 give "b" in bold,
    // then no match sets q=7 and "c" is regular. An unmatched "**" leaves the rest bold, and empty
    // segments such as "****" are skipped.
    while (p < length)
    {
        auto q = s.indexOf (p, "**");
        if (q < 0)
            q = length;
        if (q > p)
            attributed.append (s.substring (p, q), isBold ? bold : regular, colour);
        isBold = ! isBold;
        p = q + 2;
    }

    juce::TextLayout layout;
    layout.createLayout (attributed, tooltipMaxTextWidth, tooltipMaxTextHeight);
    // Recomputes width and height from the lines actually laid out, so the box fits the text
    // rather than the 240 px limit.
    layout.recalculateSize();
    return layout;
}

juce::Rectangle<int> KestraLookNFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // Colour does not change the size, so black is used only for measuring.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const auto w = static_cast<int> (layout.getWidth() + static_cast<float> (tooltipExtraWidth));
    const auto h = static_cast<int> (layout.getHeight() + static_cast<float> (tooltipExtraHeight));

    // A mouse in the lower half places the box above it, otherwise below; x picks left or right
    // the same way. Example: parent 800 px wide, mouse at x 500, w 260 gives x = 500 - 260 - 8 =
    // 232. constrainedWithin then pulls any overflow back inside the parent.
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - tooltipGapY : screenPos.y + tooltipGapY;
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - tooltipGapX : screenPos.x + tooltipGapX;
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

juce::Rectangle<float> KestraLookNFeel::getTooltipBody (int width, int height) noexcept
{
    // Clamped at zero, so bounds under 6 px give an empty body rather than a negative size.
    return { tooltipShadowMargin, tooltipShadowMargin, std::max (static_cast<float> (width) - 2.0f * tooltipShadowMargin, 0.0f), std::max (static_cast<float> (height) - 2.0f * tooltipShadowMargin, 0.0f) };
}

juce::Rectangle<float> KestraLookNFeel::getTooltipTextArea (int width, int height) noexcept
{
    // Same clamp; bounds under 22 px give an empty text area.
    return { tooltipTextMargin, tooltipTextMargin, std::max (static_cast<float> (width) - 2.0f * tooltipTextMargin, 0.0f), std::max (static_cast<float> (height) - 2.0f * tooltipTextMargin, 0.0f) };
}

void KestraLookNFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto background = findColour (tooltipBackgroundColourId);
    const auto textColour = findColour (tooltipTextColourId);
    // The colours are compared on every draw, so a change made through setColour directly, not
    // only through setTooltipColours, also replaces the cached image.
    if (background != cachedTooltipBackground || textColour != cachedTooltipText)
    {
        tooltipCache.image.reset();
        cachedTooltipBackground = background;
        cachedTooltipText = textColour;
    }

    // The lambda renders the tooltip into the cache's graphics; the text hash goes in with the
    // size, and tooltipRenders counts only the calls that reach the lambda.
    paintCachedSized (
        tooltipCache, g, static_cast<float> (width), static_cast<float> (height), 0.0f, 0.0f, [this, &text, width, height, background, textColour] (juce::Graphics& ig)
        {
        ++tooltipRenders;
        juce::Path body;
        body.addRoundedRectangle (getTooltipBody (width, height), tooltipCorner);
        // The shadow is drawn before the body fill, so the fill covers its inner part and only the
        // rim shows in the 3 px margin.
        juce::DropShadow (tooltipShadow, 2, { 0, 1 }).drawForPath (ig, body);
        ig.setColour (background);
        ig.fillPath (body);
        layoutTooltipText (text, textColour).draw (ig, getTooltipTextArea (width, height)); },
        text.hashCode());
}
} // namespace zelk
