/*
 * Draws the framework's widgets by overriding JUCE's LookAndFeel_V3 methods: scroll bars, buttons
 * and toggles, popup menus, combo boxes, labels, tooltips, tabs, table headers and call-out boxes.
 * Most colours come from the enclosing editor's colour scheme through findSchemeColour. A
 * transparent result is taken to mean no scheme was found, and the code then falls back to JUCE's
 * own colour, this look-and-feel's colour, or the framework's default scheme. The constructor
 * loads the embedded book, bold and condensed typefaces once, and getTypefaceForFont hands them
 * out for the default sans-serif family. setDesktopLookAndFeel installs a look-and-feel for the
 * whole desktop and clears the typeface cache so that fonts are looked up through it.
 */
#include "framework/gui/LookNFeel.h"

#include "framework/gui/ColourScheme.h"
#include "framework/gui/Fonts.h"
#include "framework/gui/Icons.h"
#include "framework/gui/PluginComponent.h"

#include <algorithm>
#include <cmath>

namespace zelk
{
namespace
{
// Colours the constructor sets on the look-and-feel.
constexpr juce::uint32 buttonGrey = 0xbfd3d3d3;          // light grey at alpha 0.75
constexpr juce::uint32 menuHighlightGreen = 0xff7fbf7f;  // green halfway to white
constexpr juce::uint32 textSelectionOrange = 0xffffa500;
constexpr juce::uint32 calloutFill = 0xffe7e7e7;
constexpr juce::uint32 calloutOutline = 0x40000000;
// drawCallOutBoxBackground uses this alpha (153 of 255, 60 %) in place of the alpha stored in the
// outline colour.
constexpr juce::uint8 calloutOutlineAlpha = 153;

constexpr float buttonCorner = 4.0f;
// Both tooltip fonts, regular and bold, use this height, and tooltipMaxWidth is the width at which
// tooltip text wraps.
constexpr float tooltipFontHeight = 13.0f;
constexpr float tooltipMaxWidth = 250.0f;
constexpr float sectionHeaderKerning = 0.03f;
constexpr float boldLabelKerning = 0.03f;
// The extra kerning is applied only to bold label fonts shorter than this height.
constexpr float boldLabelKerningBelowHeight = 22.0f;

// These are colour names looked up in the editor's colour scheme through scheme() and
// schemeOrDefault().
const juce::Identifier selectionMainId { "selectionmain" };
const juce::Identifier selectionGlowId { "selectionglow" };
const juce::Identifier selectionDisabledId { "selectiondisabled" };
const juce::Identifier buttonContentId { "buttoncontent" };
const juce::Identifier scrollbarInternalId { "scrollbarinternal" };
const juce::Identifier backgroundTopId { "backgroundtop" };
const juce::Identifier backgroundMiddleId { "backgroundmiddle" };
const juce::Identifier textMainId { "textmain" };
// setCondensedButtonText stores this component property, and getTextButtonFont reads it.
const juce::Identifier condensedTextProperty { "condensedtext" };

// Passes an empty default. The callers test the result for transparency to tell whether a scheme
// colour was found.
juce::Colour scheme (juce::Component& component, const juce::Identifier& id)
{
    return findSchemeColour (&component, id, {});
}

/** "selectionmain" for the component; outside any editor (the alert windows
    JUCE draws with this look-and-feel) the look-and-feel's own text
    selection colour, so that a pressed button still shows. */
juce::Colour selectionColour (juce::Component& component, const juce::LookAndFeel& lookAndFeel)
{
    const auto colour = scheme (component, selectionMainId);
    return colour.isTransparent() ? lookAndFeel.findColour (juce::TextEditor::highlightColourId) : colour;
}

/** The scheme colour for the component; outside any editor (JUCE's own
    windows that this look-and-feel draws: the alert windows, the file
    chooser) the framework's default of that colour, so that what it draws
    still shows. Message thread. */
juce::Colour schemeOrDefault (juce::Component& component, const juce::Identifier& id)
{
    const auto colour = scheme (component, id);

    if (! colour.isTransparent())
        return colour;

    // The defaults scheme is built on first use and then shared by every call for the rest of the
    // process.
    static const ColourScheme defaults { juce::File() }; // no folder: the defaults alone
    return defaults.getColour (id);
}

// Returns null when the embedded data is absent, and getTypefaceForFont then falls back to JUCE's
// lookup.
juce::Typeface::Ptr makeFace (EmbeddedTypefaceData font)
{
    if (font.data == nullptr || font.size == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (font.data, font.size);
}

// Scales the alpha, rounds it and clamps it to 0..255. Example: alpha 200 times 1.5 gives 300,
// clamped to 255; alpha 100 times 0.3 gives 30.
juce::Colour withAlphaScaled (juce::Colour colour, float factor)
{
    const auto alpha = juce::roundToInt (static_cast<float> (colour.getAlpha()) * factor);
    return colour.withAlpha (static_cast<juce::uint8> (juce::jlimit (0, 255, alpha)));
}

// drawButtonText uses this to choose multi-line fitted drawing over single-line text.
bool hasLineBreak (const juce::String& text)
{
    return text.containsChar ('\n') || text.containsChar ('\r');
}

/** The rounded rectangle of a text button; a corner is rounded only when the
    button is connected on neither of its two edges. */
juce::Path makeButtonShape (const juce::Button& button, float x, float y, float w, float h, float corner)
{
    // Corner flags go top-left, top-right, bottom-left, bottom-right. Example: a button connected
    // only on its right keeps its top-left and bottom-left corners rounded and squares the other
    // two.
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path p;
    p.addRoundedRectangle (x, y, std::max (0.0f, w), std::max (0.0f, h), corner, corner,
                           ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    return p;
}
} // namespace

void setCondensedButtonText (juce::TextButton& button, bool condensed)
{
    // The flag lives in the button's properties, so the next paint picks up the condensed font
    // through getTextButtonFont; repaint asks for that paint now.
    button.getProperties().set (condensedTextProperty, condensed);
    button.repaint();
}

// Replaces "fi" and "fl" with the single ligature characters U+FB01 and U+FB02. The early return
// skips both replacements for text that has no "f" at all.
juce::String withLigatures (const juce::String& text)
{
    if (! text.contains ("f"))
        return text;
    return text.replace ("fi", juce::String::charToString (0xfb01))
        .replace ("fl", juce::String::charToString (0xfb02));
}

//==============================================================================
LookNFeel::LookNFeel()
{
    // Each face is created once per look-and-feel and stays null when its embedded data is
    // missing.
    regularTypeface = makeFace (getBookTypefaceData());
    boldTypeface = makeFace (getBoldTypefaceData());
    condensedTypeface = makeFace (getCondensedTypefaceData());

    // Only these JUCE colour ids get framework defaults here; everything else keeps
    // LookAndFeel_V3's values or is taken from the scheme at draw time.
    setColour (juce::TextButton::buttonColourId, juce::Colour (buttonGrey));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (menuHighlightGreen));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::black);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (textSelectionOrange));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (textSelectionOrange));
    setColour (calloutBackgroundColourId, juce::Colour (calloutFill));
    setColour (calloutOutlineColourId, juce::Colour (calloutOutline));

    // The editors' alert boxes are the operating system's own where it has
    // them (on Linux JUCE draws them with this look-and-feel regardless).
    setUsingNativeAlertWindows (true);

    // Fitted text is never squeezed sideways.
    juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);
}

