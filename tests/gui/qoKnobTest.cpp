// Knobs: angles, value arcs from the zero position, ticks and handle in both
// looks (pictures with probes), the drag and wheel laws, the bound knob's
// writes with undo, reset, outside changes, typed values and its popup.

#include "DrawingPictures.h"
#include "ValueWidgetFixture.h"

#include "framework/gui/ColourScheme.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/PopupValueEditor.h"
#include "framework/gui/qoKnob2.h"
#include "framework/state/ParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace value_widget_test;
using zelk::qoKnob;
using zelk::qoKnob2;
using zelk::qoKnobVT;

namespace
{
// The property of the "params" tree that the bound knobs read and write.
const juce::Identifier amount ("amount");
constexpr float pi = juce::MathConstants<float>::pi;

// The colours the pixel probes expect: the value arc, the bare track, the arc of a disabled knob,
// and the handle colour that SetUp puts into the scheme.
const juce::Colour selectionMain (0xffffa52a);
const juce::Colour rail (0xff9e9e9e);
const juce::Colour disabledArc (0xff808080);
const juce::Colour handleColour (0xffc81e1e); // set for the tests, to tell it from text

juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

TEST (qoKnobGeometry, AnglesSweep240DegreesFromTwelveOClock)
{
    struct Case
    {
        float position, degrees;
    };
    // Angles run clockwise from twelve o'clock with 240 degrees over the full range, as (position
    // − 0.5) × 240: 0.25 gives −60 degrees; they are compared in radians.
    const Case cases[] = { { 0.0f, -120.0f }, { 0.25f, -60.0f }, { 0.5f, 0.0f }, { 0.75f, 60.0f }, { 1.0f, 120.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (qoKnob::angleForPosition (c.position), c.degrees * pi / 180.0f, 1e-5f) << c.position;
}

TEST (qoKnobGeometry, ValueLabelSitsBelowTheKnob)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> expected;
    };
    // The label is 38 × 14, centred across and set at the bottom: for 50 × 52 that is x = (50 −
    // 38) / 2 = 6 and y = 52 − 14 = 38; at a height of 10, centring gives y = (10 − 14) / 2 = −2.
    const Case cases[] = {
        { 50, 52, { 6, 38, 38, 14 } },
        { 40, 14, { 1, 0, 38, 14 } },
        { 40, 10, { 1, -2, 38, 14 } }, // lower than the label: centred
    };

    for (const auto& c : cases)
    {
        qoKnob knob ("gain");
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.valueLabel.getBounds(), c.expected) << c.w << " x " << c.h;
    }
}

TEST (qoKnobGeometry, TheSecondLookShowsItsValueLabelAbove30Pixels)
{
    struct Case
    {
        int w, h;
        bool visible;
    };
    // In these cases the label shows only when both sides exceed 30 px: 60 × 30 stays hidden
    // because of its height.
    const Case cases[] = { { 30, 30, false }, { 31, 31, true }, { 60, 30, false }, { 31, 80, true } };

    for (const auto& c : cases)
    {
        qoKnob2 knob ("gain");
        knob.setSize (c.w, c.h);
        EXPECT_EQ (knob.valueLabel.isVisible(), c.visible) << c.w << " x " << c.h;
    }
}

