// The expert view's knobs: geometry, double-click reset, arrow keys and their
// picture on a bare editor; then every mouse gesture on the product editor's
// own window and crossfade knobs, with the value each writes and its undo
// step, and Shift notches of the X server's own wheel.

#include "product/editor/KestraKnob.h"

#include "tests/common/FakeXInput.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/KestraGUIFixture.h"

#include <functional>
#include <vector>

#include "product/editor/EditorRanges.h"
#include "product/processor/ProductStateIds.h"

namespace
{
using namespace zelk;
using namespace kestra_test;
namespace ids = ProductStateIds;

// A bare editor holding one knob bound to the window_ms state through EditorRanges::windowRange
// and the fixture's undo manager. Tests read and write the plain value in ms straight in the state
// tree, not the knob's normalised position.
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
    // Writes without an undo manager, so a test's starting value leaves no undo step, and an undo
    // afterwards returns exactly to it.
    void setPlain (float v) { params().setProperty (ids::window_ms, v, nullptr); }

    // The angle runs clockwise from straight up: x uses sin and y subtracts cos because screen y
    // grows downward. Radians 0 gives (c.x, c.y - radius) at the top, and pi/2 gives the point to
    // the right of the centre.
    juce::Point<float> pointAtAngle (float radians, float radius)
    {
        const auto c = knob.getGeometry().centre;
        return { c.x + radius * std::sin (radians), c.y - radius * std::cos (radians) };
    }

    KestraKnob knob { "window knob" };
};

// A 50 x 54 knob gives a 44 diameter, an 18.5 arc radius and the centre (25, 22). The label's
// bounds follow the knob's height and are not kept inside it: at height 12 the label sits at y -4.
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

// The fourth argument to mouseEvent is the click count. Only the second press, with its
// mouseDoubleClick, resets to 10 ms, the default the label shows in the geometry test. The reset
// opens no popup and is undone as one step.
TEST_F (KestraKnobTest, DoubleClickResetsWithUndoAndOpensNoPopup)
{
    setPlain (17.0f);
    // Opens a fresh transaction so that the reset is the only action in it, and undo() restores 17
    // ms.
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

// The steps are in ms, not in normalised position: up and right add 1, down takes 1 away, and
// Ctrl-left takes 0.1. Every case restarts from 10 ms, so each result is one step away from it. A
// key the knob does not use returns false, so it can pass on to other handlers.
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
    // At 10 ms the square-law position is sqrt((10 - 2) / 18) = 2/3. Mapped onto the 240-degree
    // sweep, that gives 2/3 x 240 - 120 = +40 degrees, the arc's end. So -1 rad (about -57
    // degrees) lies inside the lit arc.
    const auto arc = pointAtAngle (-1.0f, 18.5f); // inside the value arc (from -120 to +40 degrees)
    EXPECT_COLOUR_NEAR (image.getPixelAt (juce::roundToInt (arc.x), juce::roundToInt (arc.y)), scheme ("highlight"), 3);
    // 1.5 rad is about 86 degrees, past the value's +40, so the pixel there should be the darker
    // groove and not the drawer fill.
    const auto groove = pointAtAngle (1.5f, 18.5f); // past the value: the engraved groove
    EXPECT_LT (image.getPixelAt (juce::roundToInt (groove.x), juce::roundToInt (groove.y)).getBrightness(), scheme ("bg_expertdrawer").getBrightness());
    const auto value = knob.getValuePosition();
    // 4.1887903 is 240 degrees and 2.0943952 is 120 degrees in radians, so the position 0..1 maps
    // onto -120..+120 degrees. Position 2/3 lands the dot at +40 degrees, on the tip of the arc.
    const auto dot = pointAtAngle (value * 4.1887903f - 2.0943952f, 18.5f);
    EXPECT_COLOUR_NEAR (image.getPixelAt (juce::roundToInt (dot.x), juce::roundToInt (dot.y)), juce::Colours::black, 20) << "the handle dot";

    // Dark pixels in the 26 x 16 box around the centre stand for the unit text. More than five
    // means the text was drawn.
    int unitPixels = 0;
    for (int y = 14; y < 30; ++y)
        for (int x = 12; x < 38; ++x)
            unitPixels += image.getPixelAt (x, y).getBrightness() < 0.35f;
    EXPECT_GT (unitPixels, 5) << "\"ms\" in the centre";

    // Disabled: no dot, and the value text at half alpha.
    knob.setEnabled (false);
    const auto disabled = paintComponent (knob, 1.0f, scheme ("bg_expertdrawer"));
    writePicture (disabled, "knob-window-disabled");
    // With the knob disabled, a bright pixel where the black dot was shows that no dot is drawn.
    EXPECT_GT (disabled.getPixelAt (juce::roundToInt (dot.x), juce::roundToInt (dot.y)).getBrightness(), 0.3f);
    EXPECT_EQ (knob.valueLabel.findColour (juce::Label::textColourId).getAlpha(), 128);
}

