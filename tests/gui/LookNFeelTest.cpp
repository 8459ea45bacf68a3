/*
 * Checks the zelk LookNFeel against real JUCE widgets: which embedded typeface each family and
 * style resolves to, default colours and metrics, ligature and bold-mark-up text handling, and
 * pictures of button backgrounds, menu items, tooltips and scrollbars. Pixel checks paint through
 * the support header's picture helper at a fixed scale and read colours back with probe in
 * component units, so every expected position below is in units, not pixels. EditorHost supplies a
 * look-and-feel and colour scheme for widgets added to it. The Tooltips fixture installs its own
 * look-and-feel on the desktop for each test and removes it afterwards.
 */
#include "tests/gui/LookNFeelTestSupport.h"

#include "framework/gui/Fonts.h"

namespace
{
using lnf_test::EditorHost;
using lnf_test::isWhite;
using lnf_test::looksLike;
using lnf_test::picture;
using lnf_test::probe;

//==============================================================================
TEST (LookNFeelTypefaces, VeyraAndTheDefaultFamilyMapToTheEmbeddedFaces)
{
    // ASSERT rather than EXPECT, because every later case compares pointers against these getters,
    // and a null getter would let the juces rows pass for the wrong reason.
    zelk::LookNFeel lnf;
    ASSERT_NE (lnf.getRegularTypeface(), nullptr);
    ASSERT_NE (lnf.getBoldTypeface(), nullptr);
    ASSERT_NE (lnf.getCondensedTypeface(), nullptr);

    // juces marks an answer that is none of the three embedded faces, meaning the lookup fell
    // through to JUCE's own.
    enum Face { regular, bold, condensed, juces };
    // The default sans-serif name is mapped like Veyra for Regular, Condensed and the bold styles,
    // but not for the monospaced name.
    const auto sans = juce::Font::getDefaultSansSerifFontName();

    // The rows show the style rule: "Bold" anywhere in the style wins, even over "Condensed", so
    // "SemiBold" and "Bold Condensed" both give the bold face. "Condensed" otherwise gives
    // condensed, and any other style, such as "Italic", gives regular.
    const struct
    {
        juce::String family, style;
        Face face;
    } cases[] = {
        { "Veyra", "Regular", regular },
        { "Veyra", "Bold", bold },
        { "Veyra", "Bold Italic", bold },
        { "Veyra", "bold", regular },   // the style test is case-sensitive
        { "Veyra", "Italic", regular },
        { "Veyra", "Condensed", condensed },
        { "Veyra", "Condensed Oblique", condensed },
        { "Veyra", "Bold Condensed", bold }, // there is no bold condensed face
        { "Veyra", "condensed", regular },
        { sans, "Regular", regular },
        { sans, "Condensed", condensed },
        { sans, "Bold", bold },
        { sans, "SemiBold", bold },
        { "veyra", "Bold", juces },     // so is the family's
        { "DejaVu Serif", "Bold", juces },
        { juce::Font::getDefaultMonospacedFontName(), "Regular", juces },
    };

    for (const auto& c : cases)
    {
        // getTypefaceForFont is asked directly, so this needs no look-and-feel installed on the
        // desktop.
        const auto face = lnf.getTypefaceForFont (juce::Font (c.family, c.style, 13.0f));
        // The trace names the family and style of a failing row, since the loop body is the same
        // for all of them.
        SCOPED_TRACE ((c.family + " / " + c.style).toStdString());
        ASSERT_NE (face, nullptr);

        switch (c.face)
        {
            case regular: EXPECT_EQ (face, lnf.getRegularTypeface()); break;
            case bold:    EXPECT_EQ (face, lnf.getBoldTypeface()); break;
            case condensed: EXPECT_EQ (face, lnf.getCondensedTypeface()); break;
            // A face from JUCE's own lookup is only required to differ from all three embedded
            // pointers.
            case juces:
                EXPECT_NE (face, lnf.getRegularTypeface());
                EXPECT_NE (face, lnf.getBoldTypeface());
                EXPECT_NE (face, lnf.getCondensedTypeface());
                break;
        }
    }
}

TEST (LookNFeelTypefaces, InstallingAndRemovingTakeEffectOnFontsAskedForBefore)
{
    // JUCE caches the face found for each family and style: a font asked for
    // before the look-and-feel arrives must not keep the old answer.
    const auto askBold = [] { return juce::Font ("Veyra", "Bold", 13.0f).getTypefacePtr(); };
    // Asks before any install so that JUCE has an answer for Veyra Bold cached. The result is
    // never compared, only held until the end of the test.
    const auto before = askBold();

    auto lnf = std::make_unique<zelk::LookNFeel>();
    // After the install, the same request must reach the embedded bold face, and a font with no
    // family at all must reach the regular one.
    zelk::setDesktopLookAndFeel (lnf.get());
    EXPECT_EQ (askBold(), lnf->getBoldTypeface());
    EXPECT_EQ (juce::Font (13.0f).getTypefacePtr(), lnf->getRegularTypeface());

    // Uninstalling must undo the mapping for the same request. lnf is reset only afterwards, so
    // the desktop no longer points at it when it is destroyed.
    zelk::setDesktopLookAndFeel (nullptr);
    EXPECT_NE (askBold(), lnf->getBoldTypeface());
    lnf.reset();
    juce::ignoreUnused (before);
}

TEST (LookNFeelTypefaces, TheEmbeddedFacesDrawTheLigatures)
{
    // JUCE has no font fallback for faces loaded from memory: the ligature
    // glyphs must be in the embedded files themselves.
    zelk::LookNFeel lnf;

    // Each of the three faces is checked for both code points that withLigatures produces.
    for (auto* face : { lnf.getRegularTypeface().get(), lnf.getBoldTypeface().get(), lnf.getCondensedTypeface().get() })
    {
        for (const juce::juce_wchar ligature : { 0xfb01, 0xfb02 })
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            // A one-character string must give exactly one glyph, and a code of 0 is the font's
            // missing-glyph entry.
            face->getGlyphPositions (juce::String::charToString (ligature), glyphs, offsets);
            ASSERT_EQ (glyphs.size(), 1);
            EXPECT_GT (glyphs[0], 0) << "no glyph for U+" << juce::String::toHexString ((int) ligature);
        }
    }
}