TEST (qoKnobLaws, DragAndWheelMoveTheNormalisedValue)
{
    struct Case
    {
        juce::Point<int> move;
        bool fine;
        double expected;
    };
    // 100 px moves the value by 0.4 whether it goes right or up, so 0.5 becomes 0.9; Ctrl gives a
    // tenth of that (0.54); 200 px to the left would reach −0.3 and stops at 0.
    const Case cases[] = {
        { { 100, 0 }, false, 0.9 },
        { { 0, -100 }, false, 0.9 },
        { { 100, 0 }, true, 0.54 },
        { { -200, 0 }, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        qoKnob knob ("gain");
        knob.setValue (0.5, juce::dontSendNotification);
        const auto mods = c.fine ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier) : leftButton();
        knob.mouseDown (makeMouseEvent (knob, { 10.0f, 10.0f }, mods));
        EXPECT_FALSE (knob.hover);
        knob.mouseDrag (makeMouseEvent (knob, juce::Point<float> (10.0f, 10.0f) + c.move.toFloat(), mods));
        EXPECT_TRUE (knob.hover); // dragging marks it hovered
        // The button is released back at the starting point, and the value stays where the drag
        // took it.
        knob.mouseUp (makeMouseEvent (knob, { 10.0f, 10.0f }));
        EXPECT_NEAR (knob.getValue(), c.expected, 1e-9) << c.move.toString();
    }

    qoKnob knob ("gain");
    knob.setValue (0.5, juce::dontSendNotification);
    const juce::Time stamp (5000);
    knob.mouseWheelMove (makeMouseEvent (knob, { 1.0f, 1.0f }, {}, stamp), makeWheel (0.5f));
    // A second event with the same time stamp is ignored, so 0.5 of wheel counts once: 0.5 + 0.075
    // = 0.575.
    knob.mouseWheelMove (makeMouseEvent (knob, { 1.0f, 1.0f }, {}, stamp), makeWheel (0.5f)); // seen twice
    EXPECT_NEAR (knob.getValue(), 0.575, 1e-9);
    // With Ctrl the same wheel moves the value a twentieth as far: 0.075 / 20 = 0.00375, giving
    // 0.57875.
    knob.mouseWheelMove (makeMouseEvent (knob, { 1.0f, 1.0f }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), juce::Time (5001)), makeWheel (0.5f));
    EXPECT_NEAR (knob.getValue(), 0.57875, 1e-9);
}

TEST (qoKnobLaws, ShiftWheelNotchesGoMarkByMark)
{
    expectShiftNotchesToGoMarkByMark<qoKnob>();
}

//==============================================================================
class qoKnobVTTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The handle gets a colour of its own so that the probes can tell it from the arc and from
        // text.
        editor->colourScheme->setColour ("handle", handleColour);
        bipolar.defaultValue = 3.0f;
        // With these marks the attach test expects seven marks on the knob; the default of 3 dB is
        // what a reset writes.
        bipolar.setMarks (true, { 0.0f, 24.0f }, { 12.0f }, { 6.0f });
        params.setProperty (amount, 0.0, nullptr);
    }

    void TearDown() override
    {
        // The glow flag lives on the look and feel that all editors share, so a test that turns it
        // on would leak it into later tests.
        if (auto* lookAndFeel = zelk::PluginEditor::getSharedLookNFeel())
            lookAndFeel->selectionGlow = false;
        EditorFixture::TearDown();
    }

    template <typename Knob>
    std::unique_ptr<Knob> makeKnob (const zelk::ParameterRange* range, juce::Rectangle<int> bounds = { 100, 100, 50, 52 })
    {
        // The trailing colon is dropped by attach: the knob's name comes out as "amount".
        auto knob = std::make_unique<Knob> ("amount:");
        knob->setBounds (bounds);
        editor->addAndMakeVisible (*knob);
        knob->attachWithParamRange (params, amount, range, &undo());
        // Attaching leaves undo steps, so each test begins with an empty history.
        undo().clearUndoHistory();
        return knob;
    }

    double property() const { return static_cast<double> (params[amount]); }

    static juce::Image paint (juce::Component& knob, float scale, const juce::String& pictureName)
    {
        // Painted at `scale` times the knob's size; keepPicture stores the image under the given
        // name for looking at.
        const auto image = kestra_test::paintPicture (juce::roundToInt (static_cast<float> (knob.getWidth()) * scale),
            juce::roundToInt (static_cast<float> (knob.getHeight()) * scale),
            scale,
            [&knob] (juce::Graphics& g)
            { knob.paintEntireComponent (g, false); });
        kestra_test::keepPicture (image, pictureName);
        return image;
    }

    // The colour on the circle of the given radius around the knob centre.
    static juce::Colour at (const juce::Image& image, float scale, juce::Point<float> centre, float radius, float degrees)
    {
        const auto a = degrees * pi / 180.0f;
        // Screen y grows downwards, so a clockwise angle from twelve o'clock gives x = sin and y =
        // −cos around the centre.
        return kestra_test::probe (image, scale, centre.x + radius * std::sin (a), centre.y - radius * std::cos (a));
    }

    // From −24 to 24 dB, 0 dB sits at the middle; the percent range starts at 0, so its arc begins
    // at the minimum.
    zelk::ParameterRange bipolar { { -24.0f, 24.0f }, "dB" };
    zelk::ParameterRange percent { { 0.0f, 100.0f }, "%" };
};