// At 30 x 30 no pixel in the centre box is darker than 0.35, so the unit text is left out at this
// size.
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

//==============================================================================
constexpr float xWheelNotch = 50.0f / 256.0f; // what JUCE makes of one X wheel notch

/** A gesture on a knob, in its own coordinates from its centre (25, 22). */
using Gesture = std::function<void (KestraKnob&)>;

// Presses at the centre, sends one drag to centre + by, and releases there. The release carries
// the modifiers without the button. ScopedModifiers keeps the keys held for the whole gesture, so
// any modifier query made inside the handlers sees them.
Gesture drag (juce::Point<float> by, juce::ModifierKeys mods = {})
{
    return [by, mods] (KestraKnob& knob)
    {
        const auto buttons = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        const ScopedModifiers held (buttons);
        const juce::Point<float> from (25.0f, 22.0f);
        knob.mouseDown (mouseEvent (knob, from, buttons));
        knob.mouseDrag (mouseEvent (knob, from + by, buttons, 1, 1000, true));
        knob.mouseUp (mouseEvent (knob, from + by, mods, 1, 1000, true));
    };
}

// The release drops the mouse buttons but keeps the keys. Alt or Ctrl are therefore still down
// when the knob sees the button go up.
Gesture click (juce::ModifierKeys mods)
{
    return [mods] (KestraKnob& knob)
    {
        const ScopedModifiers held (mods);
        knob.mouseDown (mouseEvent (knob, { 25.0f, 22.0f }, mods));
        knob.mouseUp (mouseEvent (knob, { 25.0f, 22.0f }, mods.withoutMouseButtons()));
    };
}

Gesture wheel (float deltaY, juce::ModifierKeys mods = {}, bool reversed = false)
{
    return [deltaY, mods, reversed] (KestraKnob& knob)
    {
        // The static stamp rises on every call, so no two wheel events share a time stamp. Notches
        // with one stamp count only once.
        static juce::int64 stamp = 50000;
        const ScopedModifiers held (mods);
        knob.mouseWheelMove (mouseEvent (knob, { 25.0f, 22.0f }, mods, 1, ++stamp), makeWheel (deltaY, 0.0f, reversed));
    };
}

/** The product editor with its expert view open, as a user finds it. */
class ProductKnobs : public KestraGUIFixture
{
protected:
    // Expert settings are set before open(), so the editor is built with the drawer that holds the
    // window and crossfade knobs.
    ProductKnobs()
    {
        globals().setProperty (ProductStateIds::expertsettings, true, nullptr);
        open();
    }

    float plain (const juce::Identifier& id) { return static_cast<float> (static_cast<double> (params()[id])); }
};

