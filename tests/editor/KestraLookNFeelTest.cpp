/*
 * Tests the product look-and-feel's tooltips and text fields, with the look-and-feel installed as
 * the desktop default for each test. Tooltip text is laid out with ** markers switching bold on
 * and off and with fi and fl joined into single characters, and it wraps to at most 240 wide.
 * Tooltip bounds add a fixed margin to the layout and sit beside the mouse, kept inside the given
 * area. Painting puts a body inside a transparent shadow margin and caches the rendered tip,
 * re-rendering when the text or colours change. Text editors get a flat fill with no outline.
 */
#include "product/editor/KestraLookNFeel.h"

#include "tests/editor/EditorTestSupport.h"

namespace
{
using namespace zelk;
using namespace kestra_test;

class KestraLookNFeelTest : public ::testing::Test
{
protected:
    KestraLookNFeelTest()
    {
        // Installing the member as desktop default means tips and fields use it. The destructor
        // sets nullptr before lnf is destroyed, so the desktop is never left pointing at a dead
        // object.
        setDesktopLookAndFeel (&lnf);
        lnf.setTooltipColours (juce::Colour (tooltipBackgroundArgb), juce::Colour (0xFF223039));
    }
    ~KestraLookNFeelTest() override { setDesktopLookAndFeel (nullptr); }

    /** Characters of each run in the first line, with their boldness. */
    std::vector<std::pair<juce::Range<int>, bool>> runsOf (const juce::TextLayout& layout)
    {
        std::vector<std::pair<juce::Range<int>, bool>> runs;
        for (auto& line : layout)
            for (auto* run : line.runs)
                runs.emplace_back (run->stringRange, run->font.isBold());
        return runs;
    }

    juce::Image drawTip (const juce::String& text, int w, int h)
    {
        // The image starts fully transparent, so any pixel the tooltip leaves unpainted keeps
        // alpha 0. The shadow-margin probe relies on this.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        lnf.drawTooltip (g, text, w, h);
        return image;
    }

    KestraLookNFeel lnf;
};

TEST_F (KestraLookNFeelTest, BoldMarkupAndLigatures)
{
    // The 22-character input loses its four asterisks, leaving 18 characters split 0-8 plain, 8-13
    // bold and 13-18 plain.
    const auto runs = runsOf (lnf.layoutTooltipText ("Set the **S-Min** line", juce::Colours::black));
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[0], std::make_pair (juce::Range<int> (0, 8), false)); // "Set the "
    EXPECT_EQ (runs[1], std::make_pair (juce::Range<int> (8, 13), true)); // "S-Min"
    EXPECT_EQ (runs[2], std::make_pair (juce::Range<int> (13, 18), false)); // " line": 18 characters, no asterisks

    // "fi" and "fl" become one character each.
    int characters = 0;
    // "find the flow" has 13 characters. Its two ligatures make 11.
    for (const auto& r : runsOf (lnf.layoutTooltipText ("find the flow", juce::Colours::black)))
        characters += r.first.getLength();
    EXPECT_EQ (characters, 11);

    // A marker at the start: bold from the first character; a single marker: bold after it.
    EXPECT_TRUE (runsOf (lnf.layoutTooltipText ("**a", juce::Colours::black)).front().second);
    // An unmatched marker still switches bold on, and bold then runs to the end of the text.
    const auto single = runsOf (lnf.layoutTooltipText ("a**b", juce::Colours::black));
    ASSERT_EQ (single.size(), 2u);
    EXPECT_FALSE (single[0].second);
    EXPECT_TRUE (single[1].second);
}

TEST_F (KestraLookNFeelTest, LongTipsWrapAt240)
{
    const juce::String longTip = "**Increase** the **duration of the crossfade** to make transitions between the two channels smoother.\n"
                                 "**Longer** value will cause bleed from a channel to another.";
    const auto layout = lnf.layoutTooltipText (longTip, juce::Colours::black);
    EXPECT_LE (layout.getWidth(), 240.0f);
    EXPECT_GT (layout.getWidth(), 200.0f);
    EXPECT_GE (layout.getNumLines(), 4);
    const auto bounds = lnf.getTooltipBounds (longTip, { 100, 100 }, { 0, 0, 800, 600 });
    EXPECT_LE (bounds.getWidth(), 260);
    // Bounds add 20 to the layout's width and 18 to its height, truncated to int. A layout 236.4
    // wide gives a tip 256 wide.
    EXPECT_EQ (bounds.getWidth(), static_cast<int> (layout.getWidth() + 20.0f));
    EXPECT_EQ (bounds.getHeight(), static_cast<int> (layout.getHeight() + 18.0f));
}