TEST (LookNFeel, ConstructorColoursAndDefaults)
{
    zelk::LookNFeel lnf;

    // Colours the constructor sets on itself, read back through findColour on the look-and-feel,
    // not through any component.
    EXPECT_EQ (lnf.findColour (juce::TextButton::buttonColourId), juce::Colour (0xbfd3d3d3));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff7fbf7f));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xff000000));
    EXPECT_EQ (lnf.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffffa500));
    EXPECT_EQ (lnf.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xffffa500));
    EXPECT_EQ (lnf.findColour (zelk::LookNFeel::calloutBackgroundColourId), juce::Colour (0xffe7e7e7));
    EXPECT_EQ (lnf.findColour (zelk::LookNFeel::calloutOutlineColourId), juce::Colour (0x40000000));
    // The constructor leaves the tooltip ids unset; BoxColoursAndPicture sets both before it
    // draws.
    EXPECT_FALSE (lnf.isColourSpecified (zelk::LookNFeel::tooltipBackgroundColourId));
    EXPECT_FALSE (lnf.isColourSpecified (zelk::LookNFeel::tooltipTextColourId));
    // Asked for, but JUCE 7 on Linux always draws its own alert windows.
    EXPECT_FALSE (lnf.isUsingNativeAlertWindows());
    // selectionGlow is off by default, and the glow test in ButtonBackground turns it on only for
    // its own duration.
    EXPECT_FALSE (lnf.selectionGlow);
    EXPECT_EQ (lnf.scale, 1.0f);

    juce::ScrollBar bar (true);
    EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (bar), 20);
    EXPECT_EQ (lnf.getDefaultScrollbarWidth(), 16);
    EXPECT_EQ (lnf.getScrollbarButtonSize (bar), 10);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 0);

    // A second call returns the same pointer, so the folder drawable is made once and handed out
    // again, never rebuilt per call.
    const auto* folder = lnf.getDefaultFolderImage();
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (lnf.getDefaultFolderImage(), folder);
    EXPECT_EQ (folder->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 16.0f));
}