// Worked numbers, from 5 ms: p = sqrt(3/18) = 0.4082. A 25 px drag adds 0.1, giving 2 + 18 x
// 0.5082^2 = 6.6497. A wheel notch adds 0.15 x 50/256 = 0.0293, giving 5.446. The crossfade knob
// from 20 ms: sqrt(19.9/99.9) + 0.1 = 0.5463, giving 0.1 + 99.9 x 0.5463^2 = 29.916. Resets go to
// 10 ms for the window and 5 ms for the crossfade.
TEST_F (ProductKnobs, EveryGestureWritesItsValueAsOneUndoStep)
{
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const auto ctrlRight = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    struct Case
    {
        const char* what;
        bool crossfade;
        float from; // ms
        Gesture gesture;
        float expected; // ms written to the state
    };
    // Window 2..20 ms and crossfade 0.1..100 ms, both square laws: the
    // normalised position moves 0.004 per pixel (0.0004 with Ctrl) and 0.15
    // per unit of wheel travel (x 0.05 with Ctrl). Window marks 2, 5, 10, 20;
    // crossfade marks 0.1, 1, 5, 10, 20, 50, 100.
    const Case cases[] = {
        { "drag 25 px right", false, 5.0f, drag ({ 25.0f, 0.0f }), 6.6497f },
        { "drag 25 px up", false, 5.0f, drag ({ 0.0f, -25.0f }), 6.6497f },
        { "drag 25 px down", false, 10.0f, drag ({ 0.0f, 25.0f }), 7.7800f },
        { "Ctrl-drag 100 px right", false, 5.0f, drag ({ 100.0f, 0.0f }, ctrl), 5.6167f },
        { "Shift-drag 60 px right lands on a mark", false, 5.0f, drag ({ 60.0f, 0.0f }, shift), 10.0f },
        { "a wheel notch", false, 5.0f, wheel (xWheelNotch), 5.4460f },
        { "a Ctrl wheel notch", false, 5.0f, wheel (xWheelNotch, ctrl), 5.0216f },
        { "a Shift wheel notch up", false, 5.0f, wheel (xWheelNotch, shift), 10.0f },
        { "a Shift wheel notch down", false, 5.0f, wheel (-xWheelNotch, shift), 2.0f },
        { "a Shift notch between marks", false, 7.0f, wheel (-xWheelNotch, shift), 5.0f },
        { "a Shift notch up at the maximum stays", false, 20.0f, wheel (xWheelNotch, shift), 20.0f },
        { "a reversed Shift notch at the maximum goes down", false, 20.0f, wheel (xWheelNotch, shift, true), 10.0f },
        { "Alt-click resets", false, 17.0f, click (alt), 10.0f },
        { "Ctrl+right-click resets", false, 17.0f, click (ctrlRight), 10.0f },
        { "crossfade: drag 25 px right", true, 20.0f, drag ({ 25.0f, 0.0f }), 29.9164f },
        { "crossfade: a Shift wheel notch up", true, 20.0f, wheel (xWheelNotch, shift), 50.0f },
        { "crossfade: Alt-click resets", true, 20.0f, click (alt), 5.0f },
        { "crossfade: Ctrl+right-click resets", true, 20.0f, click (ctrlRight), 5.0f },
    };

    for (const auto& c : cases)
    {
        auto& knob = c.crossfade ? *gui().crossfadeKnob : *gui().windowKnob;
        const auto& id = c.crossfade ? ProductStateIds::xfade_duration : ProductStateIds::window_ms;
        // Each case starts from its own value, written with no undo manager and with the history
        // cleared. Whatever can be undone afterwards comes from the gesture alone.
        params().setProperty (id, c.from, nullptr);
        undo().clearUndoHistory();

        c.gesture (knob);
        runPostedCalls(); // a drag writes through an asynchronous notification
        undo().beginNewTransaction(); // as the editor timer does after the gesture
        EXPECT_NEAR (plain (id), c.expected, 1.0e-3f) << c.what;

        // A gesture that leaves the value unchanged, such as a Shift notch up at the maximum, must
        // record no undo step at all.
        if (c.expected == c.from)
        {
            EXPECT_FALSE (undo().canUndo()) << c.what << ": nothing to undo";
            continue;
        }

        // An undo that succeeds, restores the start value and leaves nothing more to undo proves
        // that the gesture made exactly one step.
        EXPECT_TRUE (undo().undo()) << c.what;
        EXPECT_NEAR (plain (id), c.from, 1.0e-4f) << c.what << ": one undo step takes it back";
        EXPECT_FALSE (undo().canUndo()) << c.what;
    }
}

