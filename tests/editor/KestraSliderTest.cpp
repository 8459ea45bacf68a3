/*
 * Tests the level fader and the threshold-row meter sliders. The tests cover track geometry, the
 * level law, mouse, key and wheel handling, meter timing, the value bubble, typed values, painted
 * pixels, cross-thread updates and undo. The fixture builds each slider as the editor does,
 * attached to a parameter in the shared state tree with the undo manager, and keeps ownership in a
 * vector. Tests call the slider's event handlers directly and then read either the normalised
 * value through positionOf or the plain parameter through plain(). Meter and bubble timing follow
 * the test clock, whose seconds are passed to decayMeter in milliseconds.
 */
#include "product/editor/KestraSlider.h"

#include "tests/editor/EditorTestSupport.h"

#include "product/editor/EditorRanges.h"
#include "product/processor/ProductStateIds.h"

#include <thread>

namespace
{
using namespace zelk;
using namespace kestra_test;
namespace ids = ProductStateIds;

// Short names for the modifier flags combined in the synthetic mouse and key events below.
constexpr auto ctrl = juce::ModifierKeys::ctrlModifier;
constexpr auto alt = juce::ModifierKeys::altModifier;
constexpr auto shift = juce::ModifierKeys::shiftModifier;
constexpr auto left = juce::ModifierKeys::leftButtonModifier;
constexpr auto right = juce::ModifierKeys::rightButtonModifier;

// Fixture that owns the sliders it creates and places them in the shared editor, so tests can mix
// several sliders bound to different parameters.
class KestraSliderTest : public EditorFixture
{
protected:
    /** A level fader as the product builds it: 32 × 179, S handle. */
    KestraSlider& makeLevelSlider (const juce::Identifier& id = ids::level_s)
    {
        // add() takes ownership and sets these bounds, so 32 × 179 gives the 10 px start and 155
        // px track checked in TrackGeometry.
        auto& s = add (std::make_unique<KestraSlider> ("Level S"), { 450, 40, 32, 179 });
        s.setSliderStyle (juce::Slider::LinearVertical);
        s.hideValueLabel();
        s.setHandleIcon ("S", scheme ("signal_s"));
        s.setBackgroundColour (juce::Colours::transparentBlack);
        // Binds the slider to the plain parameter through the level range, so slider values are
        // normalised and the tree holds decibels.
        s.attachWithParamRange (params(), id, &EditorRanges::levelRange, undo());
        // With the origin at the range minimum, the value bar is drawn up from the bottom of the
        // track (getOriginPosition is 0).
        s.setOrigin (EditorRanges::levelRange.min);
        // This default is what the reset gestures write, so ResetGesturesWriteTheDefaultWithUndo
        // expects 0 dB.
        s.setDefaultValue (0.0f);
        return s;
    }

    /** A threshold row's slider with its meter. */
    KestraSlider& makeMeterSlider (bool vertical, const juce::Identifier& id, const ParameterRange& range)
    {
        // Vertical meter sliders get the same 32 × 179 bounds as the level fader. Horizontal ones
        // get 250 × 20, whose track is 10 to 240 px along x.
        auto& s = add (std::make_unique<KestraSlider> ("meter slider"), vertical ? juce::Rectangle<int> { 20, 40, 32, 179 } : juce::Rectangle<int> { 100, 270, 250, 20 });
        s.setBackgroundColour (scheme ("background_panel"));
        s.attachWithParamRange (params(), id, &range, undo());
        // The meter uses the same range as the parameter, so meter values share the parameter's
        // plain scale; the meter tests show values clamped at 100.
        s.setupMeter (range);
        s.setVertical (vertical);
        s.setBackgroundColour (juce::Colours::transparentBlack);
        s.setHandleIcon ({}, scheme ("slider_handle_brightness"));
        return s;
    }

    // The slider is stored before it is added to the editor, so the returned reference stays valid
    // for the rest of the test.
    KestraSlider& add (std::unique_ptr<KestraSlider> s, juce::Rectangle<int> bounds)
    {
        sliders.push_back (std::move (s));
        auto& slider = *sliders.back();
        editor.addAndMakeVisible (slider);
        slider.setBounds (bounds);
        return slider;
    }

    // Reads the parameter through a double because the tree stores a var; this is the plain value,
    // not the slider's normalised one.
    float plain (const juce::Identifier& id) { return static_cast<float> (static_cast<double> (params()[id])); }
    // Writes with no undo manager, so a test's starting value never becomes an undoable step of
    // its own.
    void setPlain (const juce::Identifier& id, float v) { params().setProperty (id, v, nullptr); }

    /** Centre of the handle, in the slider's coordinates. */
    static juce::Point<float> handleCentre (KestraSlider& s)
    {
        // positionOf maps a normalised value to the coordinate along the track: y for vertical
        // sliders, x for horizontal ones.
        const auto along = s.positionOf (static_cast<float> (s.getValue()));
        // The handle sits across the middle of the slider. For example, the level fader at 0 dB
        // gives (16, 56.5).
        return s.isVertical() ? juce::Point<float> (s.getWidth() / 2.0f, along) : juce::Point<float> (along, s.getHeight() / 2.0f);
    }