//==============================================================================
TEST (LookNFeelText, LigatureSubstitution)
{
    // Single code points. The cases show only lower-case "fi" and "fl" being replaced.
    const auto fi = juce::String::charToString (0xfb01);
    const auto fl = juce::String::charToString (0xfb02);

    // The rows trace the scan left to right. In "ffi" the pair "ff" is not a ligature, so the
    // first f stays and "fi" is joined. In "fil" the "fi" is taken first, leaving "l". Capital F
    // and the empty string pass through unchanged.
    const struct
    {
        juce::String text, expected;
    } cases[] = {
        { "fine", fi + "ne" },
        { "flow", fl + "ow" },
        { "Fine Flow", "Fine Flow" },
        { "ffi", "f" + fi },
        { "fifl", fi + fl },
        { "fil", fi + "l" },  // "fi" first, so "fl" cannot take its f
        { "soft filter", "soft " + fi + "lter" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zelk::withLigatures (c.text), c.expected) << c.text;
}

// The rows show the rule: bold fonts lower than 22 get an extra kerning factor of 0.03. Exactly 22
// gets none. A font with its own kerning of 0.1 keeps it rather than getting 0.03. A lower-case
// "bold" style does not count as bold.
TEST (LookNFeelText, BoldLabelFontsGetKerningBelowHeight22)
{
    zelk::LookNFeel lnf;

    const struct
    {
        juce::Font font;
        float expectedKerning;
    } cases[] = {
        { juce::Font (21.9f, juce::Font::bold), 0.03f },
        { juce::Font ("Veyra", "Bold Italic", 12.0f), 0.03f },
        { juce::Font (22.0f, juce::Font::bold), 0.0f },
        { juce::Font (13.0f, juce::Font::bold).withExtraKerningFactor (0.1f), 0.1f },
        { juce::Font (13.0f), 0.0f },
        { juce::Font ("Veyra", "bold", 13.0f), 0.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh Label for each row, so getLabelFont sees only that row's font.
        juce::Label label;
        label.setFont (c.font);
        const auto font = lnf.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.expectedKerning) << c.font.toString();
        // Only the kerning may change: the height and the style name must come back as given.
        EXPECT_EQ (font.getHeight(), c.font.getHeight());
        EXPECT_EQ (font.getTypefaceStyle(), c.font.getTypefaceStyle());
    }
}

//==============================================================================
// Text button backgrounds, painted at 8 pixels per unit.
class ButtonBackground : public ::testing::Test
{
protected:
    // At 8 pixels per unit, the 0.5-unit inset steps and the 0.2-unit probe offsets (1.6 pixels)
    // fall on distinct pixels.
    static constexpr float scale = 8.0f;
    static constexpr int width = 40;
    static constexpr int height = 20;

    EditorHost host;
    // The button lives in the host, so colour lookups from it reach the host's scheme; this is
    // what gives the selection fill.
    juce::TextButton& button = host.add (std::make_unique<juce::TextButton> ("button"), { 10, 10, width, height });

    // Renders only drawButtonBackground for the button's current state into a width by height
    // picture at scale; name labels the picture.
    juce::Image paint (const juce::String& name, juce::Colour background, bool highlighted, bool down)
    {
        return picture (name, width, height, scale, [&] (juce::Graphics& g) {
            host.lookNFeel().drawButtonBackground (g, button, background, highlighted, down);
        });
    }
};

TEST_F (ButtonBackground, InsetsAndCornersByStateAndConnectedEdges)
{
    using B = juce::Button;

    // ix is the inset on both the left and right sides, and iy on both the top and bottom. A
    // connection on either side of an axis sets that axis to 0.5. Otherwise the state sets it: 1
    // normal, 0.5 hovered, 1.5 down, with down winning over hover. A corner is square when either
    // of its edges is connected. Toggling changes only the fill.
    const struct
    {
        const char* name;
        int edges;
        bool highlighted, down, toggled;
        float ix, iy;
        bool tl, tr, bl, br; // rounded corners
    } cases[] = {
        { "normal", 0, false, false, false, 1.0f, 1.0f, true, true, true, true },
        { "hovered", 0, true, false, false, 0.5f, 0.5f, true, true, true, true },
        { "down", 0, false, true, false, 1.5f, 1.5f, true, true, true, true },
        { "down-hovered", 0, true, true, false, 1.5f, 1.5f, true, true, true, true },
        { "toggled", 0, false, false, true, 1.0f, 1.0f, true, true, true, true },
        { "left", B::ConnectedOnLeft, false, false, false, 0.5f, 1.0f, false, true, false, true },
        { "left-hovered", B::ConnectedOnLeft, true, false, false, 0.5f, 0.5f, false, true, false, true },
        { "left-down", B::ConnectedOnLeft, false, true, false, 0.5f, 1.5f, false, true, false, true },
        { "right-hovered", B::ConnectedOnRight, true, false, false, 0.5f, 0.5f, true, false, true, false },
        { "top", B::ConnectedOnTop, false, false, false, 1.0f, 0.5f, false, false, true, true },
        { "bottom-down", B::ConnectedOnBottom, false, true, false, 1.5f, 0.5f, true, true, false, false },
        { "left-top", B::ConnectedOnLeft | B::ConnectedOnTop, false, false, false, 0.5f, 1.0f, false, false, false, true },
        { "middle-of-row", B::ConnectedOnLeft | B::ConnectedOnRight, false, true, false, 0.5f, 1.5f, false, false, false, false },
    };

    // The fill for down or toggled buttons; other buttons show the black background passed to
    // paint.
    const auto selectionMain = host.scheme ("selectionmain");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setConnectedEdges (c.edges);
        // The state is set without notification, so the change fires no button callbacks before
        // painting.
        button.setToggleState (c.toggled, juce::dontSendNotification);

        const auto image = paint (juce::String ("button-background-") + c.name, juce::Colours::black, c.highlighted, c.down);
        // The fill the probes expect: the selection colour for a down or toggled button, otherwise
        // the black passed to paint.
        const auto fill = (c.down || c.toggled) ? selectionMain : juce::Colours::black;
        const auto at = [&] (float x, float y) { return probe (image, scale, x, y); };
        // Probes sit 0.2 units either side of each expected edge. For "down", the left edge is at
        // 1.5, so x = 1.3 must be white and x = 1.7 filled.
        constexpr float d = 0.2f;
        const float w = (float) width, h = (float) height;

        // Edges: outside is the white canvas, inside the fill.
        EXPECT_TRUE (isWhite (at (c.ix - d, h / 2))) << "left";
        EXPECT_TRUE (looksLike (at (c.ix + d, h / 2), fill)) << "left";
        EXPECT_TRUE (isWhite (at (w - c.ix + d, h / 2))) << "right";
        EXPECT_TRUE (looksLike (at (w - c.ix - d, h / 2), fill)) << "right";
        EXPECT_TRUE (isWhite (at (w / 2, c.iy - d))) << "top";
        EXPECT_TRUE (looksLike (at (w / 2, c.iy + d), fill)) << "top";
        EXPECT_TRUE (isWhite (at (w / 2, h - c.iy + d))) << "bottom";
        EXPECT_TRUE (looksLike (at (w / 2, h - c.iy - d), fill)) << "bottom";

        // Corners: a point just inside the corner of the rectangle is outside
        // a rounded corner (radius 4) and inside a square one.
        const auto corner = [&] (float x, float y, bool rounded, const char* which) {
            if (rounded)
                EXPECT_TRUE (isWhite (at (x, y))) << which << " should be rounded";
            else
                EXPECT_TRUE (looksLike (at (x, y), fill)) << which << " should be square";
        };
        // For "normal" the top-left probe is (1.4, 1.4). Its distance to the radius-4 corner
        // centre (5, 5) is about 5.09, beyond 4, so a rounded corner leaves it white.
        constexpr float k = 0.4f;
        corner (c.ix + k, c.iy + k, c.tl, "top-left");
        corner (w - c.ix - k, c.iy + k, c.tr, "top-right");
        corner (c.ix + k, h - c.iy - k, c.bl, "bottom-left");
        corner (w - c.ix - k, h - c.iy - k, c.br, "bottom-right");
    }
}