TEST_F (qoKnobVTTest, AttachTakesNameUnitZeroMarksAndDefault)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    EXPECT_EQ (knob->name, "amount");
    EXPECT_EQ (knob->unit, "dB");
    // zeroPosition is the normalised position of the plain value 0: (0 + 24) / 48 = 0.5.
    EXPECT_FLOAT_EQ (knob->zeroPosition, 0.5f);
    EXPECT_EQ (knob->valueLabel.getText(), "0");
    EXPECT_NEAR (knob->getValue(), 0.5, 1e-9);
    EXPECT_EQ (knob->marks.size(), 7u);
    EXPECT_TRUE (knob->hasDefault);
    EXPECT_EQ (knob->defaultValue, 3.0);

    auto unipolar = makeKnob<qoKnobVT> (&percent);
    EXPECT_FLOAT_EQ (unipolar->zeroPosition, 0.0f);

    zelk::ParameterRange above { { 10.0f, 100.0f }, "ms" }; // 0 is outside: the arc starts at the minimum
    EXPECT_FLOAT_EQ (makeKnob<qoKnobVT> (&above)->zeroPosition, 0.0f);

    zelk::ParameterRange reversed; // bounds in either order
    reversed.min = 24.0f;
    reversed.max = -24.0f;
    // With reversed bounds 0 still lies halfway, so the arc still starts at the middle.
    EXPECT_FLOAT_EQ (makeKnob<qoKnobVT> (&reversed)->zeroPosition, 0.5f);
}

TEST_F (qoKnobVTTest, TheFirstLookDrawsTheArcFromZeroToTheValue)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    params.setProperty (amount, 12.0, nullptr); // position 0.75: +60 degrees
    constexpr float scale = 4.0f;
    const auto image = paint (*knob, scale, "knob-first-look");
    const juce::Point<float> centre (25.0f, 29.0f); // top 9 for the name, centre 20 below

    // At radius 13.5, 30 degrees lies inside the arc from 0 to 60 degrees, and −30 and 90 lie
    // outside it.
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 30.0f), selectionMain)); // in the value arc
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, -30.0f), rail)); // the track only
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 90.0f), rail));
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 60.0f), handleColour)); // the handle
    // Ticks are drawn at radius 16, outside the arc, and only where there are marks.
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 16.0f, 0.0f), rail)); // the major tick at 0 dB
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 16.0f, 110.0f), juce::Colours::white)); // no tick between marks
    // The sweep stops at ±120 degrees, so straight down nothing is drawn.
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 180.0f), juce::Colours::white)); // the gap at the bottom

    // Negative values run the arc the other way from 12 o'clock.
    params.setProperty (amount, -12.0, nullptr);
    // −12 dB is position 0.25, that is −60 degrees, so the arc now covers −30 and leaves +30 bare.
    const auto negative = paint (*knob, scale, "knob-first-look-negative");
    EXPECT_TRUE (kestra_test::looksLike (at (negative, scale, centre, 13.5f, -30.0f), selectionMain));
    EXPECT_TRUE (kestra_test::looksLike (at (negative, scale, centre, 13.5f, 30.0f), rail));
}