    // Tests move ScopedTestClock::now forward to drive the meter decay and the bubble timeout
    // instead of sleeping.
    ScopedTestClock clock;
    // Owns every slider made through add(), one per make call, for the fixture's lifetime.
    std::vector<std::unique_ptr<KestraSlider>> sliders;
};

TEST_F (KestraSliderTest, TrackGeometry)
{
    struct Case
    {
        bool vertical;
        int w, h;
        float start, length, top;
    };
    // The expected lengths are the height minus 24 for vertical sliders and the width minus 20 for
    // horizontal ones. "top" is where value 1.0 lands: the track start when vertical, start plus
    // length (240) when horizontal.
    for (const auto& c : { Case { true, 32, 179, 10.0f, 155.0f, 10.0f }, Case { false, 250, 20, 10.0f, 230.0f, 240.0f }, Case { true, 20, 200, 10.0f, 176.0f, 10.0f } })
    {
        KestraSlider s ("s");
        s.setVertical (c.vertical);
        s.setSize (c.w, c.h);
        EXPECT_EQ (s.getTrackStart(), c.start);
        EXPECT_EQ (s.getTrackLength(), c.length);
        EXPECT_EQ (s.positionOf (1.0f), c.top) << "maximum at the top, or at the right";
        // Values above 1 give the same position as 1, so positionOf never leaves the track.
        EXPECT_EQ (s.positionOf (1.5f), c.top) << "clamped to the track";
    }
}

TEST_F (KestraSliderTest, LevelLawPutsZeroDecibelsAtSevenTenths)
{
    auto& s = makeLevelSlider();
    // 0 dB normalises to 0.7, and since the slider starts from the tree's value it also sits at
    // 0.7.
    EXPECT_NEAR (EditorRanges::levelRange.toNormalised (0.0f), 0.7f, 1e-6f);
    EXPECT_NEAR (s.getValue(), 0.7, 1e-6);
    // The vertical position is start + length × (1 − value): 10 + 155 × 0.3 = 56.5 px from the
    // top.
    EXPECT_NEAR (s.positionOf (0.7f), 10.0f + 155.0f * 0.3f, 1e-4f);
    EXPECT_NEAR (s.getOriginPosition(), 0.0f, 1e-6f) << "the value bar starts at the bottom (-60 dB)";

    // 12 dB is the range maximum, so the slider goes to 1.0 without any event being sent to it.
    setPlain (ids::level_s, 12.0f);
    EXPECT_NEAR (s.getValue(), 1.0, 1e-6) << "a value from the tree moves the slider";
}

TEST_F (KestraSliderTest, HandleHitAreaIsEightPixels)
{
    auto& s = makeLevelSlider();
    // The hit area reaches 8 px either side of the centre along the track, with both ends
    // included.
    const auto h = handleCentre (s);
    EXPECT_TRUE (s.isOverHandle (h));
    EXPECT_TRUE (s.isOverHandle (h.translated (0, 8)));
    EXPECT_TRUE (s.isOverHandle (h.translated (0, -8)));
    // 8.5 px is just outside the ±8 px hit area.
    EXPECT_FALSE (s.isOverHandle (h.translated (0, 8.5f)));
    EXPECT_FALSE (s.isOverHandle (h.translated (0, -9)));
    // x = 32 is one past the last column of a 32 px wide slider, so a point that is level with the
    // handle still misses it.
    EXPECT_FALSE (s.isOverHandle ({ 32.0f, h.y })) << "right of the component";
    EXPECT_FALSE (s.isOverHandle ({ 40.0f, h.y }));
}

TEST_F (KestraSliderTest, DragsAreRelativeAndCtrlIsFine)
{
    auto& s = makeLevelSlider();
    const auto start = s.getValue();
    // Drags here are relative: the value moves by the mouse's travel, not to the mouse position,
    // so grabbing off-centre does not jump.
    const auto h = handleCentre (s);

    // Grabbed 5 px off its centre and released: nothing moves.
    s.mouseDown (mouseEvent (s, h.translated (0, 5), left));
    s.mouseUp (mouseEvent (s, h.translated (0, 5), left));
    EXPECT_DOUBLE_EQ (s.getValue(), start);

    struct Case
    {
        juce::ModifierKeys mods;
        float dy;
        double expectedPixels;
    };
    // Ctrl scales travel by 1/20 (100 px → 5 px). A plain drag follows the mouse 1:1. Positive dy
    // is downward, so the handle moves down and the value falls.
    for (const auto& c : { Case { left | ctrl, 100.0f, 5.0 }, Case { left | ctrl, -100.0f, -5.0 }, Case { left, 20.0f, 20.0 } })
    {
        // Resets without notification so each case measures only its own drag.
        s.setValue (start, juce::dontSendNotification);
        const auto from = handleCentre (s).translated (0, 5);
        s.mouseDown (mouseEvent (s, from, c.mods));
        // In two moves, as a real drag arrives.
        s.mouseDrag (mouseEvent (s, from.translated (0, c.dy / 2), c.mods, 1, 1000, true));
        s.mouseDrag (mouseEvent (s, from.translated (0, c.dy), c.mods, 1, 1000, true));
        s.mouseUp (mouseEvent (s, from.translated (0, c.dy), c.mods));
        // Compares track positions rather than values, so the cases check pixel travel
        // independently of the track length.
        EXPECT_NEAR (s.positionOf (static_cast<float> (s.getValue())) - s.positionOf (static_cast<float> (start)), c.expectedPixels, 1e-3);
    }

    // A long drag without Ctrl stops at the track end.
    s.setValue (start, juce::dontSendNotification);
    // Starting at 0.7 (y = 56.5), the top of the track is only 46.5 px up, so the 100 px drag
    // clamps at 1.0.
    s.mouseDown (mouseEvent (s, handleCentre (s), left));
    s.mouseDrag (mouseEvent (s, handleCentre (s).translated (0, -100), left, 1, 1000, true));
    EXPECT_DOUBLE_EQ (s.getValue(), 1.0);
}

TEST_F (KestraSliderTest, ClickAwayFromTheHandleJumpsThere)
{
    auto& s = makeLevelSlider();
    const auto h = handleCentre (s);
    // 9 px is outside the ±8 px hit area, so this press counts as a click on the track rather than
    // a grab.
    const auto target = h.translated (0, 9);
    s.mouseDown (mouseEvent (s, target, left));
    // The handle centre lands exactly under the click.
    EXPECT_NEAR (s.positionOf (static_cast<float> (s.getValue())), target.y, 1e-3);
    s.mouseUp (mouseEvent (s, target, left));
}

TEST_F (KestraSliderTest, ShiftSnapsToTheRangeMarks)
{
    auto& s = makeLevelSlider();
    // The test keeps Shift down in the held modifiers as well as in each event for the whole drag.
    const ScopedModifiers held (juce::ModifierKeys (shift | left));
    s.mouseDown (mouseEvent (s, handleCentre (s), shift | left));
    std::vector<float> reached;
    // Dragging 1 px at a time, from the handle's new centre each time, walks down through several
    // marks. Every value reached must be a mark and never a point between marks.
    for (int dy = 1; dy <= 60; ++dy)
    {
        s.mouseDrag (mouseEvent (s, handleCentre (s).translated (0, static_cast<float> (dy)), shift | left, 1, 1000, true));
        reached.push_back (EditorRanges::levelRange.fromNormalised (static_cast<float> (s.getValue())));
    }
    for (auto v : reached)
    {
        // Converts back to decibels and accepts a value within 0.001 dB of any mark in the level
        // range.
        const bool onMark = std::any_of (EditorRanges::levelRange.marks.begin(), EditorRanges::levelRange.marks.end(), [v] (const RangeMark& m)
            { return std::abs (m.value - v) < 1e-3f; });
        EXPECT_TRUE (onMark) << v;
    }

    // A slider without marks ignores Shift.
    KestraSlider plainSlider ("no marks");
    // With no marks, snapValue returns its input unchanged, so Shift has no effect.
    EXPECT_DOUBLE_EQ (plainSlider.snapValue (0.123, juce::Slider::absoluteDrag), 0.123);
}

TEST_F (KestraSliderTest, ResetGesturesWriteTheDefaultWithUndo)
{
    auto& s = makeLevelSlider();
    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        int clicks;
    };
    // All three gestures reset to the default. Ctrl with the right button counts as a reset just
    // like Alt with the left.
    for (const auto& c : { Case { "double-click", left, 2 }, Case { "Alt-click", left | alt, 1 }, Case { "Ctrl+right-click", right | ctrl, 1 } })
    {
        SCOPED_TRACE (c.name);
        // Starts at −30 dB, away from the 0 dB default, so the reset is visible.
        setPlain (ids::level_s, -30.0f);
        // A fresh transaction makes the single undo() below revert exactly the reset write.
        undo()->beginNewTransaction();
        // The press point is arbitrary: a reset ignores where it lands.
        s.mouseDown (mouseEvent (s, { 16.0f, 150.0f }, c.mods, c.clicks));
        EXPECT_FLOAT_EQ (plain (ids::level_s), 0.0f);
        undo()->undo();
        EXPECT_FLOAT_EQ (plain (ids::level_s), -30.0f);
    }

