#pragma once

#include "product/editor/CachedImage.h"

#include "framework/gui/LookNFeel.h"

namespace zelk
{
/** The product's look-and-feel: the framework's, with the product's
    tooltips (ligatures, a 240 px layout, a larger margin, a drop shadow,
    rendered once per text into a cached image) and flat text fields. One
    instance is shared by all product editors of the process. The editor sets
    the tooltip colours from its scheme. Message thread only. */
class KestraLookNFeel : public LookNFeel
{
public:
    KestraLookNFeel();
    ~KestraLookNFeel() override;

    /** Sets both tooltip colours and drops the cached tooltip, so that a tip
        shown after a colour-scheme rebuild is drawn in the new colours. */
    void setTooltipColours (juce::Colour background, juce::Colour text);

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    /** The tooltip's text: "fi" and "fl" as ligatures, "**" toggling bold,
        13 px, at most 240 px wide. */
    [[nodiscard]] juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

    static constexpr float tooltipMaxTextWidth = 240.0f; // px
    /** The tooltip's body inside its bounds (3 px margin for the shadow). */
    [[nodiscard]] static juce::Rectangle<float> getTooltipBody (int width, int height) noexcept;
    /** Where the text goes inside the bounds (8 px inside the body). */
    [[nodiscard]] static juce::Rectangle<float> getTooltipTextArea (int width, int height) noexcept;

    /** How many times a tooltip's text has been laid out for drawing; lets
        tests see the cache at work. */
    [[nodiscard]] int getTooltipRenderCount() const noexcept { return tooltipRenders; }

private:
    CachedImage tooltipCache;
    // The colours the cached tooltip was drawn in: the cache is keyed by
    // text and size only, so a change of colour must drop it.
    juce::Colour cachedTooltipBackground, cachedTooltipText;
    int tooltipRenders = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestraLookNFeel)
};
} // namespace zelk