TEST_F (qoKnobVTTest, AValueAtZeroHasNoArcButAHandle)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    constexpr float scale = 4.0f;
    const auto image = paint (*knob, scale, "knob-at-zero");
    const juce::Point<float> centre (25.0f, 29.0f);
    // At 0 dB the handle sits at twelve o'clock and the track on both sides of it stays bare.
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 0.0f), handleColour));
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 20.0f), rail));
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, -20.0f), rail));
}

TEST_F (qoKnobVTTest, AUnipolarArcStartsAtTheMinimum)
{
    auto knob = makeKnob<qoKnobVT> (&percent);
    // 50 % is position 0.5, that is 0 degrees; the arc runs from −120 degrees, so it covers −100
    // and −30 but not 40.
    params.setProperty (amount, 50.0, nullptr);
    constexpr float scale = 4.0f;
    const auto image = paint (*knob, scale, "knob-unipolar");
    const juce::Point<float> centre (25.0f, 29.0f);
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, -100.0f), selectionMain));
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, -30.0f), selectionMain));
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 40.0f), rail));
}

TEST_F (qoKnobVTTest, DisabledKnobsDrawTheArcGreyWithoutHandle)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    params.setProperty (amount, 12.0, nullptr);
    knob->setEnabled (false);
    constexpr float scale = 4.0f;
    const auto image = paint (*knob, scale, "knob-disabled");
    const juce::Point<float> centre (25.0f, 29.0f);
    // The arc turns grey, and no handle colour appears where the handle would be.
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 30.0f), disabledArc));
    EXPECT_FALSE (kestra_test::looksLike (at (image, scale, centre, 13.5f, 60.0f), handleColour));
}

TEST_F (qoKnobVTTest, TheGlowFollowsTheLookAndFeel)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    params.setProperty (amount, 12.0, nullptr);
    constexpr float scale = 4.0f;
    const juce::Point<float> centre (25.0f, 29.0f);
    // Just outside the 2.2 px arc, inside the 4 px glow.
    const auto before = at (paint (*knob, scale, "knob-no-glow"), scale, centre, 13.5f + 1.6f, 30.0f);
    ASSERT_NE (zelk::PluginEditor::getSharedLookNFeel(), nullptr);
    zelk::PluginEditor::getSharedLookNFeel()->selectionGlow = true;
    const auto after = at (paint (*knob, scale, "knob-glow"), scale, centre, 13.5f + 1.6f, 30.0f);
    // Without the glow the probe finds only the background; with it the pixel is tinted, with more
    // red than blue.
    EXPECT_EQ (before, juce::Colours::white);
    EXPECT_NE (after, juce::Colours::white);
    EXPECT_GT (after.getRed(), after.getBlue()); // orange-ish
}