    // Without a default, the same gestures are ordinary clicks.
    KestraSlider unbound ("unbound");
    // Same size as the level fader, so y = 10 is the top of the track.
    unbound.setSize (32, 179);
    unbound.setValue (0.5, juce::dontSendNotification);
    unbound.mouseDown (mouseEvent (unbound, { 16.0f, 10.0f }, left, 2));
    // With no default, the double-click acts as a click on the track and jumps the value to the
    // top, 1.0.
    EXPECT_DOUBLE_EQ (unbound.getValue(), 1.0);
}

TEST_F (KestraSliderTest, ArrowKeysStepInPlainUnits)
{
    auto& level = makeLevelSlider();
    auto& toneNoise = makeMeterSlider (false, ids::pitch_threshold, EditorRanges::toneNoiseRange);
    struct Case
    {
        KestraSlider* s;
        juce::Identifier id;
        int key;
        juce::ModifierKeys mods;
        float start, expected;
        bool handled;
    };
    // Plain arrows step 1 unit of the parameter and Ctrl steps 0.1. 11.5 + 1 clamps to the 12 dB
    // top. The vertical level slider rejects left and right, and no slider takes letter keys. The
    // horizontal slider takes both axes, with right and up raising the value.
    const Case cases[] {
        { &level, ids::level_s, juce::KeyPress::upKey, {}, -6.0f, -5.0f, true },
        { &level, ids::level_s, juce::KeyPress::downKey, {}, -6.0f, -7.0f, true },
        { &level, ids::level_s, juce::KeyPress::upKey, ctrl, -6.0f, -5.9f, true },
        { &level, ids::level_s, juce::KeyPress::upKey, {}, 11.5f, 12.0f, true }, // clamped
        { &level, ids::level_s, juce::KeyPress::leftKey, {}, -6.0f, -6.0f, false },
        { &level, ids::level_s, juce::KeyPress::rightKey, {}, -6.0f, -6.0f, false },
        { &level, ids::level_s, 'a', {}, -6.0f, -6.0f, false },
        { &toneNoise, ids::pitch_threshold, juce::KeyPress::rightKey, {}, 45.0f, 46.0f, true },
        { &toneNoise, ids::pitch_threshold, juce::KeyPress::leftKey, ctrl, 45.0f, 44.9f, true },
        { &toneNoise, ids::pitch_threshold, juce::KeyPress::downKey, {}, 45.0f, 44.0f, true },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.start);
        // The return value says whether the key was consumed. A rejected key must also leave the
        // parameter unchanged.
        EXPECT_EQ (c.s->keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.handled);
        EXPECT_NEAR (plain (c.id), c.expected, 1e-4f);
    }
}

