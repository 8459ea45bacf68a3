/*
 * Tests the editor's small widgets by adding them to a fixture editor that holds the product
 * colour scheme, painting them into images and probing pixels. The widgets covered are icon and
 * body areas that move with hover and press, size icons whose painted width is measured by
 * coverage, path-button colours, glow and cache tags, empty paths, the solo button's raised and
 * lit looks, the expert drawer's top shadow, and the blocker's dimming and click callback. Small
 * subclasses reach the protected paintButton so a state can be painted without mouse input.
 * Widgets live in the fixture's vector until the test ends.
 */
#include "product/editor/KestraSoloButton.h"
#include "product/editor/PathButton.h"

#include "tests/editor/EditorTestSupport.h"

#include "product/editor/CachedImage.h"
#include "product/editor/ExpertDrawer.h"
#include "product/editor/GUIBlocker.h"

namespace
{
using namespace zelk;
using namespace kestra_test;

/** Opens the cached icon to the tests. */
struct InspectablePathButton : PathButton
{
    using PathButton::PathButton;
    // Exposes the protected icon cache so tests can read its tag and rendered image size.
    const CachedImage& cache() const { return iconCache; }
    // Forwards to the protected paintButton so any hover and press combination can be painted
    // directly.
    void paintState (juce::Graphics& g, bool highlighted, bool down) { paintButton (g, highlighted, down); }
};

class ButtonsTest : public EditorFixture
{
protected:
    template <typename Button>
    Button& add (std::unique_ptr<Button> b, juce::Rectangle<int> bounds)
    {
        // The reference is taken before the move, because the unique_ptr is empty afterwards.
        auto& ref = *b;
        // The fixture owns the widget, and derived members are destroyed before the base's editor,
        // so each widget goes while its parent still exists.
        owned.push_back (std::move (b));
        editor.addAndMakeVisible (ref);
        ref.setBounds (bounds);
        return ref;
    }

    /** The button painted in a given state (hover, press) at a scale. */
    template <typename Button>
    juce::Image paintState (Button& b, bool highlighted, bool down, float scale = 1.0f)
    {
        // The image size is the component size times scale, rounded, so a 30 × 30 button at 2.0
        // gives 60 × 60.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (b.getWidth() * scale), juce::roundToInt (b.getHeight() * scale), true);
        juce::Graphics g (image);
        // The panel fill comes before the transform, so untouched pixels compare equal to
        // background_panel.
        g.fillAll (scheme ("background_panel"));
        // The scale is applied after the fill, so the button paints in its own component
        // coordinates.
        g.addTransform (juce::AffineTransform::scale (scale));
        b.paintState (g, highlighted, down);
        return image;
    }