TEST_F (qoKnobVTTest, TheSecondLookScalesAndDropsTheUnitWhenSmall)
{
    auto big = makeKnob<qoKnob2> (&bipolar, { 0, 0, 60, 60 });
    params.setProperty (amount, 12.0, nullptr);
    constexpr float scale = 4.0f;
    const auto image = paint (*big, scale, "knob2-60");
    // For the 60 px knob the expected arc radius is (54 − 7) / 2 = 23.5 around the centre (30,
    // 27).
    const auto s = 54.0f;
    const auto r = (s - 7.0f) / 2.0f;
    const juce::Point<float> centre (30.0f, s / 2.0f);
    EXPECT_FLOAT_EQ (big->getArcRadius(), r);
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, r, 30.0f), selectionMain));
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, r, -60.0f), rail)); // widgetrail unset: backgroundbottom
    EXPECT_TRUE (kestra_test::looksLike (at (image, scale, centre, r, 60.0f), handleColour));

    // Once "widgetrail" is set, the track takes that colour.
    editor->colourScheme->setColour ("widgetrail", juce::Colour (0xff2040c0));
    const auto railed = paint (*big, scale, "knob2-60-widgetrail");
    EXPECT_TRUE (kestra_test::looksLike (at (railed, scale, centre, r, -60.0f), juce::Colour (0xff2040c0)));

    // The unit needs an arc of more than 24 px: 31 px gives 25, 30 px gives 24.
    auto darkInCentre = [] (const juce::Image& picture)
    {
        // Counts dark pixels in a 32 × 24 box at the picture's centre, where the unit is drawn;
        // that is 8 × 6 knob pixels at scale 4.
        int n = 0;
        const auto c = picture.getBounds().getCentre();
        for (int y = c.y - 12; y < c.y + 12; ++y)
            for (int x = c.x - 16; x < c.x + 16; ++x)
                n += picture.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
        return n;
    };
    auto withUnit = makeKnob<qoKnob2> (&bipolar, { 0, 0, 31, 31 });
    auto withoutUnit = makeKnob<qoKnob2> (&bipolar, { 0, 0, 30, 30 });
    EXPECT_GT (darkInCentre (paint (*withUnit, scale, "knob2-31")), 10);
    EXPECT_EQ (darkInCentre (paint (*withoutUnit, scale, "knob2-30")), 0);
}

TEST_F (qoKnobVTTest, TurningWritesThePlainValueWithUndo)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    knob->mouseDown (makeMouseEvent (*knob, { 10.0f, 10.0f }, leftButton()));
    // 25 px is 0.1 of the range at 0.004 per pixel, and 0.1 × 48 dB gives 4.8 dB from 0.
    knob->mouseDrag (makeMouseEvent (*knob, { 35.0f, 10.0f }, leftButton())); // +0.1 of 48 dB
    knob->mouseUp (makeMouseEvent (*knob, { 35.0f, 10.0f }));
    // The write may reach the tree only through the message loop, so the test waits for it.
    ASSERT_TRUE (runMessagesUntil ([this]
        { return property() != 0.0; }));
    EXPECT_NEAR (property(), 4.8, 1e-4);
    EXPECT_EQ (knob->valueLabel.getText(), "4.8");
    // The whole drag is one undo step, and the label follows the undone value.
    undo().undo();
    EXPECT_EQ (property(), 0.0);
    EXPECT_EQ (knob->valueLabel.getText(), "0");
}

TEST_F (qoKnobVTTest, ResetWritesTheDefaultAndStartsNoDrag)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    // Alt with the left button resets to the default of 3 dB, and the drag that follows does not
    // move it; the pump lets any posted write land.
    knob->mouseDown (makeMouseEvent (*knob, { 10.0f, 10.0f }, alt));
    knob->mouseDrag (makeMouseEvent (*knob, { 60.0f, 10.0f }, alt));
    pumpMessages();
    EXPECT_EQ (property(), 3.0);
    EXPECT_TRUE (undo().canUndo());

    knob->defaultValue = -100.0; // limited to the range
    // Ctrl with the right button also resets; the default of −100 is clamped to −24.
    knob->mouseDown (makeMouseEvent (*knob, { 1.0f, 1.0f }, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (property(), -24.0);

    knob->hasDefault = false;
    // Without a default, an Alt drag is an ordinary drag: −24 + 25 × 0.004 × 48 = −19.2.
    knob->mouseDown (makeMouseEvent (*knob, { 10.0f, 10.0f }, alt));
    knob->mouseDrag (makeMouseEvent (*knob, { 35.0f, 10.0f }, alt));
    ASSERT_TRUE (runMessagesUntil ([this]
        { return property() != -24.0; }));
    EXPECT_NEAR (property(), -19.2, 1e-4);
}

TEST_F (qoKnobVTTest, OutsideChangesMoveTheSliderOnlyBeyondTheThreshold)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    knob->setValue (0.50005, juce::dontSendNotification); // where a drag left it
    params.setProperty (amount, 0.0, nullptr);
    // (0.001 + 24) / 48 = 0.5000208 is less than 1e-4 away from 0.50005, so the slider keeps the
    // position the drag gave it.
    params.setProperty (amount, 0.001, nullptr); // normalised 0.5000208: within 1e-4
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.50005);
    EXPECT_EQ (knob->valueLabel.getText(), "0.00"); // the label always follows

    // 12 dB is far beyond the threshold, so the slider moves to 0.75.
    params.setProperty (amount, 12.0, nullptr);
    EXPECT_NEAR (knob->getValue(), 0.75, 1e-6);
    EXPECT_EQ (knob->valueLabel.getText(), "12");
}