TEST_F (KestraSliderTest, WheelStepsAndDuplicates)
{
    auto& s = makeLevelSlider();
    struct Case
    {
        float deltaY;
        juce::ModifierKeys mods;
        bool reversed;
        double expectedStep;
    };
    juce::int64 time = 5000;
    // One wheel unit is 0.15 of the range and Ctrl gives 1/20 of it (0.0075). Reversed wheels flip
    // the sign, and half a unit steps half as far (0.075).
    for (const auto& c : { Case { 1.0f, {}, false, 0.15 }, Case { -1.0f, {}, false, -0.15 }, Case { 1.0f, ctrl, false, 0.0075 }, Case { 1.0f, {}, true, -0.15 }, Case { 0.5f, {}, false, 0.075 } })
    {
        s.setValue (0.5, juce::dontSendNotification);
        // Each event gets a new timestamp because an event with the same time as the last one
        // counts once, as the duplicate check below shows.
        s.mouseWheelMove (mouseEvent (s, { 16, 16 }, c.mods, 1, ++time), makeWheel (c.deltaY, 0.0f, c.reversed));
        EXPECT_NEAR (s.getValue() - 0.5, c.expectedStep, 1e-9);
    }
    // The last case left the slider at 0.575, and the tree already holds that in decibels with no
    // message pump.
    EXPECT_NEAR (plain (ids::level_s), EditorRanges::levelRange.fromNormalised (0.575f), 1e-3f) << "wheel writes at once";

    // The same event twice counts once; a held button ignores the wheel.
    s.setValue (0.5, juce::dontSendNotification);
    s.mouseWheelMove (mouseEvent (s, { 16, 16 }, {}, 1, ++time), makeWheel (1.0f));
    // Same timestamp as the previous call: the slider counts it once, so 0.5 rises by one step to
    // 0.65.
    s.mouseWheelMove (mouseEvent (s, { 16, 16 }, {}, 1, time), makeWheel (1.0f));
    EXPECT_NEAR (s.getValue(), 0.65, 1e-9);
    // With the left button down the wheel changes nothing, so the value stays 0.65.
    s.mouseWheelMove (mouseEvent (s, { 16, 16 }, left, 1, ++time), makeWheel (1.0f));
    EXPECT_NEAR (s.getValue(), 0.65, 1e-9);

    // At the top the wheel stops.
    s.setValue (0.95, juce::dontSendNotification);
    // 0.95 + 0.15 would pass 1.0, so the step clamps at the top.
    s.mouseWheelMove (mouseEvent (s, { 16, 16 }, {}, 1, ++time), makeWheel (1.0f));
    EXPECT_DOUBLE_EQ (s.getValue(), 1.0);

    // A horizontal slider takes a sideways wheel, right lowering it.
    auto& h = makeMeterSlider (false, ids::pitch_threshold, EditorRanges::toneNoiseRange);
    h.setValue (0.5, juce::dontSendNotification);
    // A sideways delta of +1 on a horizontal slider lowers it by one 0.15 step, from 0.5 to 0.35.
    h.mouseWheelMove (mouseEvent (h, { 16, 10 }, {}, 1, ++time), makeWheel (0.0f, 1.0f));
    EXPECT_NEAR (h.getValue(), 0.35, 1e-9);
}