LookNFeel::~LookNFeel()
{
    folderImage.reset();
    regularTypeface = nullptr;
    boldTypeface = nullptr;
    condensedTypeface = nullptr;
}

//==============================================================================
void LookNFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                               bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                               bool isMouseOver, bool isMouseDown)
{
    // A thumb of zero or negative size draws nothing.
    if (thumbSize <= 0)
        return;

    // The thumb is inset by a quarter of the bar's thickness on every side. Example: a vertical
    // bar 16 wide with a 40-long thumb gives e = 4, so the thumb is 8 wide, 32 long and starts 4
    // below thumbStartPosition.
    const auto across = static_cast<float> (isScrollbarVertical ? width : height);
    const auto e = 0.25f * across;
    const auto s = across - 2.0f * e;
    const auto length = static_cast<float> (thumbSize) - 2.0f * e;
    const auto p0 = static_cast<float> (thumbStartPosition) + e;

    juce::Path thumb;

    if (isScrollbarVertical)
    {
        const auto left = static_cast<float> (x) + e;
        const auto right = static_cast<float> (x + width) - e;
        const auto top = p0;
        const auto bottom = p0 + length;
        const auto cx = left + s / 2.0f;
        const auto rx = s / 2.0f;
        // ry is capped at half the length so that on a short thumb the two end caps never cross.
        // Example: a length of 6 gives ry = 3 instead of 4.
        const auto ry = std::min (length / 2.0f, s / 2.0f);
        // k sets how far the Bézier control points reach along the sides, which gives each end of
        // the vertical thumb a rounded cap of radius s / 2.
        constexpr float k = 0.45f;

        thumb.startNewSubPath (left, top + ry);
        thumb.cubicTo (left, top + k * ry, left + k * rx, top, cx, top);
        thumb.cubicTo (right - k * rx, top, right, top + k * ry, right, top + ry);
        thumb.lineTo (right, bottom - ry);
        thumb.cubicTo (right, bottom - k * ry, right - k * rx, bottom, cx, bottom);
        thumb.cubicTo (left + k * rx, bottom, left, bottom - k * ry, left, bottom - ry);
        thumb.closeSubPath();
    }
    else
    {
        // A horizontal thumb is a rounded rectangle with a corner of half its thickness, so both
        // of its ends are fully round.
        thumb.addRoundedRectangle (p0, static_cast<float> (y) + e, length, s, s / 2.0f, s / 2.0f,
                                   true, true, true, true);
    }

    // A thumb colour set on the bar itself wins; otherwise the scheme's colour is used, or the
    // framework's default outside an editor.
    auto colour = bar.isColourSpecified (juce::ScrollBar::thumbColourId)
                      ? bar.findColour (juce::ScrollBar::thumbColourId)
                      : schemeOrDefault (bar, scrollbarInternalId);

    // On hover or press the alpha is scaled up by half and capped at 255, so a thumb that is
    // already opaque looks the same.
    if (isMouseOver || isMouseDown)
        colour = withAlphaScaled (colour, 1.5f);

    g.setColour (colour);
    g.fillPath (thumb);
}

