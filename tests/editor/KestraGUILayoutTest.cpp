// The editor's layout on its 550-pixel canvas: every control's rectangle,
// what the expert view shows, and the dB scale between the level sliders.

#include "tests/editor/KestraGUIFixture.h"

#include "framework/gui/DragLabelVT.h"
#include "product/editor/ExpertDrawer.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/KestraSoloButton.h"
#include "product/editor/KestraWaveformDisplay.h"
#include "product/editor/PathButton.h"
#include "product/processor/ProductRanges.h"

#include "product/editor/KestraKnob.h"

namespace kestra_test
{
namespace
{
// One control found through a getter, its expected rectangle on the canvas, and whether it shows
// only in the expert view.
struct Placement
{
    const char* what;
    // A lambda with no captures turns into a plain function pointer, so the table can be a
    // constant array.
    juce::Component* (*find) (KestraGUI&);
    juce::Rectangle<int> bounds;
    bool expertOnly;
};

// W = 550, with the expert view open (H = 340).
const Placement placements[] = {
    { "title", [] (KestraGUI& g) -> juce::Component* { return g.productTitle.get(); }, { 0, 6, 80, 26 }, false },
    { "about button", [] (KestraGUI& g) -> juce::Component* { return g.aboutButton.get(); }, { 0, 0, 80, 32 }, false },
    { "size S", [] (KestraGUI& g) -> juce::Component* { return g.sizeButtons[0].get(); }, { 492, 4, 18, 18 }, false },
    { "size M", [] (KestraGUI& g) -> juce::Component* { return g.sizeButtons[1].get(); }, { 510, 4, 18, 18 }, false },
    { "size L", [] (KestraGUI& g) -> juce::Component* { return g.sizeButtons[2].get(); }, { 528, 4, 18, 18 }, false },
    { "menu button", [] (KestraGUI& g) -> juce::Component* { return g.presetMenuButton.get(); }, { 434, 4, 18, 18 }, false },
    { "bright", [] (KestraGUI& g) -> juce::Component* { return g.brightDarkTopLabel.get(); }, { 20, 41, 40, 16 }, false },
    { "bright/dark slider", [] (KestraGUI& g) -> juce::Component* { return g.brightDarkSlider.get(); }, { 0, 55, 80, 178 }, false },
    { "dark", [] (KestraGUI& g) -> juce::Component* { return g.brightDarkBottomLabel.get(); }, { 20, 227, 40, 16 }, false },
    { "level S", [] (KestraGUI& g) -> juce::Component* { return g.levelSSlider.get(); }, { 498, 30, 32, 179 }, false },
    { "level S field", [] (KestraGUI& g) -> juce::Component* { return g.levelSLabel.get(); }, { 498, 205, 32, 16 }, false },
    { "solo S", [] (KestraGUI& g) -> juce::Component* { return g.soloSButton.get(); }, { 504, 225, 20, 20 }, false },
    { "level non-S", [] (KestraGUI& g) -> juce::Component* { return g.levelNonSSlider.get(); }, { 450, 30, 32, 179 }, false },
    { "level non-S field", [] (KestraGUI& g) -> juce::Component* { return g.levelNonSLabel.get(); }, { 450, 205, 32, 16 }, false },
    { "solo non-S", [] (KestraGUI& g) -> juce::Component* { return g.soloNonSButton.get(); }, { 456, 225, 20, 20 }, false },
    { "display", [] (KestraGUI& g) -> juce::Component* { return g.waveformDisplay.get(); }, { 80, 0, 350, 260 }, false },
    { "expert button", [] (KestraGUI& g) -> juce::Component* { return g.expertButton.get(); }, { 83, 240, 18, 20 }, false },
    { "S-Range button", [] (KestraGUI& g) -> juce::Component* { return g.sRangeButton.get(); }, { 409, 240, 18, 20 }, false },
    { "drawer", [] (KestraGUI& g) -> juce::Component* { return g.expertDrawer.get(); }, { 0, 260, 550, 80 }, true },
    { "quiet", [] (KestraGUI& g) -> juce::Component* { return g.quietLoudLeftLabel.get(); }, { 56, 268, 40, 16 }, true },
    { "loud", [] (KestraGUI& g) -> juce::Component* { return g.quietLoudRightLabel.get(); }, { 254, 268, 40, 16 }, true },
    { "quiet/loud slider", [] (KestraGUI& g) -> juce::Component* { return g.quietLoudSlider.get(); }, { 50, 276, 250, 30 }, true },
    { "quiet/loud field", [] (KestraGUI& g) -> juce::Component* { return g.quietLoudValueLabel.get(); }, { 300, 282, 40, 17 }, true },
    { "tone", [] (KestraGUI& g) -> juce::Component* { return g.toneNoiseLeftLabel.get(); }, { 56, 302, 40, 16 }, true },
    { "noise", [] (KestraGUI& g) -> juce::Component* { return g.toneNoiseRightLabel.get(); }, { 254, 302, 40, 16 }, true },
    { "tone/noise slider", [] (KestraGUI& g) -> juce::Component* { return g.toneNoiseSlider.get(); }, { 50, 310, 250, 30 }, true },
    { "tone/noise field", [] (KestraGUI& g) -> juce::Component* { return g.toneNoiseValueLabel.get(); }, { 300, 316, 40, 17 }, true },
    { "window caption", [] (KestraGUI& g) -> juce::Component* { return g.windowCaption.get(); }, { 358, 268, 50, 16 }, true },
    { "window knob", [] (KestraGUI& g) -> juce::Component* { return g.windowKnob.get(); }, { 358, 284, 50, 54 }, true },
    { "crossfade caption", [] (KestraGUI& g) -> juce::Component* { return g.crossfadeCaption.get(); }, { 465, 268, 50, 16 }, true },
    { "crossfade knob", [] (KestraGUI& g) -> juce::Component* { return g.crossfadeKnob.get(); }, { 465, 284, 50, 54 }, true },
};
} // namespace

TEST_F (KestraGUIFixture, EveryControlSitsAtItsPlaceOnTheCanvas)
{
    // The expert view is set before opening, so the editor opens at its full 340-pixel height.
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    auto& g = open();
    // The height of 340 is the 260-pixel main area plus the 80-pixel drawer.
    ASSERT_EQ (g.getLocalBounds(), juce::Rectangle<int> (0, 0, 550, 340));

    for (const auto& p : placements)
    {
        auto* c = p.find (g);
        ASSERT_NE (c, nullptr) << p.what;
        EXPECT_EQ (c->getBounds(), p.bounds) << p.what;
        EXPECT_TRUE (c->isVisible()) << p.what;
        // Every control is a direct child of the editor, so its bounds are in canvas pixels.
        EXPECT_EQ (c->getParentComponent(), &g) << p.what;
    }

    // Made and bound, never shown or placed.
    EXPECT_FALSE (g.windowValueLabel->isVisible());
    EXPECT_FALSE (g.crossfadeValueLabel->isVisible());
    EXPECT_TRUE (g.brightDarkValueLabel->getBounds().isEmpty());
    EXPECT_TRUE (g.undoButton->getBounds().isEmpty());
    EXPECT_TRUE (g.redoButton->getBounds().isEmpty());
}

TEST_F (KestraGUIFixture, ClosedExpertViewHidesItsRowAndShrinksTheCanvas)
{
    auto& g = open();
    // With the expert view closed the canvas is 260 high and the drawer takes no height.
    ASSERT_EQ (g.getLocalBounds(), juce::Rectangle<int> (0, 0, 550, 260));
    EXPECT_EQ (g.expertDrawer->getHeight(), 0);

    for (const auto& p : placements)
        EXPECT_EQ (p.find (g)->isVisible(), ! p.expertOnly) << p.what;

    // Open, then closed again: the canvas follows, the shell at 120 %.
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    EXPECT_EQ (g.getLocalBounds(), juce::Rectangle<int> (0, 0, 550, 340));
    // At 120 % the shell is 550 × 1.2 = 660 wide and 340 × 1.2 = 408 high.
    EXPECT_EQ (shell->getWidth(), 660);
    EXPECT_EQ (shell->getHeight(), 408);
    EXPECT_TRUE (g.quietLoudSlider->isVisible());

    globals().setProperty (ProductStateIds::expertsettings, false, nullptr);
    EXPECT_EQ (g.getLocalBounds(), juce::Rectangle<int> (0, 0, 550, 260));
    // After closing, the shell is 260 × 1.2 = 312 high.
    EXPECT_EQ (shell->getHeight(), 312);
    EXPECT_FALSE (g.quietLoudSlider->isVisible());
}

TEST_F (KestraGUIFixture, CrossfadeKnobKeepsItsDistanceFromTheRightEdge)
{
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    auto& g = open();
    // Widened by 150 pixels, the right-hand controls keep their distance from the right edge, and
    // the display takes up the extra width.
    g.setSize (700, 340);
    // 700 - 52 = 648 here, just as 550 - 52 = 498 at the usual width.
    EXPECT_EQ (g.levelSSlider->getX(), 700 - 52);
    EXPECT_EQ (g.sizeButtons[2]->getX(), 700 - 22);
    // The display grows from 350 to 500 by the 150 pixels added.
    EXPECT_EQ (g.waveformDisplay->getWidth(), 500);
    // 465 at width 550 is also 85 from the right edge.
    EXPECT_EQ (g.crossfadeKnob->getX(), 700 - 85);
    EXPECT_EQ (g.crossfadeCaption->getX(), 700 - 85);
}

TEST_F (KestraGUIFixture, DbScaleReadsWithoutSignsFromTwelveDownToInfinity)
{
    auto& g = open();
    const auto boxes = g.getDbScaleBoxes();
    // The labels carry no sign, so +12 dB and -12 dB both read "12".
    const char* const texts[] = { "12", "6", "0", "6", "12", "24", "\xe2\x88\x9e" };

    // The S slider's track: 155 px long from 10 px below its top (30).
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_EQ (KestraGUI::dbScaleText (KestraGUI::dbScaleValues[i]), juce::String (juce::CharPointer_UTF8 (texts[i])));
        EXPECT_FLOAT_EQ (boxes[i].getX(), 480.0f);
        EXPECT_FLOAT_EQ (boxes[i].getWidth(), 20.0f);
        EXPECT_FLOAT_EQ (boxes[i].getHeight(), 12.0f);
        // A box's y is the track top (30 + 10) plus 155 × (1 - p), less 6 to centre the 12-pixel
        // box on that point. For +12 dB, p = 1 gives 34; for 0 dB, p = 0.7 gives 80.5; for the
        // minimum, p = 0 gives 189.
        const auto p = ProductRanges::levelRange.toNormalised (KestraGUI::dbScaleValues[i]);
        EXPECT_NEAR (boxes[i].getY(), 30.0f + 10.0f + 155.0f * (1.0f - p) - 6.0f, 1.0e-3f) << texts[i];

        if (i > 0)
        {
            // Pixel y grows downward, so falling dB values must sit lower on screen.
            EXPECT_GT (boxes[i].getY(), boxes[i - 1].getY()) << "top to bottom";
        }
    }