    std::vector<std::unique_ptr<juce::Component>> owned;
};

// Like InspectablePathButton but for the solo button, without cache access.
struct InspectableSoloButton : KestraSoloButton
{
    using KestraSoloButton::KestraSoloButton;
    void paintState (juce::Graphics& g, bool highlighted, bool down) { paintButton (g, highlighted, down); }
};

TEST_F (ButtonsTest, IconAreaGrowsOnHoverAndShrinksWhenPressed)
{
    auto& b = add (std::make_unique<InspectablePathButton> ("b"), { 0, 0, 24, 24 });
    b.setIconInset (3.0f);
    using R = juce::Rectangle<float>;
    // An inset of 3 on a 24-pixel button gives a 12-pixel area at 6. Hover grows it by 0.25 on
    // each side (5.75, 12.5) and press shrinks it by 0.25 (6.25, 11.5).
    EXPECT_EQ (b.getIconArea (false, false), R (6.0f, 6.0f, 12.0f, 12.0f));
    EXPECT_EQ (b.getIconArea (true, false), R (5.75f, 5.75f, 12.5f, 12.5f));
    EXPECT_EQ (b.getIconArea (true, true), R (6.25f, 6.25f, 11.5f, 11.5f));
    // The offset moves only x, so 6 + 4 = 10.
    b.iconOffsetX = 4.0f;
    EXPECT_EQ (b.getIconArea (false, false), R (10.0f, 6.0f, 12.0f, 12.0f));
    // At 4 × 4 the area has no room, so its size clamps to zero while the origin keeps the offset
    // and the press shift (10.25, 6.25).
    b.setSize (4, 4);
    EXPECT_EQ (b.getIconArea (false, true), R (10.25f, 6.25f, 0.0f, 0.0f)) << "never below zero";

    auto& solo = add (std::make_unique<KestraSoloButton> ("solo"), { 0, 0, 24, 24 });
    // The body area sits 3 in from each edge without setIconInset, with the same ±0.25 for hover
    // and press.
    EXPECT_EQ (solo.getBodyArea (false, false), R (3.0f, 3.0f, 18.0f, 18.0f));
    EXPECT_EQ (solo.getBodyArea (true, false), R (2.75f, 2.75f, 18.5f, 18.5f));
    EXPECT_EQ (solo.getBodyArea (true, true), R (3.25f, 3.25f, 17.5f, 17.5f));
}

TEST_F (ButtonsTest, SizeIconsAreSixNineAndTwelvePixels)
{
    const auto normal = scheme ("buttoncontent");
    // The buttons sit side by side 18 apart (492, 510, 528) within the 550-wide editor.
    int x = 492;
    // Each requested side is paired with the square width expected on screen: 8 → 6, 12 → 9 and 16
    // → 12.
    for (const auto& [side, expected] : { std::pair { 8.0f, 6 }, std::pair { 12.0f, 9 }, std::pair { 16.0f, 12 } })
    {
        const auto path = makeSizeIconPath (side);
        // Each path spans 16 in height whatever side is asked for.
        EXPECT_EQ (path.getBounds().getHeight(), 16.0f);
        auto& b = add (std::make_unique<InspectablePathButton> ("size"), { x, 4, 18, 18 });
        x += 18;
        b.setPath (path, normal, scheme ("highlight"), scheme ("highlight"));
        const auto image = paintState (b, false, false);
        writePicture (image, "size-icon-" + juce::String (expected));

        // The square's width across its middle row: the coverage of each pixel, added up.
        const auto panel = scheme ("background_panel").getBrightness();
        float covered = 0.0f;
        for (int px = 0; px < 18; ++px)
            covered += (panel - image.getPixelAt (px, 9).getBrightness()) / (panel - normal.getBrightness());
        EXPECT_NEAR (covered, static_cast<float> (expected), 0.1f);
    }
}

TEST_F (ButtonsTest, PathButtonColoursAndGlow)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    auto& b = add (std::make_unique<InspectablePathButton> ("b"), { 0, 0, 30, 30 });
    b.setPath (square, scheme ("buttoncontent"), scheme ("highlight"), juce::Colour (0x00FFFFFFu));

    const auto off = paintState (b, false, false);
    // The centre (15, 15) lies inside the icon, and x 1 lies well outside it.
    EXPECT_EQ (off.getPixelAt (15, 15), scheme ("buttoncontent"));
    EXPECT_EQ (off.getPixelAt (1, 15), scheme ("background_panel"));

    b.setToggleState (true, juce::dontSendNotification);
    const auto on = paintState (b, false, false);
    writePicture (on, "path-button-on");
    EXPECT_EQ (on.getPixelAt (15, 15), scheme ("highlight"));
    const auto halo = on.getPixelAt (2, 15); // just outside the icon's edge at x 3
    EXPECT_NE (halo, scheme ("background_panel")) << "a glow in the on colour";
    // The halo raises the red channel above the panel's.
    EXPECT_GT (halo.getRed(), scheme ("background_panel").getRed());

    // Each state renders its own image; a new scale renders at the new size.
    ASSERT_NE (b.cache().image, nullptr);
    // The tag differs per state combination: 4 when only on, and 7 below when on, hovered and
    // pressed.
    EXPECT_EQ (b.cache().tag, 4);
    paintState (b, true, true, 2.0f);
    EXPECT_EQ (b.cache().tag, 7);
    // The cache is re-rendered at the new scale: 30 × 2.0 = 60.
    EXPECT_EQ (b.cache().image->getWidth(), 60);
}