// Drives the knob with real X server input, shows why when no X server can be used, and waits
// until the shell has a peer on screen.
TEST_F (ProductKnobs, ShiftNotchesOfTheXServersWheelGoMarkByMark)
{
    FakeXInput input;

    ASSERT_TRUE (input.isAvailable()) << input.whyUnavailable();

    shell->setTopLeftPosition (40, 40);
    shell->addToDesktop (0);
    shell->setVisible (true);
    ASSERT_TRUE (runMessagesUntil ([this]
        { return shell->isShowing() && shell->getPeer() != nullptr; }))
        << "the editor never showed";

    auto& knob = *gui().windowKnob;
    params().setProperty (ProductStateIds::window_ms, 5.0, nullptr);
    // The knob's centre (25, 22) in screen coordinates, where every notch is aimed.
    const auto target = knob.localPointToGlobal (juce::Point<int> { 25, 22 });

    // A busy X server may map the window after the pointer has arrived, and
    // an X event may wait for the next one: awaitNudging moves the pointer
    // while it waits.
    const auto underPointer = []
    {
        // Names the component under the pointer, for the failure messages only.
        const auto* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        return c != nullptr ? c->getName() : juce::String ("nothing");
    };

    input.moveTo (target);
    ASSERT_TRUE (input.awaitNudging ([&knob]
        { return knob.isMouseOver(); },
        target))
        << "the pointer never reached the knob; under it: " << underPointer();

    // Each notch reaches the knob before the next is sent, a hand's pause
    // later: notches with one time stamp count once, and the X server stamps
    // in milliseconds.
    struct WheelCounter final : juce::MouseListener
    {
        // Counts the wheel events that reach the knob, so each notch can be awaited before the
        // next one is sent.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++count; }
        int count = 0;
    } wheels;
    knob.addMouseListener (&wheels, false);
    std::vector<float> seen;
    // Sends one notch and waits until the knob has seen it. Then it pumps messages so any posted
    // write lands, records the value, and waits 20 ms so the next notch gets a later millisecond
    // stamp from the X server.
    const auto notch = [&] (bool up)
    {
        const auto before = wheels.count;
        input.wheelNotch (up);
        EXPECT_TRUE (input.awaitNudging ([&]
            { return wheels.count > before; },
            target))
            << "notch " << seen.size() + 1 << " never reached the knob; under the pointer: " << underPointer();
        pumpMessages(); // anything the notch posted
        seen.push_back (plain (ProductStateIds::window_ms));
        runMessagesFor (20.0);
    };

    // With Shift held, 5 ms climbs mark by mark to 10 and 20 and stays at the maximum. On the way
    // down it goes 10, 5, 2 and stays at 2.
    input.setShift (true);
    for (const auto up : { true, true, true, true, false, false, false, false })
        notch (up);
    input.setShift (false); // the next notch carries the keys' state as the X server sees it
    notch (true); // without Shift: the plain step again
    knob.removeMouseListener (&wheels);
    shell->removeFromDesktop();

    const std::vector<float> expected { 10.0f, 20.0f, 20.0f, 20.0f, 10.0f, 5.0f, 2.0f, 2.0f };
    ASSERT_EQ (seen.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (seen[i], expected[i], 1.0e-3f) << "after Shift notch " << i + 1;
    // From the minimum the position is 0, and one plain notch moves it 0.029296875. The value is 2
    // + 18 x 0.0293^2 = 2.0154 ms.
    EXPECT_NEAR (seen.back(), 2.0f + 18.0f * 0.029296875f * 0.029296875f, 1.0e-3f) << "a plain notch from the minimum";
}
} // namespace