TEST_F (ButtonBackground, SelectionColoursGlowAndDisabled)
{
    auto& lnf = host.lookNFeel();
    // Saved and restored at the end of the test, so the flag is back to its value for anything
    // that uses this look-and-feel afterwards.
    const auto previousGlow = lnf.selectionGlow;
    lnf.selectionGlow = true;
    button.setToggleState (true, juce::dontSendNotification);

    // Enabled and toggled: a halo 1 unit wide around the shape (inset 1).
    {
        const auto image = paint ("button-toggled-glow", juce::Colours::black, false, false);
        // At inset 1, x = 2 is inside the shape, while x = 0.5 lies in the 1-unit halo band
        // outside it.
        EXPECT_TRUE (looksLike (probe (image, scale, 2.0f, 10.0f), host.scheme ("selectionmain")));
        const auto halo = probe (image, scale, 0.5f, 10.0f);
        EXPECT_FALSE (isWhite (halo));
        EXPECT_TRUE (looksLike (halo, juce::Colours::white.overlaidWith (host.scheme ("selectionglow"))));
    }

    // Disabled: "selectiondisabled" and no halo, glow or not.
    {
        // Disabled gives the "selectiondisabled" fill and no halo. The button is re-enabled after
        // the check so the next block paints an enabled one.
        button.setEnabled (false);
        const auto image = paint ("button-toggled-disabled", juce::Colours::black, false, false);
        EXPECT_TRUE (looksLike (probe (image, scale, 2.0f, 10.0f), host.scheme ("selectiondisabled")));
        EXPECT_TRUE (isWhite (probe (image, scale, 0.5f, 10.0f)));
        button.setEnabled (true);
    }

    // A colour the button sets itself replaces the scheme's, its halo at 0.3 of its alpha.
    {
        // The button's own buttonOnColourId replaces the scheme colour. down = true puts the inset
        // at 1.5, so x = 3 is inside the shape and the halo band is 0.5 to 1.5, probed at 0.75.
        const juce::Colour blue (0xff2040c0);
        button.setColour (juce::TextButton::buttonOnColourId, blue);
        const auto image = paint ("button-own-colour-glow", juce::Colours::black, false, true);
        EXPECT_TRUE (looksLike (probe (image, scale, 3.0f, 10.0f), blue));
        const auto halo = probe (image, scale, 0.75f, 10.0f);
        // 77 is 0.3 of 255 (76.5) rounded up, laid over the white canvas.
        EXPECT_TRUE (looksLike (halo, juce::Colours::white.overlaidWith (blue.withAlpha ((juce::uint8) 77))));
    }

    lnf.selectionGlow = previousGlow;
}

//==============================================================================
TEST (LookNFeelMenus, ItemAndHeaderHeights)
{
    zelk::LookNFeel lnf;

    // A standardHeight of -1 marks a section header. A separator is 10 high with no standard
    // height, otherwise half the standard height in integers: 24 and 25 both give 12. An item
    // takes the standard height as it is.
    const struct
    {
        const char* name;
        bool separator;
        int standardHeight;
        int expectedHeight;
    } cases[] = {
        { "separator, no standard height", true, 0, 10 },
        { "separator, standard 24", true, 24, 12 },
        { "separator, standard 25", true, 25, 12 },
        { "item, no standard height", false, 0, 20 },   // 1.3 x 15 = 19.5 rounds to 20
        { "item, standard 24", false, 24, 24 },
        { "item, standard 12", false, 12, 12 },
        { "section header", false, -1, 17 },            // 1.3 x 13 = 16.9
    };

    for (const auto& c : cases)
    {
        // Both outputs start at -1, so a value the call never writes shows up as a failure.
        int w = -1, h = -1;
        lnf.getIdealPopupMenuItemSize ("Presets", c.separator, c.standardHeight, w, h);
        EXPECT_EQ (h, c.expectedHeight) << c.name;
        // Separators have a fixed width of 50; item widths depend on the text, so only a loose
        // bound against the height is checked.
        if (c.separator)
            EXPECT_EQ (w, 50) << c.name;
        else
            EXPECT_GT (w, 2 * h) << c.name;
    }

    // Section headers are measured in upper case, like they are drawn.
    int lowerW = 0, lowerH = 0, upperW = 0, upperH = 0;
    // Lower- and upper-case header text must measure the same, which holds only if the lower-case
    // text is upper-cased before it is measured.
    lnf.getIdealPopupMenuItemSize ("factory presets", false, -1, lowerW, lowerH);
    lnf.getIdealPopupMenuItemSize ("FACTORY PRESETS", false, -1, upperW, upperH);
    EXPECT_EQ (lowerW, upperW);
    EXPECT_EQ (lowerH, upperH);

    // The 15 that the 1.3 factor for items above is applied to.
    EXPECT_EQ (lnf.getPopupMenuFont().getHeight(), 15.0f);
}