// The minimum thumb length, the default bar width and the arrow-button size, all in pixels.
int LookNFeel::getMinimumScrollbarThumbSize (juce::ScrollBar&) { return 20; }
int LookNFeel::getDefaultScrollbarWidth() { return 16; }
int LookNFeel::getScrollbarButtonSize (juce::ScrollBar&) { return 10; }

// Only the default sans-serif family and the embedded family are mapped to the embedded faces. A
// style containing "Bold" is checked before the condensed style, and a face that failed to load
// falls through to the base lookup.
juce::Typeface::Ptr LookNFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto& name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName() || name == embeddedFontFamily)
    {
        const auto& style = font.getTypefaceStyle();
        const auto& face = style.contains ("Bold")                       ? boldTypeface
                           : style.contains (embeddedFontCondensedStyle) ? condensedTypeface
                                                                         : regularTypeface;
        if (face != nullptr)
            return face;
    }

    return juce::LookAndFeel::getTypefaceForFont (font);
}

//==============================================================================
void LookNFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                      bool isHighlighted, bool isDown)
{
    // A pressed button shrinks by 1.5 px on each side, a hovered one by 0.5 and an idle one by 1,
    // so hovering grows the shape and pressing shrinks it.
    const auto inset = isDown ? 1.5f : (isHighlighted ? 0.5f : 1.0f);
    const bool sideConnected = button.isConnectedOnLeft() || button.isConnectedOnRight();
    const bool endConnected = button.isConnectedOnTop() || button.isConnectedOnBottom();
    // A side-connected button keeps only a 0.5-px gap horizontally so that it meets its neighbour.
    // Vertically it also uses 0.5 when only its top or bottom is connected. Example: a 60 x 24
    // idle button connected on its left gets ix 0.5 and iy 1, so its shape is 59 x 22.
    const auto ix = sideConnected ? 0.5f : inset;
    const auto iy = (endConnected && ! sideConnected) ? 0.5f : inset;

    const auto w = static_cast<float> (button.getWidth()) - 2.0f * ix;
    const auto h = static_cast<float> (button.getHeight()) - 2.0f * iy;
    const auto shape = makeButtonShape (button, ix, iy, w, h, buttonCorner);

    // A button that is neither pressed nor toggled on is filled in the colour it was given, with
    // no glow.
    if (! isDown && ! button.getToggleState())
    {
        g.setColour (backgroundColour);
        g.fillPath (shape);
        return;
    }

    // A button that is on or pressed but disabled uses the scheme's disabled selection colour and
    // no glow.
    if (! button.isEnabled())
    {
        g.setColour (scheme (button, selectionDisabledId));
        g.fillPath (shape);
        return;
    }

    // An on-colour set explicitly on the button beats the scheme. The glow is then that colour at
    // 30 % of its alpha rather than the scheme's glow colour.
    const bool explicitOn = button.isColourSpecified (juce::TextButton::buttonOnColourId);
    const auto selection = explicitOn ? button.findColour (juce::TextButton::buttonOnColourId)
                                      : selectionColour (button, *this);

    if (selectionGlow)
    {
        const auto glow = explicitOn ? withAlphaScaled (selection, 0.3f) : scheme (button, selectionGlowId);
        // The glow shape is 1 px larger on each side (0.5 when hovered), and its corner grows by
        // the same amount so it stays concentric with the button.
        const auto d = isHighlighted ? 0.5f : 1.0f;
        g.setColour (glow);
        g.fillPath (makeButtonShape (button, ix - d, iy - d, w + 2.0f * d, h + 2.0f * d, buttonCorner + d));
    }

    g.setColour (selection);
    g.fillPath (shape);
}