TEST_F (KestraSliderTest, ShiftWheelNotchesGoMarkByMark)
{
    auto& level = makeLevelSlider();
    auto& toneNoise = makeMeterSlider (false, ids::pitch_threshold, EditorRanges::toneNoiseRange);
    // 50/256 is used as one wheel notch. With Shift held, one notch moves to the next mark in the
    // wheel's direction, whatever the notch's size.
    constexpr float notch = 50.0f / 256.0f; // one notch of an X server's wheel
    struct Case
    {
        const char* what;
        bool horizontal;
        float from;
        juce::MouseWheelDetails wheel;
        float expected;
    };
    // Level marks -60, -24, -12, -9, -6, -4, -2, 0, 2, 4, 6, 9, 12 dB;
    // tone/noise marks every 10 from 0 to 100.
    const Case cases[] = {
        { "up from a mark", false, 0.0f, makeWheel (notch), 2.0f },
        { "down from a mark", false, 0.0f, makeWheel (-notch), -2.0f },
        { "up between marks", false, 1.0f, makeWheel (notch), 2.0f },
        { "down between marks", false, 1.0f, makeWheel (-notch), 0.0f },
        { "across the widest gap", false, -40.0f, makeWheel (notch), -24.0f },
        { "up at the top stays", false, 12.0f, makeWheel (notch), 12.0f },
        { "down at the bottom stays", false, -60.0f, makeWheel (-notch), -60.0f },
        { "a reversed wheel leaves the top", false, 12.0f, makeWheel (notch, 0.0f, true), 9.0f },
        { "horizontal: the wheel up", true, 45.0f, makeWheel (notch), 50.0f },
        { "horizontal: sideways right lowers", true, 45.0f, makeWheel (0.0f, notch), 40.0f },
        { "horizontal: sideways left raises", true, 45.0f, makeWheel (0.0f, -notch), 50.0f },
    };
    // The test holds Shift for the whole loop, as well as in each event's modifiers.
    const ScopedModifiers held ((juce::ModifierKeys (shift)));
    juce::int64 time = 7000;

    for (const auto& c : cases)
    {
        auto& s = c.horizontal ? toneNoise : level;
        const auto& id = c.horizontal ? ids::pitch_threshold : ids::level_s;
        // Written directly to the tree, so the slider starts each case from the case's plain
        // value.
        params().setProperty (id, c.from, nullptr);
        s.mouseWheelMove (mouseEvent (s, { 16, 10 }, shift, 1, ++time), c.wheel);
        // Between marks, the move goes to the nearest mark on the wheel's side: from 1 dB up to 2,
        // and down to 0. From −40 up, it jumps the −60…−24 gap to −24.
        EXPECT_NEAR (plain (id), c.expected, 1e-3f) << c.what;
    }
}

TEST_F (KestraSliderTest, MeterHoldsFallsAndEmpties)
{
    auto& s = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    const auto t0 = ScopedTestClock::now;
    // Sets the shared clock and runs one decay step at that time, in milliseconds as decayMeter
    // takes it.
    auto frame = [&] (double secondsAfter)
    {
        ScopedTestClock::now = t0 + secondsAfter;
        s.decayMeter (ScopedTestClock::now * 1000.0);
    };

    s.setMeterValue (80.0f);
    EXPECT_EQ (s.getMeterValue(), 80.0f);
    EXPECT_EQ (s.getPeakDisplay(), 80.0f);

    frame (0.19);
    EXPECT_EQ (s.getMeterValue(), 80.0f);
    // The bar empties once no new value has come for 0.2 s (0.19 s keeps it, 0.21 s clears it).
    frame (0.21);
    EXPECT_EQ (s.getMeterValue(), 0.0f) << "no value for 0.2 s empties the bar";

    frame (0.5);
    EXPECT_EQ (s.getPeakDisplay(), 80.0f) << "the peak holds 0.5 s";
    frame (0.75);
    // After the 0.5 s hold the peak falls 100 units per second: at 0.75 s it is 80 − 100 × 0.25 =
    // 55.
    EXPECT_NEAR (s.getPeakDisplay(), 55.0f, 1e-3f) << "then falls through the whole range in 1 s";
    frame (1.3);
    // At 1.3 s the fall would be 80 units, so the peak has reached the bottom at 0.
    EXPECT_EQ (s.getPeakDisplay(), 0.0f);

    // Values are clamped to the meter's scale; a new peak restarts the hold.
    s.setMeterValue (250.0f);
    // 250 clamps to the scale's top of 100, and the peak is raised with it.
    EXPECT_EQ (s.getMeterValue(), 100.0f);
    EXPECT_EQ (s.getPeakDisplay(), 100.0f);
    // A NaN clears the bar but leaves the held peak.
    s.setMeterValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (s.getMeterValue(), 0.0f);
    EXPECT_EQ (s.getPeakDisplay(), 100.0f);
}

TEST_F (KestraSliderTest, ValueBubbleFollowsAutomation)
{
    auto& s = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    s.setValueBubbleShown (false);
    ASSERT_FALSE (s.isValueBubbleShown());

    // Only a change from the tree, such as automation, shows the bubble here; nobody touches the
    // slider.
    setPlain (ids::brightness_threshold, 60.0f);
    EXPECT_TRUE (s.isValueBubbleShown());
    ScopedTestClock::now += 0.7;
    s.decayMeter (ScopedTestClock::now * 1000.0);
    EXPECT_TRUE (s.isValueBubbleShown());
    ScopedTestClock::now += 0.1;
    s.decayMeter (ScopedTestClock::now * 1000.0);
    // 0.8 s after the change is past the 750 ms timeout, while 0.7 s was not.
    EXPECT_FALSE (s.isValueBubbleShown()) << "750 ms after the change";

    // Horizontal sliders show none.
    auto& h = makeMeterSlider (false, ids::pitch_threshold, EditorRanges::toneNoiseRange);
    setPlain (ids::pitch_threshold, 60.0f);
    // A horizontal row's slider does not show the bubble, even after a change of value.
    EXPECT_FALSE (h.isValueBubbleShown());
}

