#include "product/editor/KestraKnob.h"

#include "tests/editor/EditorTestSupport.h"

#include "product/editor/EditorRanges.h"
#include "product/processor/ProductStateIds.h"

namespace
{
using namespace zelk;
using namespace kestra_test;
namespace ids = ProductStateIds;

class KestraKnobTest : public EditorFixture
{
protected:
    KestraKnobTest()
    {
        editor.addAndMakeVisible (knob);
        knob.setBounds (330, 270, 50, 54);
        knob.attachWithParamRange (params(), ids::window_ms, &EditorRanges::windowRange, undo());
        knob.fillColour = scheme ("bg_expertdrawer");
    }

    float plain() { return static_cast<float> (static_cast<double> (params()[ids::window_ms])); }
    void setPlain (float v) { params().setProperty (ids::window_ms, v, nullptr); }

    juce::Point<float> pointAtAngle (float radians, float radius)
    {
        const auto c = knob.getGeometry().centre;
        return { c.x + radius * std::sin (radians), c.y - radius * std::cos (radians) };
    }

    KestraKnob knob { "window knob" };
};

TEST_F (KestraKnobTest, GeometryOfTheExpertKnob)
{
    const auto geo = knob.getGeometry();
    EXPECT_EQ (geo.diameter, 44.0f);
    EXPECT_EQ (geo.radius, 18.5f);
    EXPECT_EQ (geo.centre, juce::Point<float> (25.0f, 22.0f));
    EXPECT_TRUE (knob.valueLabel.isVisible());
    EXPECT_EQ (knob.valueLabel.getBounds(), juce::Rectangle<int> (5, 34, 40, 20));
    EXPECT_EQ (knob.valueLabel.getText(), EditorRanges::windowRange.valueToText (10.0f));
    EXPECT_EQ (knob.getTitle(), "window knob");

    knob.setSize (50, 12);
    EXPECT_EQ (knob.valueLabel.getBounds(), juce::Rectangle<int> (5, -4, 40, 20));
}

TEST_F (KestraKnobTest, DoubleClickResetsWithUndoAndOpensNoPopup)
{
    setPlain (17.0f);
    undo()->beginNewTransaction();
    const auto at = juce::Point<float> (25.0f, 22.0f);
    knob.mouseDown (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, 1));
    knob.mouseUp (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, 1));
    EXPECT_FLOAT_EQ (plain(), 17.0f) << "a single click changes nothing";
    knob.mouseDown (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, 2));
    knob.mouseDoubleClick (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, 2));
    knob.mouseUp (mouseEvent (knob, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (plain(), 10.0f);
    EXPECT_EQ (knob.getOpenPopup(), nullptr);
    undo()->undo();
    EXPECT_FLOAT_EQ (plain(), 17.0f);
}

TEST_F (KestraKnobTest, ArrowKeysStepInPlainUnits)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        float expected;
    };
    for (const auto& c : { Case { juce::KeyPress::upKey, {}, 11.0f }, Case { juce::KeyPress::rightKey, {}, 11.0f }, Case { juce::KeyPress::downKey, {}, 9.0f }, Case { juce::KeyPress::leftKey, juce::ModifierKeys::ctrlModifier, 9.9f } })
    {
        setPlain (10.0f);
        EXPECT_TRUE (knob.keyPressed (juce::KeyPress (c.key, c.mods, 0)));
        EXPECT_NEAR (plain(), c.expected, 1e-4f);
    }
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('x')));
}

TEST_F (KestraKnobTest, PictureShowsGrooveArcUnitAndDot)
{
    editor.colourScheme->setColour (juce::Identifier ("handle"), juce::Colours::black); // left to the scheme file in the product
    setPlain (10.0f);
    knob.setAlwaysOnTop (false);
    const auto image = paintComponent (knob, 1.0f, scheme ("bg_expertdrawer"));
    writePicture (image, "knob-window");

    EXPECT_EQ (image.getPixelAt (1, 1), scheme ("bg_expertdrawer")) << "the drawer fill";
    const auto arc = pointAtAngle (-1.0f, 18.5f); // inside the value arc (from -120 to +40 degrees)
    EXPECT_COLOUR_NEAR (image.getPixelAt (juce::roundToInt (arc.x), juce::roundToInt (arc.y)), scheme ("highlight"), 3);
    const auto groove = pointAtAngle (1.5f, 18.5f); // past the value: the engraved groove
    EXPECT_LT (image.getPixelAt (juce::roundToInt (groove.x), juce::roundToInt (groove.y)).getBrightness(), scheme ("bg_expertdrawer").getBrightness());
    const auto value = knob.getValuePosition();
    const auto dot = pointAtAngle (value * 4.1887903f - 2.0943952f, 18.5f);
    EXPECT_COLOUR_NEAR (image.getPixelAt (juce::roundToInt (dot.x), juce::roundToInt (dot.y)), juce::Colours::black, 20) << "the handle dot";

    int unitPixels = 0;
    for (int y = 14; y < 30; ++y)
        for (int x = 12; x < 38; ++x)
            unitPixels += image.getPixelAt (x, y).getBrightness() < 0.35f;
    EXPECT_GT (unitPixels, 5) << "\"ms\" in the centre";

    // Disabled: no dot, and the value text at half alpha.
    knob.setEnabled (false);
    const auto disabled = paintComponent (knob, 1.0f, scheme ("bg_expertdrawer"));
    writePicture (disabled, "knob-window-disabled");
    EXPECT_GT (disabled.getPixelAt (juce::roundToInt (dot.x), juce::roundToInt (dot.y)).getBrightness(), 0.3f);
    EXPECT_EQ (knob.valueLabel.findColour (juce::Label::textColourId).getAlpha(), 128);
}

TEST_F (KestraKnobTest, SmallKnobShowsNoUnit)
{
    knob.setSize (30, 30);
    const auto image = paintComponent (knob, 1.0f, scheme ("bg_expertdrawer"));
    int dark = 0;
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 22; ++x)
            dark += image.getPixelAt (x, y).getBrightness() < 0.35f;
    EXPECT_EQ (dark, 0);
}
} // namespace