juce::Font LookNFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The height is 80 % of the button height, capped at 13 and rounded. Example: a 24-px button
    // gives 19.2, capped to 13; a 15-px button gives exactly 12.
    const auto height = std::round (std::min (0.8f * static_cast<float> (buttonHeight), 13.0f));

    if (static_cast<bool> (button.getProperties()[condensedTextProperty]))
        return juce::Font (embeddedFontFamily, embeddedFontCondensedStyle, height);

    return juce::Font (height);
}

int LookNFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // The width is the text width plus 8 px of padding, truncated to whole pixels.
    return static_cast<int> (getTextButtonFont (button, buttonHeight).getStringWidthFloat (button.getButtonText()) + 8.0f);
}

void LookNFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // A pressed or toggled-on button uses the on text colour; a disabled one draws it at half
    // alpha.
    const auto colourId = (isDown || button.getToggleState()) ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId;
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto text = withLigatures (button.getButtonText());
    const auto area = button.getLocalBounds();

    // Text with a line break is fitted over as many as 100 lines; single-line text is drawn
    // centred and gets ellipsis dots when it is too wide.
    if (hasLineBreak (text))
        g.drawFittedText (text, area, juce::Justification::centred, 100);
    else
        g.drawText (text, area, juce::Justification::centred, true);
}

void LookNFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // The box is 1.1 times the font height and the ring 7.5 % of the box. Example: a 20-px button
    // gives f 15, b 16.5, t 1.2375, inner 14.025 and y0 1.75.
    const auto height = static_cast<float> (button.getHeight());
    const auto f = std::min (0.8f * height, 15.0f);
    const auto b = 1.1f * f;
    const auto t = 0.075f * b;
    const auto inner = std::max (0.0f, b - 2.0f * t);
    const auto y0 = (height - b) / 2.0f;
    const bool ticked = button.getToggleState();

    if (ticked)
    {
        if (selectionGlow)
        {
            g.setColour (scheme (button, selectionGlowId));
            // The glow disc starts 1 px further left and up than the dot and is 2 px larger, so it
            // shows as a 1-px halo around it.
            g.fillEllipse (3.0f + t, y0 + t - 1.0f, inner + 2.0f, inner + 2.0f);
        }
        g.setColour (selectionColour (button, *this));
    }
    else
    {
        g.setColour (button.findColour (juce::TextButton::buttonColourId));
    }
    g.fillEllipse (4.0f + t, y0 + t, inner, inner);

    if (ticked)
    {
        const auto mark = button.isColourSpecified (juce::ToggleButton::tickColourId)
                              ? button.findColour (juce::ToggleButton::tickColourId)
                              : scheme (button, buttonContentId);
        // The cross is inset by 27.5 % of the box on each side, so a 16.5-px box gives arms from
        // 4.54 to 11.96 px, stroked t wide.
        const auto k = 0.275f * b;

        juce::Path cross;
        cross.startNewSubPath (4.0f + k, y0 + k);
        cross.lineTo (4.0f + b - k, y0 + b - k);
        cross.startNewSubPath (4.0f + k, y0 + b - k);
        cross.lineTo (4.0f + b - k, y0 + k);

        juce::Path outline;
        juce::PathStrokeType (t).createStrokedPath (outline, cross);
        g.setColour (mark);
        g.fillPath (outline.createPathWithRoundedCorners (t / 2.0f));
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (g.getCurrentFont().withHeight (f));
    // A disabled toggle draws its text at half opacity; its dot and cross above are drawn at full
    // opacity.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 6 px past the truncated box width, keeps 8 px free at the right edge and may
    // wrap onto up to 10 lines.
    const auto box = static_cast<int> (b);
    g.drawFittedText (withLigatures (button.getButtonText()), box + 6, 0, button.getWidth() - box - 8,
                      button.getHeight(), juce::Justification::centredLeft, 10);
}

//==============================================================================
void LookNFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The selection colour is copied into the editor's focused outline colour and highlight
    // colour, so its caret outline and selected text follow the scheme.
    const auto selection = scheme (editor, selectionMainId);

    // A text editor outside any plug-in editor (an alert window's field) has
    // no scheme; it keeps the colours it has rather than turning its caret
    // outline and selection invisible.
    if (! selection.isTransparent())
    {
        if (editor.findColour (juce::TextEditor::focusedOutlineColourId) != selection)
            editor.setColour (juce::TextEditor::focusedOutlineColourId, selection);
        if (editor.findColour (juce::TextEditor::highlightColourId) != selection)
            editor.setColour (juce::TextEditor::highlightColourId, selection);
    }

    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