TEST_F (KestraSliderTest, TypedValuesParseClampOrAreNoEdit)
{
    auto& s = makeLevelSlider();
    struct Case
    {
        const char* text;
        float expected;
    };
    const juce::String minusInfinity = juce::String::fromUTF8 ("-\xe2\x88\x9e");
    // A comma is read as a decimal point, a trailing unit is accepted, and out-of-range numbers
    // and infinities clamp to −60 or 12. Text that is empty, does not parse, is NaN or has a
    // doubled sign leaves the value at −3.
    for (const auto& c : { Case { "-12", -12.0f }, Case { "-3,5", -3.5f }, Case { "1000", 12.0f }, Case { "-200 dB", -60.0f }, Case { "abc", -3.0f }, Case { "", -3.0f }, Case { "inf", 12.0f }, Case { "nan", -3.0f }, Case { "1e999", 12.0f }, Case { "-1e999", -60.0f }, Case { "-", -3.0f }, Case { "--12", -3.0f } })
    {
        SCOPED_TRACE (c.text);
        setPlain (ids::level_s, -3.0f);
        // A synchronous notification applies the text before the checks read the tree.
        s.getValueLabel().setText (c.text, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plain (ids::level_s), c.expected);
        // Whether accepted, clamped or rejected, the field is rewritten to show the resulting
        // value in the range's own format.
        EXPECT_EQ (s.getValueLabel().getText(), EditorRanges::levelRange.valueToText (c.expected)) << "the field shows the value";
    }

    setPlain (ids::level_s, -3.0f);
    s.getValueLabel().setText (minusInfinity, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain (ids::level_s), -60.0f) << "the named minimum";
}

// Pictures: the background is the editor panel's grey, as in the product.
class KestraSliderPaintTest : public KestraSliderTest
{
protected:
    // Scales slider coordinates to the image's pixels, so the same point can be checked in 1× and
    // 2× renders.
    juce::Colour pixel (const juce::Image& image, float x, float y, float scale = 1.0f)
    {
        return image.getPixelAt (static_cast<int> (x * scale), static_cast<int> (y * scale));
    }

    // Counts bubble text pixels on each side of the handle.
    struct BubbleText
    {
        // The split is 12 px left of the handle centre, along x.
        int leftOfGap = 0, rightOfGap = 0; // text-coloured pixels beside the handle
    };

    /** Paints the slider and counts the pixels in the value bubble's colour
        level with the handle: left of the 12 px gap, and right of it. */
    BubbleText bubbleTextPixels (KestraSlider& s, const juce::String& pictureName)
    {
        // Each picture is painted over the panel colour, so anything the slider leaves transparent
        // shows that grey.
        const auto image = paintComponent (s, 1.0f, scheme ("background_panel"));
        writePicture (image, pictureName);
        const auto h = handleCentre (s);
        BubbleText text;
        // Scans the 17 rows centred on the handle and counts pixels within 60 of the label text
        // colour on each side of the gap.
        for (int y = static_cast<int> (h.y) - 8; y <= static_cast<int> (h.y) + 8; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (coloursClose (image.getPixelAt (x, y), scheme ("labeltext"), 60))
                    (x < h.x - 12.0f ? text.leftOfGap : text.rightOfGap) += 1;
        return text;
    }
};

TEST_F (KestraSliderPaintTest, LevelFaderShowsHandleBarAndTrack)
{
    auto& s = makeLevelSlider();
    setPlain (ids::level_s, 0.0f);
    const auto panel = scheme ("background_panel");
    const auto handle = handleCentre (s);

    // Both scales check the same points, which pixel() maps into the larger image.
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = paintComponent (s, scale, panel);
        writePicture (image, "slider-level-s-x" + juce::String (scale));
        // The round handle, beside the engraved letter; the value bar below it.
        EXPECT_COLOUR_NEAR (pixel (image, handle.x - 6.0f, handle.y, scale), scheme ("signal_s"), 2);
        // At 0.3 the point is below the 0.7 handle, on the value bar that rises from the origin.
        EXPECT_COLOUR_NEAR (pixel (image, handle.x, s.positionOf (0.3f), scale), scheme ("signal_s"), 2);
        // Above the handle only the recessed track: the panel darkened by the track's 10 % black.
        const auto track = pixel (image, handle.x, s.positionOf (0.9f), scale);
        // The track is darker than the panel, but by less than 0.25 brightness, so it shades the
        // panel rather than covering it.
        EXPECT_LT (track.getBrightness(), panel.getBrightness());
        EXPECT_GT (track.getBrightness(), panel.getBrightness() - 0.25f);
        // Away from the track the panel is untouched.
        EXPECT_COLOUR_NEAR (pixel (image, 2.0f, s.positionOf (0.9f), scale), panel, 0);
        // The letter is engraved: darker pixels inside the handle's centre.
        float darkest = 1.0f;
        // Searches the 9 × 9 pixels around the handle centre for the darkest one, which must fall
        // on the engraved letter.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                darkest = std::min (darkest, pixel (image, handle.x + dx, handle.y + dy, scale).getBrightness());
        EXPECT_LT (darkest, scheme ("signal_s").getBrightness() - 0.1f);
    }
}

