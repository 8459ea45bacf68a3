/*
 * Draws a label whose too-wide text loses characters at its start rather than its end.
 * fitFromStart picks the text and tells whether it was shortened, which decides the justification.
 * paint then lays the result out on one line inside the look-and-feel's border and draws the
 * outline as a plain label would.
 */
#include "framework/gui/LabelLeftEllipses.h"

namespace zelk
{
namespace
{
const char* const ellipsis = "..";
constexpr float fitSlack = 0.5f; // pixels kept free beside a shortened text
} // namespace

LabelLeftEllipses::FittedText LabelLeftEllipses::fitFromStart (const juce::String& text, const juce::Font& font, float areaWidth)
{
    if (font.getStringWidthFloat (text) <= areaWidth)
        return { text, false };

    const auto ellipsisWidth = font.getStringWidthFloat (ellipsis);
    const auto length = text.length();

    // Characters are dropped from the front one at a time, so the first tail that fits is the
    // longest one. Example: with 6-px letters, a 4-px ".." and 30 px of room, "abcdef" needs 36
    // and fails, "..bcdef" needs 34.5, and "..cdef" needs 28.5 and is chosen.
    for (int i = 1; i < length; ++i)
    {
        const auto tail = text.substring (i);

        if (ellipsisWidth + font.getStringWidthFloat (tail) + fitSlack <= areaWidth)
            return { ellipsis + tail, true };
    }

    // If not even the last character fits beside "..", the full text comes back marked as not
    // shortened.
    return { text, false };
}

void LabelLeftEllipses::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    g.fillAll (findColour (juce::Label::backgroundColourId));

    if (! isBeingEdited())
    {
        const auto alpha = isEnabled() ? 1.0f : 0.5f;
        const auto labelFont = lf.getLabelFont (*this);
        const auto area = lf.getLabelBorderSize (*this).subtractedFrom (getLocalBounds()).toFloat();
        const auto fitted = fitFromStart (getText(), labelFont, area.getWidth());

        g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (labelFont,
            fitted.text,
            area.getX(),
            area.getY(),
            area.getWidth(),
            area.getHeight(),
            fitted.shortened ? juce::Justification (juce::Justification::right) : getJustificationType(),
            1,
            getMinimumHorizontalScale());
        glyphs.draw (g);

        g.setColour (findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (juce::Label::outlineColourId));
    }

    g.drawRect (getLocalBounds());
}
} // namespace zelk
