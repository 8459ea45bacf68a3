// The icon button: where its icon goes (indent, offset, style), its drawing
// on the look-and-feel's button background, and its toggle state written to
// the tree with undo.

#include "DrawingPictures.h"
#include "ValueWidgetFixture.h"

#include "framework/gui/IconButtonVT.h"

#include <gtest/gtest.h>

using namespace value_widget_test;
using zelk::IconButtonVT;

namespace
{
const juce::Identifier soloId ("solo");

// Each case gives the expected icon area for one style, indent, offset and size. With indent 0 and
// no offset the area sits 3 px inside every edge, so a 30 x 20 button gives 3, 3, 24, 14.
TEST (IconButtonVTBounds, IconAreaFollowsIndentOffsetAndStyle)
{
    struct Case
    {
        juce::DrawableButton::ButtonStyle style;
        float indent, dx, dy;
        int w, h;
        juce::Rectangle<float> expected;
    };
    using Style = juce::DrawableButton;
    // Traced numbers: indent 1.5 adds to the 3 px, so the width is 30 - 2 × 4.5 = 21.
    // ImageAboveTextLabel at 40 x 100 gives 100 - 6 - 16 = 78 high. The last case would come to 10
    // - 2 × 8 = -6 on each side and is expected at 0.
    const Case cases[] = {
        { Style::ImageOnButtonBackground, 0.0f, 0.0f, 0.0f, 30, 20, { 3.0f, 3.0f, 24.0f, 14.0f } },
        { Style::ImageOnButtonBackground, 1.5f, 0.0f, 0.0f, 30, 20, { 4.5f, 4.5f, 21.0f, 11.0f } }, // 4.5 inside every edge
        { Style::ImageOnButtonBackground, 0.0f, 0.0f, 0.25f, 30, 20, { 3.0f, 3.25f, 24.0f, 14.0f } }, // moved, same size
        { Style::ImageOnButtonBackground, 0.0f, 0.0f, -0.25f, 30, 20, { 3.0f, 2.75f, 24.0f, 14.0f } },
        { Style::ImageAboveTextLabel, 0.0f, 0.0f, 0.0f, 40, 40, { 3.0f, 3.0f, 34.0f, 24.0f } }, // 10 px off the bottom first
        { Style::ImageAboveTextLabel, 0.0f, 0.0f, 0.0f, 40, 100, { 3.0f, 3.0f, 34.0f, 78.0f } }, // at most 16 px
        { Style::ImageStretched, 1.5f, 2.0f, 2.0f, 30, 20, { 0.0f, 0.0f, 30.0f, 20.0f } }, // the whole button
        { Style::ImageOnButtonBackground, 5.0f, 0.0f, 0.0f, 10, 10, { 8.0f, 8.0f, 0.0f, 0.0f } }, // never negative
    };

    for (const auto& c : cases)
    {
        // A fresh button for each case, so no style, indent or offset carries over from the case
        // before.
        IconButtonVT button ("icon");
        button.setButtonStyle (c.style);
        button.setSize (c.w, c.h);
        button.setImageIndent (c.indent);
        button.setImageOffset (c.dx, c.dy);
        // The rectangles are compared exactly, so every expected value must be reachable in float
        // without rounding.
        EXPECT_EQ (button.getImageBounds(), c.expected) << "style " << static_cast<int> (c.style) << " indent " << c.indent;
    }
}

class IconButtonVTTest : public EditorFixture
{
};

TEST_F (IconButtonVTTest, WritesItsToggleStateWithUndo)
{
    IconButtonVT button ("solo");
    button.setClickingTogglesState (true);
    editor->addAndMakeVisible (button);

    // Not attached: nothing is written.
    button.setToggleState (true, juce::sendNotificationSync);
    // Before a tree and property id are set, a synchronous toggle must leave the tree without the
    // property.
    EXPECT_FALSE (params.hasProperty (soloId));

    // Tree and undo manager are attached before the property id is set. From here on a notified
    // toggle writes the property as an undoable action.
    button.tree.setTree (params, &undo());
    button.propertyId = soloId;
    // The starting value is written with no undo manager and the history is then cleared. The
    // canUndo check below can therefore only pass through the button's own write.
    params.setProperty (soloId, true, nullptr);
    undo().clearUndoHistory();

    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (static_cast<bool> (params[soloId]));
    EXPECT_TRUE (undo().canUndo());
    // Undoing restores true, which shows that the write went through the same undo manager.
    undo().undo();
    EXPECT_TRUE (static_cast<bool> (params[soloId]));

    // Hovering changes the button's state but writes nothing.
    undo().clearUndoHistory();
    // Neither this silent toggle nor the hover state may leave an undoable action behind.
    button.setToggleState (true, juce::dontSendNotification);
    button.setState (juce::Button::buttonOver);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (IconButtonVTTest, DrawsTheIconOnTheButtonBackground)
{
    IconButtonVT button ("solo");
    // The button is painted on its own through paintEntireComponent, so its 10, 10 position drops
    // out and the probes use the button's own coordinates, 0 to 30.
    button.setBounds (10, 10, 30, 30);
    editor->addAndMakeVisible (button);

    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    juce::DrawablePath icon;
    icon.setPath (square);
    icon.setFill (juce::Colours::black);
    button.setImages (&icon);
    button.setImageIndent (1.5f);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3060c0));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe04020));

    // 120 px at 4 px per unit covers the 30 x 30 button exactly.
    constexpr float scale = 4.0f;
    auto paint = [&] (const juce::String& name)
    {
        const auto image = kestra_test::paintPicture (120, 120, scale, [&] (juce::Graphics& g)
            { button.paintEntireComponent (g, false); });
        kestra_test::keepPicture (image, name);
        return image;
    };

    const auto off = paint ("iconbutton-off");
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (off, scale, 15.0f, 15.0f), juce::Colours::black)); // the icon, centred
    // x 3 lies between the edge and the icon area, where only the background colour shows.
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (off, scale, 3.0f, 15.0f), juce::Colour (0xff3060c0))); // the background
    // The icon is fitted into its area, 4.5 px inside every edge.
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (off, scale, 4.1f, 15.0f), juce::Colour (0xff3060c0)));
    // The icon area runs from 4.5 to 25.5 on both axes and the 10 x 10 square is scaled to fill
    // it. So 4.1 and 25.9 fall outside the icon, while 4.9 and 25.1 fall inside.
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (off, scale, 4.9f, 15.0f), juce::Colours::black));
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (off, scale, 25.9f, 25.9f), juce::Colour (0xff3060c0)));
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (off, scale, 25.1f, 25.1f), juce::Colours::black));

    // With no notification sent and no tree attached, only the painting changes: the background
    // now takes buttonOnColourId.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = paint ("iconbutton-on");
    EXPECT_TRUE (kestra_test::looksLike (kestra_test::probe (on, scale, 3.0f, 15.0f), juce::Colour (0xffe04020)));
}
} // namespace