//==============================================================================
const juce::Drawable* LookNFeel::getDefaultFolderImage()
{
    // The folder is built on first use and kept in folderImage. The returned pointer stays valid
    // until the look-and-feel is destroyed, whose destructor resets it.
    if (folderImage == nullptr)
    {
        juce::Path outline;
        // The outline is a 20 x 16 body with a tab 6 wide along its top-left edge, which slopes
        // down to the body's top at x 8.
        outline.startNewSubPath (0.0f, 0.0f);
        outline.lineTo (6.0f, 0.0f);
        outline.lineTo (8.0f, 2.0f);
        outline.lineTo (20.0f, 2.0f);
        outline.lineTo (20.0f, 16.0f);
        outline.lineTo (0.0f, 16.0f);
        outline.closeSubPath();

        auto folder = std::make_unique<juce::DrawablePath>();
        folder->setPath (outline.createPathWithRoundedCorners (1.0f));
        folder->setFill (juce::Colours::black);
        folderImage = std::move (folder);
    }

    return folderImage.get();
}

//==============================================================================
void LookNFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                          juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    juce::Path triangle;
    // Both triangles are drawn in a unit square: an open node's points down and a closed node's
    // points right.
    if (isOpen)
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    else
        triangle.addTriangle (0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f);

    const auto quarter = area.getHeight() / 4.0f;
    // The triangle fits into the area less 2 px on the left and a quarter of its height at the top
    // and bottom. Example: a 16-high area leaves 8 px for the triangle.
    const auto target = area.withTrimmedLeft (2.0f).withTrimmedTop (quarter).withTrimmedBottom (quarter);

    const auto r = backgroundColour.getFloatRed();
    const auto gr = backgroundColour.getFloatGreen();
    const auto bl = backgroundColour.getFloatBlue();
    // The weights add up to 1, so a grey of level v has brightness v. Mid grey 0.5 reaches the
    // threshold and gets a black triangle; anything darker gets a white one.
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * bl * bl);

    // Hovering raises the alpha: black goes from 102 to 153, white from 153 to 204.
    if (brightness >= 0.5f)
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (isMouseOver ? 153 : 102)));
    else
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (isMouseOver ? 204 : 153)));

    g.fillPath (triangle, triangle.getTransformToScaleToFit (target, true));
}

//==============================================================================
void LookNFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void LookNFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                    const juce::PopupMenu::Options& options)
{
    // A menu with no parent component gets the plain fill; a menu shown inside a component gets
    // the rounded, outlined panel.
    if (options.getParentComponent() == nullptr)
    {
        drawPopupMenuBackground (g, width, height);
        return;
    }

    // A menu shown inside the editor: a rounded panel with a thin outline.
    constexpr float corner = 4.0f;
    constexpr float outline = 0.42f;
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (153)));
    // The outline is inset by half its width so that the whole stroke stays inside the menu's
    // bounds.
    g.drawRoundedRectangle (outline / 2.0f, outline / 2.0f, std::max (0.0f, w - outline),
                            std::max (0.0f, h - outline), corner, outline);
}

void LookNFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                   bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                   const juce::String& text, const juce::String& shortcutKeyText,
                                   const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A separator is a faint line at the item's vertical middle, 10 px in from each side, with
        // the text colour at alpha 76.
        const auto y = static_cast<float> (area.getY() + area.getHeight() / 2);
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (76)));
        g.drawLine (10.0f, y, static_cast<float> (area.getWidth() - 10), y, 0.57f);
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse
                                                       : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // Only an active item gets the highlight panel; an inactive item draws at half alpha whether
    // or not it is highlighted.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat(), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    auto font = getPopupMenuFont();
    // The font is shrunk so that the row is at least 1.3 times its height. Example: a 20-px row
    // allows 15.38, so the 15-px font stays; an 18-px row allows 13.85.
    const auto maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The icon strip is 5/4 of the row height wide, at most the whole row, and is removed from r
    // before the text is placed. Example: 200 x 22 gives a 27-wide strip, reduced by 3 on each
    // side to 21 x 16.
    const auto iconArea = r.removeFromLeft (std::min (r.getWidth(), r.getHeight() * 5 / 4)).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // Without an icon, a ticked item shows the look-and-feel's tick shape, scaled into the
        // icon area.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // The submenu arrow is sized from the full popup font's ascent, even when the row font was
        // shrunk. It takes a strip a wide off the right and points right, a tall and 0.6 a long.
        const auto a = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (a)).getX());
        const auto cy = static_cast<float> (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, cy - a / 2.0f, x, cy + a / 2.0f, x + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    // The text keeps 3 px clear of the right edge and is limited to one line.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is drawn right-aligned in the same area as the item text, at 75 % of the
        // font height and 95 % width.
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void LookNFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            const juce::String& sectionName)
{
    g.setFont (getFontMedium().withExtraKerningFactor (sectionHeaderKerning));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The header is drawn in capitals, 12 px in from the left with 4 px free on the right, and
    // bottom-aligned within the top 80 % of the row, so it sits above a small gap.
    g.drawFittedText (sectionName.toUpperCase(), area.getX() + 12, area.getY(), area.getWidth() - 16,
                      static_cast<int> (static_cast<float> (area.getHeight()) * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

juce::Font LookNFeel::getPopupMenuFont()
{
    return juce::Font (15.0f);
}

void LookNFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                           int& idealWidth, int& idealHeight)
{
    // A separator's row is half the standard item height, or 10 px when the standard height is 0.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    if (standardMenuItemHeight < 0)
    {
        // JUCE asks so for a section header.
        const auto font = getFontMedium().withExtraKerningFactor (sectionHeaderKerning);
        idealHeight = juce::roundToInt (1.3f * font.getHeight());
        // The width is the capitalised text plus 1.5 times the header height, less a fifth.
        // Example: 60-px text and a 20-px height give 90, less 18, so 72.
        const auto width = static_cast<int> (std::ceil (font.getStringWidthFloat (text.toUpperCase())))
                           + idealHeight + idealHeight / 2;
        idealWidth = width - width / 5;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight == 0)
    {
        // A standard height of 0 means the row height comes from the font alone: 1.3 times its
        // height, rounded.
        idealHeight = juce::roundToInt (1.3f * font.getHeight());
    }
    else
    {
        // Otherwise the font is shrunk by the same 1.3 rule as drawPopupMenuItem, so measuring and
        // drawing use the same font.
        const auto maxFontHeight = static_cast<float> (standardMenuItemHeight) / 1.3f;
        if (font.getHeight() > maxFontHeight)
            font.setHeight (maxFontHeight);
        idealHeight = standardMenuItemHeight;
    }

    // The width is the text width plus twice the row height, which leaves room for the icon strip
    // and the submenu arrow.
    idealWidth = static_cast<int> (std::ceil (font.getStringWidthFloat (text))) + 2 * idealHeight;
}

int LookNFeel::getPopupMenuBorderSize()
{
    // A border of 0 puts the items right against the menu's edges.
    return 0;
}

//==============================================================================
void LookNFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                              int buttonW, int buttonH, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 4.0f);

    auto arrowColour = box.findColour (juce::ComboBox::arrowColourId);
    // A disabled combo box draws its arrows at 30 % of their alpha.
    if (! box.isEnabled())
        arrowColour = arrowColour.withMultipliedAlpha (0.3f);

    const auto bx = static_cast<float> (buttonX);
    const auto by = static_cast<float> (buttonY);
    const auto bw = static_cast<float> (buttonW);
    const auto bh = static_cast<float> (buttonH);

    // The arrows are stretched into the middle half of the button's width and 60 % of its height,
    // and are rebuilt on each paint. Example: a 20 x 20 button at the origin draws them in (5, 4,
    // 10, 12).
    if (auto arrow = makeComboArrowIcon (arrowColour))
        arrow->drawWithin (g, { bx + 0.25f * bw, by + 0.2f * bh, 0.5f * bw, 0.6f * bh },
                           juce::RectanglePlacement::stretchToFit, 1.0f);
}

juce::Font LookNFeel::getComboBoxFont (juce::ComboBox& box)
{
    return juce::Font (std::min (0.9f * static_cast<float> (box.getHeight()), 15.0f));
}

juce::Label* LookNFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // JUCE's ComboBox takes ownership of the returned label. Its border is 2 px at the top, left
    // and bottom and 0 at the right, and it takes the box's explicitly set colours.
    auto* label = new juce::Label (juce::String(), juce::String());
    label->setBorderSize (juce::BorderSize<int> (2, 2, 2, 0));
    box.copyAllExplicitColoursTo (*label);
    return label;
}

void LookNFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label stops at the box width less its height plus 3, so it leaves a square, minus 3 px,
    // for the arrows. Example: a 120 x 24 box gets a label 99 wide starting at x 1.
    label.setBounds (1, 0, box.getWidth() - box.getHeight() + 3, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookNFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // Layout is skipped when the text area is empty or lies outside the clip region; the
        // outline is still drawn.
        if (! textArea.isEmpty() && g.clipRegionIntersects (textArea))
            layoutLabelText (label).draw (g);

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        // While the label is being edited, only an enabled label sets the outline colour before
        // the rectangle is drawn.
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

juce::GlyphArrangement LookNFeel::layoutLabelText (juce::Label& label)
{
    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    // As many lines are allowed as whole font heights fit in the area, with at least one. Example:
    // 40 px of height and a 15-px font give 2 lines.
    const auto lines = std::max (1, static_cast<int> (area.getHeight() / font.getHeight()));

    juce::GlyphArrangement glyphs;
    // Ligatures are applied only to the drawn text; the label's own text is left unchanged.
    glyphs.addFittedText (font, withLigatures (label.getText()), area.getX(), area.getY(), area.getWidth(), area.getHeight(), label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    return glyphs;
}

juce::Font LookNFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();

    // Small bold texts get a little air between their letters.
    if (font.getTypefaceStyle().contains ("Bold") && font.getHeight() < boldLabelKerningBelowHeight
        && font.getExtraKerningFactor() == 0.0f)
        return font.withExtraKerningFactor (boldLabelKerning);

    return font;
}

//==============================================================================
juce::Label* LookNFeel::createSliderTextBox (juce::Slider& slider)
{
    // Keeps the text box JUCE builds and only changes its font to 13 px, and only when it differs.
    auto* label = juce::LookAndFeel_V3::createSliderTextBox (slider);
    const juce::Font font (13.0f);
    if (label->getFont() != font)
        label->setFont (font);
    return label;
}

//==============================================================================
juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (0.0f);

    const auto length = text.length();
    const juce::Font regular (tooltipFontHeight);
    const juce::Font bold (tooltipFontHeight, juce::Font::bold);
    bool isBold = false;

    // Each "**" switches between regular and bold, starting with regular. Example: "a **b** c"
    // appends "a " regular, "b" bold and " c" regular. After the last piece p moves past the end,
    // so a trailing "**" adds nothing, and empty text adds no runs at all.
    for (int p = 0; p < length;)
    {
        auto q = text.indexOf (p, "**");
        if (q < 0)
            q = length;

        s.append (text.substring (p, q), isBold ? bold : regular, colour);
        isBold = ! isBold;
        p = q + 2;
    }

    juce::TextLayout layout;
    // Words wrap at tooltipMaxWidth.
    layout.createLayout (s, tooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> LookNFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                  juce::Rectangle<int> parentArea)
{
    // The colour does not change the size, so bounds are measured with black text.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // The layout gets 12 px of padding across and 10 down.
    const auto w = static_cast<int> (layout.getWidth() + 12.0f);
    const auto h = static_cast<int> (layout.getHeight() + 10.0f);

    // Past the middle of the parent area, the tooltip goes to the left of and above the pointer;
    // otherwise it goes 24 px right and 6 px below. It is then kept inside the area.
    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - w - 12
                                                                               : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - h - 6
                                                                                : screenPos.y + 6;

    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookNFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // The half-pixel inset keeps the 0.5-wide outline inside the tooltip's bounds.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, static_cast<float> (width) - 1.0f),
                                    std::max (0.0f, static_cast<float> (height) - 1.0f));
    const auto background = findColour (tooltipBackgroundColourId);

    g.setColour (background);
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (background.darker (0.4f));
    g.drawRoundedRectangle (r, 4.0f, 0.5f);

    // The text starts 6 px in from the left, or at the right edge for a rectangle narrower than
    // that.
    layoutTooltipText (text, findColour (tooltipTextColourId))
        .draw (g, r.withTrimmedLeft (std::min (6.0f, r.getWidth())));
}

//==============================================================================
int LookNFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    const juce::Font font (0.55f * static_cast<float> (tabDepth));
    // The width is the text at 55 % of the tab depth, plus the overlap on both sides, 14 px and
    // any extra component. It is then limited to between 2 and 8 depths. Example: a depth of 30
    // allows 60 to 240 px.
    auto width = static_cast<int> (std::ceil (font.getStringWidthFloat (button.getButtonText().trim())))
                 + 2 * getTabButtonOverlap (tabDepth) + 14;

    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

    return juce::jlimit (2 * tabDepth, 8 * tabDepth, width);
}

juce::Rectangle<int> LookNFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& button,
                                                                  juce::Rectangle<int>& textArea,
                                                                  juce::Component& extraComp)
{
    const auto r = juce::LookAndFeel_V3::getTabButtonExtraComponentBounds (button, textArea, extraComp);
    // The extra component keeps JUCE's position but loses 4 px at the top and 4 px at the bottom.
    return { r.getX(), r.getY() + 4, r.getWidth(), std::max (0, r.getHeight() - 8) };
}