    EXPECT_NEAR (boxes[0].getY(), 34.0f, 1.0e-3f); // +12 dB: the track's top
    EXPECT_NEAR (boxes[2].getY(), 80.5f, 1.0e-3f); // 0 dB at 0.7 of the track
    EXPECT_NEAR (boxes[6].getY(), 189.0f, 1.0e-3f); // the minimum: the track's bottom
}
} // namespace kestra_test

namespace kestra_test
{
namespace
{
/** A place on the canvas a host can point at, and the host parameter it
    should name there (-1: none). */
struct PointedAt
{
    const char* what;
    juce::Point<int> canvas;
    // The host's parameter index, where -1 means none.
    int parameter;
};

// The expert view open and S-Range on, S-Max at 0 dB and S-Min at -60 dB.
const PointedAt pointedAt[] = {
    { "S-Range button", { 418, 252 }, 1 },
    { "level non-S slider", { 466, 120 }, 2 },
    { "level non-S field", { 466, 216 }, 2 },
    { "level S slider", { 514, 120 }, 3 },
    { "level S field", { 514, 216 }, 3 },
    { "solo non-S", { 466, 235 }, 4 },
    { "solo S", { 514, 235 }, 5 },
    { "window caption", { 383, 273 }, 6 },
    { "window knob", { 383, 300 }, 6 },
    { "window knob's value text", { 383, 330 }, 6 },
    { "crossfade caption", { 490, 273 }, 7 },
    { "crossfade knob", { 490, 300 }, 7 },
    { "bright", { 40, 46 }, 8 },
    { "bright/dark slider", { 40, 150 }, 8 },
    { "dark", { 40, 238 }, 8 },
    { "quiet", { 70, 272 }, 9 },
    { "loud", { 280, 272 }, 9 },
    { "quiet/loud slider", { 175, 291 }, 9 },
    { "quiet/loud field", { 320, 290 }, 9 },
    { "tone", { 70, 308 }, 10 },
    { "noise", { 280, 308 }, 10 },
    { "tone/noise slider", { 175, 325 }, 10 },
    { "tone/noise field", { 320, 324 }, 10 },
    { "S-Max line", { 250, 21 }, 11 },
    { "S-Max mirror line", { 250, 236 }, 11 },
    { "S-Max value", { 420, 33 }, 11 },
    { "S-Min line", { 250, 129 }, 12 },
    { "S-Min value", { 420, 118 }, 12 },
    { "title", { 40, 15 }, -1 },
    { "display between the lines", { 250, 70 }, -1 },
    { "expert button", { 92, 250 }, -1 },
    { "panel beside the faders", { 440, 150 }, -1 },
    { "drawer", { 20, 320 }, -1 },
};
} // namespace

TEST_F (KestraGUIFixture, EveryPlaceTheHostPointsAtNamesItsParameter)
{
    globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
    // S-Range on, so the S-Max and S-Min lines are on the display and can be pointed at.
    params().setProperty (ProductStateIds::srangeenabled, true, nullptr);
    open();
    shell->setVisible (true); // as the host shows it
    // With the fixture's 120 % scale the shell is 660 wide, which gives a factor of 1.2.
    const auto scale = static_cast<float> (shell->getWidth()) / KestraGUI::canvasWidth;

    // The host asks the editor it was given about the component under the
    // mouse, in the window's pixels (120 %).
    const auto under = [&] (juce::Point<int> canvas)
    { return shell->getComponentAt ((canvas.toFloat() * scale).roundToInt()); };
    const auto askAt = [&] (juce::Point<int> canvas)
    { return shell->getControlParameterIndex (*under (canvas)); };

    for (const auto& p : pointedAt)
    {
        ASSERT_NE (under (p.canvas), nullptr) << p.what;
        // The name of the component found is printed with any failure, which shows what sat under
        // the point.
        EXPECT_EQ (askAt (p.canvas), p.parameter) << p.what << ", under the mouse: \"" << under (p.canvas)->getName() << "\"";
    }

    // With S-Range off the lines are gone: the display names nothing.
    params().setProperty (ProductStateIds::srangeenabled, false, nullptr);
    // The same points as the S-Max line and the S-Min value now name nothing, because the lines
    // are gone.
    EXPECT_EQ (askAt ({ 250, 21 }), -1);
    EXPECT_EQ (askAt ({ 420, 118 }), -1);
}
} // namespace kestra_test