TEST_F (KestraSliderPaintTest, MeterIsSplitAtTheHandle)
{
    auto& v = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    auto& h = makeMeterSlider (false, ids::pitch_threshold, EditorRanges::toneNoiseRange);
    // The threshold 35 puts the handle at 0.35 (vertical) and 45 at 0.45 (horizontal). Both meters
    // read 80, so each has stretches below the handle, between handle and meter, and above the
    // meter.
    setPlain (ids::brightness_threshold, 35.0f);
    setPlain (ids::pitch_threshold, 45.0f);
    v.setValueBubbleShown (false);
    for (auto* s : { &v, &h })
        s->setMeterValue (80.0f);

    const auto panel = scheme ("background_panel");
    const auto vi = paintComponent (v, 1.0f, panel);
    const auto hi = paintComponent (h, 1.0f, panel);
    writePicture (vi, "slider-meter-vertical");
    writePicture (hi, "slider-meter-horizontal");

    const auto cx = v.getWidth() / 2.0f, cy = h.getHeight() / 2.0f;
    EXPECT_COLOUR_NEAR (pixel (vi, cx, v.positionOf (0.2f)), scheme ("signal_nos"), 2) << "below the handle";
    EXPECT_COLOUR_NEAR (pixel (vi, cx, v.positionOf (0.6f)), scheme ("signal_s"), 2) << "between handle and meter";
    EXPECT_NE (pixel (vi, cx, v.positionOf (0.9f)), scheme ("signal_s")) << "above the meter: the track";
    // The bar handle is drawn at 0.35, over the meter.
    EXPECT_COLOUR_NEAR (pixel (vi, cx, v.positionOf (0.35f)), scheme ("slider_handle_brightness"), 2) << "the bar handle";

    // Horizontal meters split the same way: left of the handle takes the lower colour, right of it
    // the upper.
    EXPECT_COLOUR_NEAR (pixel (hi, h.positionOf (0.2f), cy), scheme ("signal_nos"), 2) << "left of the handle";
    EXPECT_COLOUR_NEAR (pixel (hi, h.positionOf (0.6f), cy), scheme ("signal_s"), 2) << "right of the handle";
    EXPECT_NE (pixel (hi, h.positionOf (0.9f), cy), scheme ("signal_s"));

    // A full meter still splits at the handle and ends rounded.
    v.setMeterValue (1000.0f);
    const auto full = paintComponent (v, 1.0f, panel);
    writePicture (full, "slider-meter-full");
    EXPECT_COLOUR_NEAR (pixel (full, cx, v.positionOf (0.98f)), scheme ("signal_s"), 2);
    // 3.5 px off centre and 3 px inside the top is still bar colour, while 4.5 px beyond the top
    // at the same x is panel. Together they show a rounded cap.
    EXPECT_COLOUR_NEAR (pixel (full, cx - 3.5f, v.positionOf (1.0f) + 3.0f), scheme ("signal_s"), 40);
    EXPECT_COLOUR_NEAR (pixel (full, cx - 3.5f, v.positionOf (1.0f) - 4.5f), panel, 30) << "outside the rounded end";
}

TEST_F (KestraSliderPaintTest, DisabledSliderDrawsGreyBarsAndNoHandle)
{
    auto& v = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    setPlain (ids::brightness_threshold, 35.0f);
    v.setValueBubbleShown (false);
    v.setMeterValue (80.0f);
    v.setEnabled (false);
    // The product's set-up leaves "selectiondisabled" to the scheme file.
    editor.colourScheme->setColour (juce::Identifier ("selectiondisabled"), juce::Colour (0xFF808080));

    const auto image = paintComponent (v, 1.0f, scheme ("background_panel"));
    writePicture (image, "slider-meter-disabled");
    const auto cx = v.getWidth() / 2.0f;
    // Disabled, both sides of the split use the disabled colour and the handle is gone.
    EXPECT_COLOUR_NEAR (pixel (image, cx, v.positionOf (0.2f)), scheme ("selectiondisabled"), 2);
    EXPECT_COLOUR_NEAR (pixel (image, cx, v.positionOf (0.6f)), scheme ("selectiondisabled"), 2);
    EXPECT_NE (pixel (image, cx, v.positionOf (0.35f)), scheme ("slider_handle_brightness")) << "no handle";
}

TEST_F (KestraSliderPaintTest, ValueBubbleLeftOfTheHandle)
{
    auto& v = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    // The wider bounds leave room left of the track for the bubble text.
    v.setBounds (0, 40, 80, 179); // room for the text left of the track
    setPlain (ids::brightness_threshold, 50.0f);
    ASSERT_TRUE (v.isValueBubbleShown());

    const auto text = bubbleTextPixels (v, "slider-value-bubble");
    // All text lies left of the gap; none is drawn right of it over the track or beside the
    // handle.
    EXPECT_GT (text.leftOfGap, 10);
    EXPECT_EQ (text.rightOfGap, 0);
}

TEST_F (KestraSliderPaintTest, HoveringTheHandleShowsTheValueBubble)
{
    auto& v = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    v.setBounds (0, 40, 80, 179);
    v.setValueBubbleShown (false);
    const auto h = handleCentre (v);

    // 20 px off centre is outside the ±8 px handle, so hovering there shows nothing.
    v.mouseMove (mouseEvent (v, h.translated (0, 20)));
    EXPECT_FALSE (v.isValueBubbleShown()) << "the mouse beside the handle";
    EXPECT_EQ (bubbleTextPixels (v, "slider-no-bubble").leftOfGap, 0);

    // 6 px is inside the handle's hit area.
    v.mouseMove (mouseEvent (v, h.translated (0, 6)));
    EXPECT_TRUE (v.isValueBubbleShown()) << "the mouse over the handle";
    EXPECT_GT (bubbleTextPixels (v, "slider-hover-bubble").leftOfGap, 10);

    // The mouse gone, the bubble stays 750 ms.
    ScopedTestClock::now += 0.7;
    v.decayMeter (ScopedTestClock::now * 1000.0);
    EXPECT_TRUE (v.isValueBubbleShown());
    ScopedTestClock::now += 0.1;
    v.decayMeter (ScopedTestClock::now * 1000.0);
    EXPECT_FALSE (v.isValueBubbleShown());

    // The level faders and the horizontal rows show none.
    auto& level = makeLevelSlider();
    // The level fader is built with its value label hidden, and it shows no bubble even over the
    // handle.
    level.mouseMove (mouseEvent (level, handleCentre (level)));
    EXPECT_FALSE (level.isValueBubbleShown());
    auto& row = makeMeterSlider (false, ids::pitch_threshold, EditorRanges::toneNoiseRange);
    row.mouseMove (mouseEvent (row, handleCentre (row)));
    EXPECT_FALSE (row.isValueBubbleShown());
}