TEST (LookNFeelMenus, SeparatorIsOneThinLineTenShortOfBothEnds)
{
    zelk::LookNFeel lnf;
    // Black text colour, so the separator's expected shade can be computed below.
    lnf.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    constexpr float scale = 4.0f;

    const auto image = picture ("menu-separator", 200, 11, scale, [&] (juce::Graphics& g) {
        // Only isSeparator and isActive are true. There is no text, shortcut, icon or text colour.
        lnf.drawPopupMenuItem (g, { 0, 0, 200, 11 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });

    // The line runs at y = 5 (11 / 2) from x 10 to 190, in the text colour at alpha 76.
    const auto line = probe (image, scale, 100.0f, 5.0f);
    // The line is 180 units long (x 10 to 190), probed inside both ends at 11 and 189 and outside
    // them at 9 and 191.
    EXPECT_FALSE (isWhite (line));
    EXPECT_TRUE (looksLike (line, juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 76))));
    EXPECT_FALSE (isWhite (probe (image, scale, 11.0f, 5.0f)));
    EXPECT_FALSE (isWhite (probe (image, scale, 189.0f, 5.0f)));
    EXPECT_TRUE (isWhite (probe (image, scale, 9.0f, 5.0f)));
    EXPECT_TRUE (isWhite (probe (image, scale, 191.0f, 5.0f)));
    // White one unit above and below shows the line is thinner than a unit at y = 5.
    EXPECT_TRUE (isWhite (probe (image, scale, 100.0f, 4.0f)));
    EXPECT_TRUE (isWhite (probe (image, scale, 100.0f, 6.0f)));
}

TEST (LookNFeelMenus, HighlightedItemAndDisabledItem)
{
    zelk::LookNFeel lnf;
    lnf.setColour (juce::PopupMenu::textColourId, juce::Colours::black);
    constexpr float scale = 4.0f;

    const auto image = picture ("menu-items", 200, 44, scale, [&] (juce::Graphics& g) {
        // The first item is active, highlighted, ticked and has a sub-menu. The second passes
        // isHighlighted = true but is inactive.
        lnf.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, true, true, true, true, "Highlighted", "Ctrl+S", nullptr, nullptr);
        lnf.drawPopupMenuItem (g, { 0, 22, 200, 22 }, false, false, true, false, false, "Inactive", {}, nullptr, nullptr);
    });

    // The highlight is a rounded rectangle 1 unit inside the item.
    EXPECT_TRUE (looksLike (probe (image, scale, 150.0f, 3.0f), juce::Colour (0xff7fbf7f)));
    // x = 0.5 is left of the 1-unit highlight inset, so it stays white.
    EXPECT_TRUE (isWhite (probe (image, scale, 0.5f, 11.0f)));
    EXPECT_TRUE (isWhite (probe (image, scale, 1.3f, 1.3f))); // rounded corner
    // An inactive item is never highlighted.
    EXPECT_TRUE (isWhite (probe (image, scale, 150.0f, 25.0f)));
}

//==============================================================================
struct RunInfo
{
    // The shown text of one layout run, and whether its font style contains "Bold".
    juce::String text;
    bool bold;
};

// Run ranges index the displayed string, with the markers removed, so the caller must pass that
// string and not the marked-up input.
std::vector<RunInfo> runsOf (const juce::TextLayout& layout, const juce::String& shownText)
{
    std::vector<RunInfo> runs;
    for (auto& line : layout)
        for (auto* run : line.runs)
            runs.push_back ({ shownText.substring (run->stringRange.getStart(), run->stringRange.getEnd()),
                              run->font.getTypefaceStyle().contains ("Bold") });
    return runs;
}

// Joins the bold runs in order. regularPart below does the same for the others, so in "Set the
// line" both spaces around the removed bold word remain.
juce::String boldPart (const std::vector<RunInfo>& runs)
{
    juce::String s;
    for (auto& r : runs)
        if (r.bold)
            s << r.text;
    return s;
}

juce::String regularPart (const std::vector<RunInfo>& runs)
{
    juce::String s;
    for (auto& r : runs)
        if (! r.bold)
            s << r.text;
    return s;
}