TEST_F (qoKnobVTTest, AChangeWrittenOnAnotherThreadIsShownByTheMessageLoop)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    pumpMessages();
    const auto shownBefore = knob->valueLabel.getText();

    // A host restoring its state on a thread of its own.
    std::thread host ([this] { params.setProperty (amount, 12.0, nullptr); });
    // A write from another thread changes nothing on screen until the message loop runs.
    host.join();
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.5);
    EXPECT_EQ (knob->valueLabel.getText(), shownBefore);

    pumpMessages();
    EXPECT_NEAR (knob->getValue(), 0.75, 1e-6);
    EXPECT_EQ (knob->valueLabel.getText(), "12");

    // The knob goes before the posted call runs: the call does nothing.
    std::thread late ([this] { params.setProperty (amount, -12.0, nullptr); });
    // The knob is destroyed before the posted update runs; the pump must not touch it, and the
    // tree keeps the value the thread wrote.
    late.join();
    knob.reset();
    pumpMessages();
    EXPECT_EQ (property(), -12.0);
}

TEST_F (qoKnobVTTest, TypedValuesThroughThePopup)
{
    // "-INF" matches the name "-inf" here, which shows that names are matched regardless of case.
    bipolar.addNamedValue (-24.0f, "-inf");
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    struct Case
    {
        const char* typed;
        double expected;
    };
    // One after another: text that is no value leaves the last one.
    const Case cases[] = { { "6", 6.0 }, { "100", 24.0 }, { "nan", 24.0 }, { "-INF", -24.0 }, { "1e39", 24.0 }, { "6-", 24.0 }, { "2,5", 2.5 } };

    // "100" clamps to 24, "nan" and "6-" keep the last value, "-INF" gives −24, "1e39" lands at
    // the maximum, and "2,5" reads the comma as a decimal point.
    for (const auto& c : cases)
    {
        // Each round opens the popup afresh, waits until its text editor has the focus, replaces
        // the text, and presses Return through the editor's peer.
        knob->mouseDoubleClick (makeMouseEvent (*knob, { 5.0f, 5.0f }));
        juce::Component::SafePointer<zelk::PopupValueEditor> popup (knob->getOpenPopup());
        ASSERT_NE (popup.getComponent(), nullptr);
        EXPECT_EQ (popup->caption.getText(), "amount dB");
        ASSERT_TRUE (runMessagesUntil ([&]
            { return popup->valueField.getCurrentTextEditor() != nullptr && popup->valueField.getCurrentTextEditor()->hasKeyboardFocus (false); }));
        popup->valueField.getCurrentTextEditor()->selectAll();
        popup->valueField.getCurrentTextEditor()->insertTextAtCaret (c.typed);
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        // The SafePointer turns null once Return has closed and deleted the popup.
        ASSERT_TRUE (runMessagesUntil ([&]
            { return popup == nullptr; }));
        EXPECT_EQ (property(), c.expected) << c.typed;
        // The label shows the range's own text for the value that was written.
        EXPECT_EQ (knob->valueLabel.getText(), bipolar.valueToText (static_cast<float> (c.expected))) << c.typed;
    }
}