TEST_F (KestraLookNFeelTest, TipSitsBesideTheMouseAndInsideTheArea)
{
    const juce::String tip = "Solo the **S** channel.";
    const auto layout = lnf.layoutTooltipText (tip, juce::Colours::black);
    const int w = static_cast<int> (layout.getWidth() + 20.0f), h = static_cast<int> (layout.getHeight() + 18.0f);
    const juce::Rectangle<int> area (0, 0, 800, 600);

    struct Case
    {
        juce::Point<int> mouse;
        juce::Point<int> topLeft;
    };
    // In the upper left the tip's top-left corner is offset (8, 6) from the mouse. On the right
    // its right edge sits 8 left of the mouse, and low down its bottom sits 6 above it. A mouse
    // exactly at the area's centre takes the upper-left placement.
    const Case cases[] {
        { { 100, 100 }, { 108, 106 } }, // upper left: below and right
        { { 700, 100 }, { 700 - w - 8, 106 } }, // upper right: to the left
        { { 100, 500 }, { 108, 500 - h - 6 } }, // lower left: above
        { { 700, 500 }, { 700 - w - 8, 500 - h - 6 } }, // lower right: above and left
        { { 400, 300 }, { 408, 306 } }, // the centre itself counts as upper left
    };
    for (const auto& c : cases)
        EXPECT_EQ (lnf.getTooltipBounds (tip, c.mouse, area), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h)) << c.mouse.toString();

    // Near an edge it is pushed back inside; it is never larger than the area.
    const juce::Rectangle<int> editor (0, 0, 550, 260);
    // With the mouse at x 90 the tip would start at 98. A width over 105 is sure to cross the
    // 200-wide area's right edge, so the tip must be pushed back to end at 200.
    ASSERT_GT (w, 105);
    const auto pushed = lnf.getTooltipBounds (tip, { 90, 10 }, { 0, 0, 200, 100 });
    EXPECT_EQ (pushed, juce::Rectangle<int> (200 - w, 16, w, h));
    EXPECT_TRUE (editor.contains (lnf.getTooltipBounds (tip, { 549, 259 }, editor)));
    // An area smaller than the tip clips the bounds to the area itself.
    const auto tiny = lnf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 40, 20 });
    EXPECT_EQ (tiny, juce::Rectangle<int> (0, 0, 40, 20));
}

TEST_F (KestraLookNFeelTest, BodyAndTextRectangles)
{
    // The body is inset 3 on each side and the text area 11. Sizes stop at 0, so a 4 x 4 tooltip
    // keeps its body's corner at (3, 3) with no size.
    EXPECT_EQ (KestraLookNFeel::getTooltipBody (120, 40), juce::Rectangle<float> (3, 3, 114, 34));
    EXPECT_EQ (KestraLookNFeel::getTooltipTextArea (120, 40), juce::Rectangle<float> (11, 11, 98, 18));
    EXPECT_EQ (KestraLookNFeel::getTooltipBody (4, 4), juce::Rectangle<float> (3, 3, 0, 0));
    EXPECT_EQ (KestraLookNFeel::getTooltipTextArea (20, 20), juce::Rectangle<float> (11, 11, 0, 0));
}

TEST_F (KestraLookNFeelTest, TooltipPictureAndCache)
{
    const juce::String tip = "Solo the **S** channel.";
    const auto b = lnf.getTooltipBounds (tip, { 100, 100 }, { 0, 0, 800, 600 });
    const auto image = drawTip (tip, b.getWidth(), b.getHeight());
    writePicture (image, "tooltip", 3);
    EXPECT_EQ (lnf.getTooltipRenderCount(), 1);

    // (0, 0) lies in the 3-pixel shadow margin, and x 6 lies inside the body, which starts at 3.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the shadow margin";
    EXPECT_EQ (image.getPixelAt (6, b.getHeight() / 2), juce::Colour (tooltipBackgroundArgb)) << "the body";
    EXPECT_GT (image.getPixelAt (b.getWidth() / 2, b.getHeight() - 2).getAlpha(), 0) << "the shadow below the body";
    int textPixels = 0;
    // The scan covers the text area, inset 11 on each side like getTooltipTextArea.
    for (int y = 11; y < b.getHeight() - 11; ++y)
        for (int x = 11; x < b.getWidth() - 11; ++x)
            textPixels += image.getPixelAt (x, y).getBrightness() < 0.5f;
    EXPECT_GT (textPixels, 20);

    // The same text at the same size is drawn from the cache without a new render, while a
    // different text of the same size renders again.
    drawTip (tip, b.getWidth(), b.getHeight());
    EXPECT_EQ (lnf.getTooltipRenderCount(), 1) << "the same tip is blitted";
    drawTip ("Solo the **Non-S** channel", b.getWidth(), b.getHeight());
    EXPECT_EQ (lnf.getTooltipRenderCount(), 2) << "another text of the same size";

    // After a colour-scheme rebuild the tip is drawn in the new colours,
    // however the colours were set.
    lnf.setColour (LookNFeel::tooltipBackgroundColourId, juce::Colours::white);
    const auto white = drawTip ("Solo the **Non-S** channel", b.getWidth(), b.getHeight());
    EXPECT_EQ (lnf.getTooltipRenderCount(), 3);
    EXPECT_EQ (white.getPixelAt (6, b.getHeight() / 2), juce::Colours::white);
    lnf.setTooltipColours (juce::Colours::black, juce::Colours::white);
    const auto dark = drawTip ("Solo the **Non-S** channel", b.getWidth(), b.getHeight());
    EXPECT_EQ (lnf.getTooltipRenderCount(), 4);
    EXPECT_EQ (dark.getPixelAt (6, b.getHeight() / 2), juce::Colours::black);
}

TEST_F (KestraLookNFeelTest, TextEditorsAreFlat)
{
    juce::TextEditor field;
    field.setLookAndFeel (&lnf);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF336699));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    field.setSize (60, 20);
    juce::Image image (juce::Image::ARGB, 60, 20, true);
    {
        juce::Graphics g (image);
        lnf.fillTextEditorBackground (g, 60, 20, field);
    }
    // The corners and centre all show the background, despite the red outline colour set on the
    // field. So no outline or rounded corner is drawn.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (30, 10), juce::Point<int> (59, 19) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (0xFF336699));
    field.setLookAndFeel (nullptr);
}
} // namespace