// Counts glyphs whose code equals the asterisk glyph of that run's font. The lookup is repeated
// per run because bold and regular runs use different fonts.
int asteriskGlyphsIn (const juce::TextLayout& layout)
{
    int count = 0;
    for (auto& line : layout)
        for (auto* run : line.runs)
        {
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            run->font.getGlyphPositions ("*", glyphs, offsets);
            for (auto& glyph : run->glyphs)
                count += glyph.glyphCode == glyphs[0] ? 1 : 0;
        }
    return count;
}

class Tooltips : public ::testing::Test
{
protected:
    // lnf is constructed before this body runs and destroyed after the destructor body, so it is
    // uninstalled before it dies.
    Tooltips() { zelk::setDesktopLookAndFeel (&lnf); }
    ~Tooltips() override { zelk::setDesktopLookAndFeel (nullptr); }

    zelk::LookNFeel lnf;
};

TEST_F (Tooltips, DoubleAsterisksToggleBoldAndAreNeverShown)
{
    // An unmatched "**" turns bold on to the end of the text, as in "**a". Each further pair
    // toggles the state, so "a**b**c**d" gives "bd" in bold. A lone "*" is ordinary text.
    const struct
    {
        juce::String text, shown, regular, bold;
    } cases[] = {
        { "Set the **S-Min** line", "Set the S-Min line", "Set the  line", "S-Min" },
        { "**a", "a", "", "a" },
        { "a**b", "ab", "a", "b" },
        { "a**b**c**d", "abcd", "ac", "bd" },
        { "no mark-up", "no mark-up", "no mark-up", "" },
        { "a * b", "a * b", "a * b", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.toStdString());
        const auto layout = zelk::layoutTooltipText (c.text, juce::Colours::black);
        const auto runs = runsOf (layout, c.shown);
        EXPECT_EQ (regularPart (runs), c.regular);
        EXPECT_EQ (boldPart (runs), c.bold);
        // Marker asterisks must leave no glyphs, so the count equals the asterisks in the shown
        // text: one for "a * b", none for the others.
        EXPECT_EQ (asteriskGlyphsIn (layout), c.shown.retainCharacters ("*").length());
    }

    // Empty text lays out to no lines at all.
    EXPECT_EQ (zelk::layoutTooltipText ({}, juce::Colours::black).getNumLines(), 0);
}

TEST_F (Tooltips, LongTipsWrapByWordAt250)
{
    const juce::String tip = "Drag up or down to change the threshold of the S detection; hold Ctrl for finer "
                             "steps, Shift to snap to the marks, Alt-click to reset.";
    const auto layout = zelk::layoutTooltipText (tip, juce::Colours::black);

    EXPECT_GT (layout.getNumLines(), 1);
    EXPECT_LE (layout.getWidth(), 250.0f);

    // Lines break between words: every line but the last ends where a space was.
    for (int i = 0; i + 1 < layout.getNumLines(); ++i)
    {
        // Either the last character of the line's range or the first one after it must be a space.
        // This accepts a break that leaves the space on either line.
        const auto end = layout.getLine (i).stringRange.getEnd();
        EXPECT_TRUE (tip[end - 1] == ' ' || tip[end] == ' ') << "line " << i;
    }
}

TEST_F (Tooltips, BoundsBesideTheMouseWithinTheParentArea)
{
    const juce::String tip = "Set the **S-Min** line";
    const auto layout = zelk::layoutTooltipText (tip, juce::Colours::black);
    // The box is the layout size plus padding of 12 across and 10 down.
    const auto w = (int) (layout.getWidth() + 12.0f);
    const auto h = (int) (layout.getHeight() + 10.0f);
    const juce::Rectangle<int> screen (0, 0, 800, 600);

    // A mouse in the upper-left part puts the box 24 right and 6 below it: (100, 100) gives (124,
    // 106). Otherwise the box goes left by w + 12 and up by h + 6, and each axis is decided on its
    // own.
    const struct
    {
        juce::Point<int> mouse;
        juce::Rectangle<int> expected;
    } cases[] = {
        { { 100, 100 }, { 124, 106, w, h } },                 // upper left: below and right
        { { 700, 500 }, { 700 - w - 12, 500 - h - 6, w, h } },  // lower right: above and left
        { { 700, 100 }, { 700 - w - 12, 106, w, h } },
        { { 100, 500 }, { 124, 500 - h - 6, w, h } },
        { { 400, 300 }, { 424, 306, w, h } },                 // the centre itself counts as upper left
        { { 790, 2 }, { 790 - w - 12, 8, w, h } },
        { { 2, 598 }, { 26, 598 - h - 6, w, h } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lnf.getTooltipBounds (tip, c.mouse, screen), c.expected) << c.mouse.toString();

    // The box never leaves the parent area, even one that is offset or small.
    const juce::Rectangle<int> small (50, 40, 120, 30);
    for (const auto& mouse : { juce::Point<int> (55, 45), juce::Point<int> (165, 65), juce::Point<int> (0, 0) })
    {
        const auto bounds = lnf.getTooltipBounds (tip, mouse, small);
        EXPECT_TRUE (small.contains (bounds)) << bounds.toString();
    }
}

TEST_F (Tooltips, BoxColoursAndPicture)
{
    lnf.setColour (zelk::LookNFeel::tooltipBackgroundColourId, juce::Colour (0xffffe8be));
    lnf.setColour (zelk::LookNFeel::tooltipTextColourId, juce::Colours::black);

    const juce::String tip = "Set the **S-Min** line. Events whose peak stays below it remain in the non-S part.";
    // The picture takes its size from getTooltipBounds, so drawTooltip fills exactly the box a
    // real tooltip would get.
    const auto bounds = lnf.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 800, 600 });
    constexpr float scale = 3.0f;

    const auto image = picture ("tooltip", bounds.getWidth(), bounds.getHeight(), scale, [&] (juce::Graphics& g) {
        lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });

    // (3, height - 2) is inside the box, clear of the text, and shows the background colour set
    // above.
    EXPECT_TRUE (looksLike (probe (image, scale, 3.0f, (float) bounds.getHeight() - 2.0f), juce::Colour (0xffffe8be)));
    EXPECT_TRUE (isWhite (probe (image, scale, 0.2f, 0.2f)));   // rounded corner
    const auto edge = probe (image, scale, (float) bounds.getWidth() / 2.0f, 0.5f);
    EXPECT_LT (edge.getBrightness(), juce::Colour (0xffffe8be).getBrightness()); // the darker outline
}