juce::TextLayout LookNFeel::layoutTabButtonText (juce::TabBarButton& button, float length, float depth,
                                                 juce::Colour colour)
{
    juce::Font font (0.55f * depth);
    // The tab text is underlined while the button has keyboard focus.
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (button.getButtonText().trim(), font, colour);

    juce::TextLayout layout;
    layout.createLayout (s, length);
    return layout;
}

void LookNFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea().toFloat();
    const bool front = button.getToggleState();

    // The front tab is filled in the scheme's top background colour and the others in the middle
    // one.
    g.setColour (scheme (button, front ? backgroundTopId : backgroundMiddleId));

    if (front)
    {
        // The front tab fills its whole width with only 1.5 px left free at the top and bottom.
        // Other tabs are inset further on every side: 1 px when hovered, 2 when pressed, 1.5
        // otherwise.
        g.fillRect (area.getX(), area.getY() + 1.5f, area.getWidth(), std::max (0.0f, area.getHeight() - 3.0f));
    }
    else
    {
        const auto o = isMouseDown ? 2.0f : (isMouseOver ? 1.0f : 1.5f);
        g.fillRect (area.getX() + o, area.getY() + o + 1.5f, std::max (0.0f, area.getWidth() - 2.0f * o),
                    std::max (0.0f, std::max (0.0f, area.getHeight() - 2.0f * o) - 3.0f));
    }

    // The fallback text colour contrasts with the tab's background, at 0.3 alpha when disabled, 1
    // when hovered or pressed and 0.8 otherwise. A colour set on the bar, then one set on this
    // look-and-feel, replaces it.
    const auto alpha = ! button.isEnabled() ? 0.3f : ((isMouseOver || isMouseDown) ? 1.0f : 0.8f);
    auto colour = button.getTabBackgroundColour().contrasting().withMultipliedAlpha (alpha);

    if (auto* bar = button.findParentComponentOfClass<juce::TabbedButtonBar>())
    {
        const auto id = button.isFrontTab() ? juce::TabbedButtonBar::frontTextColourId
                                            : juce::TabbedButtonBar::tabTextColourId;
        if (bar->isColourSpecified (id))
            colour = bar->findColour (id);
        else if (isColourSpecified (id))
            colour = findColour (id);
    }

    // The text goes where JUCE laid out the tab's text (the active area less
    // any extra component), turned with the bar's orientation.
    const auto textArea = button.getTextArea().toFloat();
    auto length = textArea.getWidth();
    auto depth = textArea.getHeight();
    const auto orientation = button.getTabbedButtonBar().getOrientation();

    // In a vertical bar the text runs along the area's height, so length and depth swap before the
    // layout is made.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    const auto layout = layoutTabButtonText (button, length, depth, colour);

    juce::AffineTransform t;
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            // Turning by minus 90 degrees and moving the origin to the area's bottom-left makes
            // the text read from bottom to top along the left edge.
            t = t.rotated (-juce::MathConstants<float>::halfPi).translated (textArea.getX(), textArea.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            // Turning by plus 90 degrees and moving the origin to the area's top-right makes the
            // text read from top to bottom.
            t = t.rotated (juce::MathConstants<float>::halfPi).translated (textArea.getRight(), textArea.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            t = t.translated (textArea.getX(), textArea.getY());
            break;
    }

    // The saved state undoes the added transform when this method returns.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (t);
    layout.draw (g, { length, depth });
}

juce::Font LookNFeel::getTabButtonFont (juce::TabBarButton&, float)
{
    return getFontLarge().boldened();
}

// Nothing is drawn behind the front tab.
void LookNFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

//==============================================================================
void LookNFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    g.fillAll (scheme (header, backgroundTopId));
    // The column titles are drawn in the colour left set here.
    g.setColour (scheme (header, textMainId));
}

void LookNFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&, const juce::String& columnName,
                                       int, int width, int height, bool, bool, int)
{
    // This bold default sans-serif font is served by getTypefaceForFont from the embedded bold
    // face when that face loaded. The title keeps 4 px of margin on each side.
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 13.0f));
    g.drawText (withLigatures (columnName), juce::Rectangle<int> (4, 0, width - 8, height),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void LookNFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                          juce::Image&)
{
    // The path JUCE passes in is filled, then stroked 0.8 wide using the outline colour with its
    // alpha replaced by calloutOutlineAlpha.
    g.setColour (box.findColour (calloutBackgroundColourId));
    g.fillPath (path);
    g.setColour (box.findColour (calloutOutlineColourId).withAlpha (calloutOutlineAlpha));
    g.strokePath (path, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
void setDesktopLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel);
    // Clearing the cache makes later fonts be looked up again, now through the newly installed
    // look-and-feel's getTypefaceForFont.
    juce::Typeface::clearTypefaceCache();
}

} // namespace zelk