TEST_F (KestraSliderPaintTest, ThePeakMarkerStaysWhereTheMeterPeakedAfterTheBarEmpties)
{
    auto& v = makeMeterSlider (true, ids::brightness_threshold, EditorRanges::brightDarkRange);
    setPlain (ids::brightness_threshold, 35.0f);
    v.setValueBubbleShown (false);
    const auto panel = scheme ("background_panel");
    const auto cx = v.getWidth() / 2.0f;

    // A peak above the threshold marks the S side, one below it the non-S side.
    struct Case
    {
        float peak;
        const char* colour;
    };
    // The threshold is 35, so a peak of 80 lies on the S side and one of 20 on the non-S side.
    for (const auto& c : { Case { 80.0f, "signal_s" }, Case { 20.0f, "signal_nos" } })
    {
        SCOPED_TRACE (c.peak);
        // Ten seconds is past both the bar timeout and the peak's fall, so the previous case's
        // peak is gone.
        ScopedTestClock::now += 10.0; // the last peak long gone
        v.decayMeter (ScopedTestClock::now * 1000.0);
        v.setMeterValue (c.peak);
        // At 0.3 s the bar has emptied (after 0.2 s) while the peak still holds (it holds 0.5 s).
        ScopedTestClock::now += 0.3; // the bar has emptied, the peak still holds
        v.decayMeter (ScopedTestClock::now * 1000.0);
        ASSERT_EQ (v.getMeterValue(), 0.0f);
        ASSERT_EQ (v.getPeakDisplay(), c.peak);

        const auto image = paintComponent (v, 1.0f, panel);
        writePicture (image, "slider-peak-marker-" + juce::String (c.peak));
        // The meter scale is 0 to 100, so dividing by 100 gives the marker's normalised position.
        const auto marker = v.positionOf (c.peak / 100.0f);
        // The marker is 1.6 px thick: the two rows it covers are mostly its colour.
        EXPECT_COLOUR_NEAR (pixel (image, cx, marker - 0.5f), scheme (c.colour), 60);
        EXPECT_COLOUR_NEAR (pixel (image, cx, marker + 0.5f), scheme (c.colour), 60);
        // Beyond it only the track: no bar.
        for (const auto away : { -4.0f, 4.0f })
            EXPECT_FALSE (coloursClose (pixel (image, cx, marker + away), scheme (c.colour), 60)) << away;
    }
}
} // namespace

namespace
{
using namespace zelk;
using namespace kestra_test;

TEST_F (KestraSliderTest, ChangesFromAnotherThreadArriveThroughThePostedCall)
{
    // Uses a second level parameter so the slider has an id of its own.
    auto& s = makeLevelSlider (ProductStateIds::level_nons);
    setPlain (ProductStateIds::level_nons, 0.0f);
    // The tree handle is copied into the thread, and the copy refers to the same state data.
    auto tree = params();
    // The lambda is mutable because setProperty is not const.
    std::thread writer ([tree]() mutable
        { tree.setProperty (ProductStateIds::level_nons, 12.0, nullptr); });
    writer.join();
    // The write from another thread leaves the slider at 0.7 until the message loop runs.
    EXPECT_NEAR (s.getValue(), 0.7, 1e-6) << "nothing touched the slider off the message thread";
    pumpMessages();
    EXPECT_NEAR (s.getValue(), 1.0, 1e-6) << "the posted call brought the value";
    // The posted call updates the text field as well as the value.
    EXPECT_EQ (s.getValueLabel().getText(), EditorRanges::levelRange.valueToText (12.0f));
}
} // namespace

namespace
{
using namespace zelk;
using namespace kestra_test;

TEST_F (KestraSliderTest, DragWritesThePlainValueWithUndo)
{
    auto& s = makeLevelSlider (ProductStateIds::level_nons);
    setPlain (ProductStateIds::level_nons, 0.0f);
    undo()->beginNewTransaction();
    const auto h = handleCentre (s);
    s.mouseDown (mouseEvent (s, h, juce::ModifierKeys::leftButtonModifier));
    // From 0 dB at y = 56.5, moving 46.5 px up reaches the track start at 10, which is the 12 dB
    // top.
    s.mouseDrag (mouseEvent (s, h.translated (0, -46.5f), juce::ModifierKeys::leftButtonModifier, 1, 1000, true));
    s.mouseUp (mouseEvent (s, h.translated (0, -46.5f), juce::ModifierKeys::leftButtonModifier));
    pumpMessages(); // the drag notifies asynchronously
    EXPECT_NEAR (plain (ProductStateIds::level_nons), 12.0f, 1e-3f) << "46.5 px up from 0 dB is the top";
    // The press, drag and release form one undo step, so a single undo restores 0 dB.
    undo()->undo();
    EXPECT_FLOAT_EQ (plain (ProductStateIds::level_nons), 0.0f);
    // Undo writes the tree, which moves the slider back to 0.7.
    EXPECT_NEAR (s.getValue(), 0.7, 1e-6) << "the undo moved the slider back";
}
} // namespace