TEST_F (qoKnobVTTest, DoubleClickOpensOverTheValueLabelWithTheEditText)
{
    auto knob = makeKnob<qoKnobVT> (&bipolar);
    params.setProperty (amount, 2.456, nullptr);
    knob->mouseDoubleClick (makeMouseEvent (*knob, { 5.0f, 5.0f }));
    auto* popup = knob->getOpenPopup();
    ASSERT_NE (popup, nullptr);
    // The popup shows the plain value with its full precision for editing.
    EXPECT_EQ (popup->valueField.getText(), "2.456");
    const auto labelInEditor = editor->getLocalArea (knob.get(), knob->valueLabel.getBounds());
    // The popup is centred vertically on the value label, both measured in the editor's
    // coordinates.
    EXPECT_EQ (popup->getParentComponent()->getBounds().getCentre().y, labelInEditor.getCentre().y);
    EXPECT_FALSE (knob->hover);
}

TEST_F (qoKnobVTTest, APlainKnobsPopupOnlyReplacesTheLabel)
{
    qoKnob plain ("gain");
    plain.unit = "dB";
    plain.setBounds (200, 100, 50, 52);
    editor->addAndMakeVisible (plain);
    plain.valueLabel.setText ("1.5", juce::dontSendNotification);
    plain.mouseDoubleClick (makeMouseEvent (plain, { 5.0f, 5.0f }));
    juce::Component::SafePointer<zelk::PopupValueEditor> popup (plain.getOpenPopup());
    ASSERT_NE (popup.getComponent(), nullptr);
    EXPECT_EQ (popup->caption.getText(), "gain dB");
    EXPECT_EQ (popup->valueField.getText(), "1.5");
    // A knob with no binding centres its popup on the whole knob and takes the label's text as the
    // value to edit.
    EXPECT_EQ (popup->getParentComponent()->getBounds().getCentre(), plain.getBounds().getCentre());

    ASSERT_TRUE (runMessagesUntil ([&]
        { return popup->valueField.getCurrentTextEditor() != nullptr && popup->valueField.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    popup->valueField.getCurrentTextEditor()->insertTextAtCaret ("7");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runMessagesUntil ([&]
        { return popup == nullptr; }));
    // Return only sets the label's text; the knob has no tree to write.
    EXPECT_EQ (plain.valueLabel.getText(), "7");
}

TEST_F (qoKnobVTTest, ThePopupGoesWithTheKnob)
{
    auto knob = makeKnob<qoKnob2> (&bipolar);
    knob->mouseDoubleClick (makeMouseEvent (*knob, { 5.0f, 5.0f }));
    juce::Component::SafePointer<zelk::PopupValueEditor> popup (knob->getOpenPopup());
    ASSERT_NE (popup.getComponent(), nullptr);
    popup->valueField.getCurrentTextEditor()->insertTextAtCaret ("9");

    // The knob and then the editor are destroyed with the popup still open; the popup goes with
    // them, and the typed "9" is never written.
    knob.reset();
    editor.reset(); // and the editor after it
    EXPECT_TRUE (runMessagesUntil ([&]
        { return popup == nullptr; }));
    EXPECT_EQ (property(), 0.0);
}

TEST_F (qoKnobVTTest, WithoutARangeNothingIsWritten)
{
    // With no range, no path writes anything: not a drag, not a change of the label, and a double
    // click opens no popup.
    auto knob = makeKnob<qoKnobVT> (nullptr);
    knob->mouseDown (makeMouseEvent (*knob, { 10.0f, 10.0f }, leftButton()));
    knob->mouseDrag (makeMouseEvent (*knob, { 60.0f, 10.0f }, leftButton()));
    knob->valueLabel.setText ("5", juce::sendNotificationSync);
    knob->mouseDoubleClick (makeMouseEvent (*knob, { 5.0f, 5.0f }));
    pumpMessages();
    EXPECT_EQ (property(), 0.0);
    EXPECT_EQ (knob->getOpenPopup(), nullptr);
}
} // namespace