TEST_F (ButtonsTest, EmptyAndFlatIconsDrawNothing)
{
    auto& b = add (std::make_unique<InspectablePathButton> ("b"), { 0, 0, 20, 20 });
    // All three colours are black, so any drawn pixel would break the scan below.
    b.setPath ({}, juce::Colours::black, juce::Colours::black, juce::Colours::black);
    const auto empty = paintState (b, false, false);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (empty.getPixelAt (x, y), scheme ("background_panel"));

    juce::Path line; // zero-width bounds: drawn untransformed
    line.startNewSubPath (5.0f, 2.0f);
    line.lineTo (5.0f, 18.0f);
    b.setPath (line, juce::Colours::black, juce::Colours::black, juce::Colours::black);
    // The pixel on the line's path stays panel-coloured.
    EXPECT_EQ (paintState (b, false, false).getPixelAt (5, 10), scheme ("background_panel"));
}

TEST_F (ButtonsTest, SoloButtonRaisedOffAndLitOn)
{
    auto& solo = add (std::make_unique<InspectableSoloButton> ("Solo S"), { 498, 240, 24, 20 });
    solo.setPath (makeLetterIcon ("S", 0), scheme ("buttoncontent"), scheme ("highlight"), scheme ("highlight"));
    solo.setIconInset (3.0f);

    // At 2.0 the image is 48 × 40. Pixel (8, 8) is component (4, 4), inside the body area, which
    // starts at 3.
    const auto off = paintState (solo, false, false, 2.0f);
    writePicture (off, "solo-off");
    EXPECT_COLOUR_NEAR (off.getPixelAt (8, 8), scheme ("foreground_panel"), 1) << "the raised panel";
    EXPECT_LT (off.getPixelAt (24, 41).getBrightness(), scheme ("background_panel").getBrightness()) << "its shadow below";

    solo.setToggleState (true, juce::dontSendNotification);
    const auto on = paintState (solo, false, false, 2.0f);
    writePicture (on, "solo-on");
    // The toggled body is filled with the highlight colour, within one step per channel.
    EXPECT_COLOUR_NEAR (on.getPixelAt (8, 8), scheme ("highlight"), 1) << "the lit panel";
    // The letter is cut out: darker than the lit panel at its strokes.
    float darkest = 1.0f;
    // The window x 18–30, y 14–26 is component (9..15, 7..13), around the button's centre where
    // the letter lies.
    for (int y = 14; y < 26; ++y)
        for (int x = 18; x < 30; ++x)
            darkest = std::min (darkest, on.getPixelAt (x, y).getBrightness());
    EXPECT_LT (darkest, scheme ("highlight").getBrightness() - 0.3f);
    // The pressed look is only written as a picture for inspection.
    const auto pressed = paintState (solo, true, true, 2.0f);
    writePicture (pressed, "solo-on-pressed");
}

TEST_F (ButtonsTest, ExpertDrawerIsShadowedFromAbove)
{
    auto& drawer = add (std::make_unique<ExpertDrawer> (&editor), { 0, 260, 550, 80 });
    EXPECT_TRUE (drawer.isOpaque());
    // The drawer is painted over white. Being opaque, it must cover it fully.
    const auto image = paintComponent (drawer, 1.0f, juce::Colours::white);
    writePicture (image, "expert-drawer", 1);
    const auto fill = scheme ("bg_expertdrawer");
    // The middle of the drawer at y 60 is plain fill, untouched by the shadow.
    EXPECT_EQ (image.getPixelAt (275, 60), fill);
    for (int x : { 20, 275, 500 })
        EXPECT_LT (image.getPixelAt (x, 1).getBrightness(), fill.getBrightness() - 0.05f) << x;
}

TEST_F (ButtonsTest, BlockerDimsAndReportsClicks)
{
    GUIBlocker blocker;
    // The default size is checked before the resize.
    EXPECT_EQ (blocker.getWidth(), 600);
    EXPECT_EQ (blocker.getHeight(), 400);
    blocker.setSize (550, 260);
    const auto image = paintComponent (blocker, 1.0f, juce::Colours::white);
    // Black at alpha 63 over white leaves 255 × (255 − 63) / 255 = 192, which is 0xC0 per channel.
    EXPECT_COLOUR_NEAR (image.getPixelAt (100, 100), juce::Colour (0xFFC0C0C0), 1) << "white under black at alpha 63";

    blocker.mouseUp (mouseEvent (blocker, { 10, 10 })); // no onClick: swallowed
    int clicks = 0;
    blocker.onClick = [&clicks]
    { ++clicks; };
    // Once onClick is set, each mouse-up calls it once.
    blocker.mouseUp (mouseEvent (blocker, { 10, 10 }));
    EXPECT_EQ (clicks, 1);
}
} // namespace