//==============================================================================
TEST (LookNFeelScrollbar, ThumbColourAndHover)
{
    EditorHost host;
    // A vertical bar, 16 wide and 200 high, so a thumb starting at 50 covers the probe row 100.
    auto& bar = host.add (std::make_unique<juce::ScrollBar> (true), { 0, 0, 16, 200 });
    auto& lnf = host.lookNFeel();

    // Paints into a fresh transparent image at one pixel per unit. The flags are the mouse-over
    // state and false for the mouse being down.
    const auto alphaAt = [&] (bool over, int thumbSize) {
        juce::Image image (juce::Image::ARGB, 16, 200, true);
        juce::Graphics g (image);
        lnf.drawScrollbar (g, bar, 0, 0, 16, 200, true, 50, thumbSize, over, false);
        return image.getPixelAt (8, 100).getAlpha();
    };

    const auto internal = host.scheme ("scrollbarinternal").getAlpha(); // 0x40
    EXPECT_NEAR (alphaAt (false, 100), internal, 1);
    // Hover multiplies the thumb's alpha by 1.5: 0x40 (64) becomes 96.
    EXPECT_NEAR (alphaAt (true, 100), juce::roundToInt (internal * 1.5f), 1);
    // A thumb size of 0 draws nothing at all.
    EXPECT_EQ (alphaAt (false, 0), 0);

    // A colour the bar sets itself; hovering raises its alpha at most to 255.
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xc8204060));
    EXPECT_NEAR (alphaAt (false, 100), 0xc8, 1);
    // 0xc8 (200) times 1.5 is 300, clamped to 255.
    EXPECT_EQ (alphaAt (true, 100), 255);

    // Nothing but the thumb: the track stays clear, and the thumb is inset by a quarter of the width.
    juce::Image image (juce::Image::ARGB, 16, 200, true);
    {
        juce::Graphics g (image);
        lnf.drawScrollbar (g, bar, 0, 0, 16, 200, true, 50, 100, false, false);
    }
    EXPECT_EQ (image.getPixelAt (8, 20).getAlpha(), 0);
    // A quarter of the width 16 is 4, so x = 2 is outside the thumb and x = 5 inside it. y = 20 is
    // above the thumb start at 50, so an empty track shows as zero alpha.
    EXPECT_EQ (image.getPixelAt (2, 100).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (5, 100).getAlpha(), 0);
}

//==============================================================================
TEST (LookNFeelTabs, BestWidthStaysBetweenTwoAndEightDepths)
{
    EditorHost host;
    // Three tabs whose names are short, very long and medium, so the checks below reach both ends
    // of the clamp.
    auto& tabs = host.add (std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop), { 0, 0, 400, 24 });
    tabs.addTab ("a", juce::Colours::grey, -1);
    tabs.addTab ("A tab with a very long name that cannot possibly fit", juce::Colours::grey, -1);
    tabs.addTab ("Settings", juce::Colours::grey, -1);

    for (const int depth : { 10, 24, 40 })
        for (int i = 0; i < tabs.getNumTabs(); ++i)
        {
            const auto w = host.lookNFeel().getTabButtonBestWidth (*tabs.getTabButton (i), depth);
            EXPECT_GE (w, 2 * depth);
            EXPECT_LE (w, 8 * depth);
        }

    const auto depth = 24;
    // At depth 24 the one-letter tab is clamped up to 48, and the long name down to 192.
    EXPECT_EQ (host.lookNFeel().getTabButtonBestWidth (*tabs.getTabButton (0), depth), 2 * depth);
    EXPECT_EQ (host.lookNFeel().getTabButtonBestWidth (*tabs.getTabButton (1), depth), 8 * depth);
}
} // namespace

namespace
{
//==============================================================================
TEST (LookNFeelWidgets, FontsAndTextBoxes)
{
    EditorHost host;
    auto& lnf = host.lookNFeel();

    // Text-button fonts: 0.8 of the height, at most 13, rounded half away from zero.
    // A button asking for the condensed face gets it at the same height, and
    // the width fitted to its text shrinks with it.
    juce::TextButton button ("button", {});
    button.setButtonText ("Condensed website..");
    juce::TextButton condensed ("condensed", {});
    condensed.setButtonText (button.getButtonText());
    // Marks the button so that its text font resolves to the condensed face. Passing false at 634
    // clears the mark again.
    zelk::setCondensedButtonText (condensed);

    for (const auto& [height, font] : std::vector<std::pair<int, float>> { { 20, 13.0f }, { 16, 13.0f }, { 15, 12.0f }, { 11, 9.0f }, { 9, 7.0f }, { 4, 3.0f } })
    {
        EXPECT_EQ (lnf.getTextButtonFont (button, height).getHeight(), font) << "button height " << height;
        EXPECT_EQ (lnf.getTypefaceForFont (lnf.getTextButtonFont (button, height)), lnf.getRegularTypeface());
        EXPECT_EQ (lnf.getTextButtonFont (condensed, height).getHeight(), font) << "button height " << height;
        EXPECT_EQ (lnf.getTypefaceForFont (lnf.getTextButtonFont (condensed, height)), lnf.getCondensedTypeface());
    }
    // The same text is narrower in the condensed face, so the fitted width at height 18 is
    // smaller.
    EXPECT_LT (lnf.getTextButtonWidthToFitText (condensed, 18), lnf.getTextButtonWidthToFitText (button, 18));
    zelk::setCondensedButtonText (condensed, false);
    EXPECT_EQ (lnf.getTypefaceForFont (lnf.getTextButtonFont (condensed, 18)), lnf.getRegularTypeface());

    // Combo boxes: font 0.9 of the height, at most 15; the label 1 px in, as
    // high as the box, with a border of 2 on three sides and the box's own colours.
    auto& combo = host.add (std::make_unique<juce::ComboBox>(), { 0, 0, 120, 20 });
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (combo).getHeight(), 15.0f); // 0.9 x 20 = 18, limited to 15
    combo.setSize (120, 10);
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (combo).getHeight(), 9.0f);
    combo.setSize (120, 24);
    // The colour is set on the combo box itself, and the text box created below must copy it.
    combo.setColour (juce::Label::textColourId, juce::Colours::red);
    std::unique_ptr<juce::Label> label (lnf.createComboBoxTextBox (combo));
    EXPECT_EQ (label->getBorderSize(), juce::BorderSize<int> (2, 2, 2, 0));
    EXPECT_TRUE (label->getText().isEmpty());
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::red);
    lnf.positionComboBoxText (combo, *label);
    // At width 120 and height 24, the width is 120 - 24 + 3 = 99. The font is 0.9 × 24 = 21.6,
    // capped at 15.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 0, 120 - 24 + 3, 24));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);

    // Slider text boxes in the default family at 13.
    juce::Slider slider;
    std::unique_ptr<juce::Label> box (lnf.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 13.0f);

    // Popup menus and tabs.
    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 15.0f);
    juce::TabbedButtonBar tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.addTab ("Tab", juce::Colours::grey, -1);
    const auto tabFont = lnf.getTabButtonFont (*tabs.getTabButton (0), 20.0f);
    // The tab font ignores the 20 passed in and uses the height of getFontLarge, in bold, which
    // resolves to the embedded bold face.
    EXPECT_FLOAT_EQ (tabFont.getHeight(), zelk::getFontLarge().getHeight());
    EXPECT_TRUE (tabFont.isBold());
    EXPECT_EQ (lnf.getTypefaceForFont (tabFont), lnf.getBoldTypeface());
}

TEST (LookNFeelWidgets, TextEditorsTakeTheSchemeSelectionColour)
{
    EditorHost host;
    // The editor is added to the host so that its colour lookups reach the host's scheme.
    auto& inside = host.add (std::make_unique<juce::TextEditor>(), { 0, 0, 100, 20 });
    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);

    // Filling the background also writes the scheme's "selectionmain" into the editor's highlight
    // and focused-outline colours, as the next two checks show.
    host.lookNFeel().fillTextEditorBackground (g, 100, 20, inside);
    EXPECT_EQ (inside.findColour (juce::TextEditor::highlightColourId), host.scheme ("selectionmain"));
    EXPECT_EQ (inside.findColour (juce::TextEditor::focusedOutlineColourId), host.scheme ("selectionmain"));
    EXPECT_EQ (image.getPixelAt (50, 10), inside.findColour (juce::TextEditor::backgroundColourId));

    // Outside any editor (an alert window's field) the field keeps its colours.
    juce::TextEditor outside;
    // This editor is not in the host, so the fill sets nothing on it and isColourSpecified stays
    // false.
    host.lookNFeel().fillTextEditorBackground (g, 100, 20, outside);
    EXPECT_EQ (outside.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffffa500));
    EXPECT_FALSE (outside.isColourSpecified (juce::TextEditor::highlightColourId));
}
} // namespace
