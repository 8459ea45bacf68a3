// Drag labels: the drag and wheel laws, snapping, hover, and the bound
// DragLabelVT writing its property with undo (drags, typed values, reset),
// following outside changes, and its popup editor.

#include "DrawingPictures.h"
#include "ValueWidgetFixture.h"

#include "framework/gui/DragLabelVT.h"
#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace value_widget_test;
using zelk::DragLabel;
using zelk::DragLabelVT;

namespace
{
// The one property identifier, used by the fixture, the tests and the listener in
// ReturnInThePopupWritesOnce.
const juce::Identifier level ("level");
// The U+2009 thin space that the value text puts between a number and its unit; expected strings
// are built with it.
const juce::String thinSpace = juce::String::charToString (static_cast<juce::juce_wchar> (0x2009));

// Drag modifiers include the left button flag, as the events of a real drag would carry it.
juce::ModifierKeys ctrl() { return juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier); }
juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

// A drag from (50, 10) by each step in turn.
void drag (juce::Slider& widget, std::initializer_list<juce::Point<int>> steps, juce::ModifierKeys mods = left())
{
    // Steps are relative: each one is added to a running position and sent as its own mouseDrag,
    // and mouseUp comes with no modifiers, as for released buttons.
    juce::Point<float> at (50.0f, 10.0f);
    widget.mouseDown (makeMouseEvent (widget, at, mods));

    for (const auto& step : steps)
    {
        at += step.toFloat();
        widget.mouseDrag (makeMouseEvent (widget, at, mods));
    }

    widget.mouseUp (makeMouseEvent (widget, at, {}));
}

void wheel (juce::Slider& widget, const juce::MouseWheelDetails& details, juce::ModifierKeys mods = {}, juce::int64 stampMs = 0)
{
    // Gives every call a fresh timestamp unless one is passed, because a repeated stamp counts as
    // the same event and only the first call with it has an effect.
    static juce::int64 nextStamp = 1000000;
    const juce::Time stamp (stampMs != 0 ? stampMs : ++nextStamp);
    widget.mouseWheelMove (makeMouseEvent (widget, { 50.0f, 10.0f }, mods, stamp), details);
}

TEST (DragLabelLaws, DragMovesByPixelsRightAndUp)
{
    struct Case
    {
        juce::Point<int> move;
        bool fine;
        double expected;
    };
    // A drag moves the 0..1 value by 0.004 per pixel, or by 0.0004 with Ctrl. Moving up counts
    // like moving right, so (30, -20) is 50 pixels and takes 0.5 to 0.7, and 300 pixels would
    // reach 1.7 but stops at 1.0.
    const Case cases[] = {
        { { 100, 0 }, false, 0.9 }, // 0.004 per pixel
        { { 0, -100 }, false, 0.9 }, // up counts like right
        { { 100, 0 }, true, 0.54 }, // Ctrl: 0.0004 per pixel
        { { -50, 0 }, false, 0.3 },
        { { 0, 25 }, false, 0.4 }, // down lowers
        { { 30, -20 }, false, 0.7 }, // both add up
        { { 20, 20 }, false, 0.5 }, // right and down cancel
        { { 300, 0 }, false, 1.0 }, // stops at the end
    };

    for (const auto& c : cases)
    {
        DragLabel label ("gain");
        label.setValue (0.5, juce::dontSendNotification);
        drag (label, { c.move }, c.fine ? ctrl() : left());
        EXPECT_NEAR (label.getValue(), c.expected, 1e-9) << "move " << c.move.toString() << (c.fine ? " with Ctrl" : "");
    }
}

TEST (DragLabelLaws, ARunningDragPastTheEndHasToComeBackAsFar)
{
    DragLabel label ("gain");
    label.setValue (0.9, juce::dontSendNotification);
    juce::Point<float> at (50.0f, 10.0f);
    label.mouseDown (makeMouseEvent (label, at, left()));

    std::vector<double> seen;
    // Starting from 0.9, +50 pixels puts the running value at 1.1 but shows 1.0. The next -25
    // pixels brings the running value to 1.0 and leaves the shown value unchanged, and only the
    // last -25 pixels shows 0.9.
    for (const auto dx : { 50, -25, -25 })
    {
        at.x += static_cast<float> (dx);
        label.mouseDrag (makeMouseEvent (label, at, left()));
        seen.push_back (label.getValue());
    }

    ASSERT_EQ (seen.size(), 3u);
    EXPECT_NEAR (seen[0], 1.0, 1e-9); // running value 1.1
    EXPECT_NEAR (seen[1], 1.0, 1e-9); // running value 1.0
    EXPECT_NEAR (seen[2], 0.9, 1e-9);
}

TEST (DragLabelLaws, WheelStepsAreAProportionOfTheLength)
{
    struct Case
    {
        double start;
        juce::MouseWheelDetails wheel;
        juce::ModifierKeys mods;
        double expected;
        const char* what;
    };
    // One wheel unit is 0.15 of the length, so deltaY 0.5 from 0.5 gives 0.575. Ctrl scales the
    // step by 0.05 (+0.00375), reversed or negative deltaY subtracts, and 0.95 clamps at 1.0. The
    // mostly horizontal case and the case with a button held both leave the value alone.
    const Case cases[] = {
        { 0.5, makeWheel (0.5f), {}, 0.575, "0.15 per unit" },
        { 0.5, makeWheel (0.5f), juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0.50375, "Ctrl x 0.05" },
        { 0.5, makeWheel (0.5f, 0.0f, true), {}, 0.425, "reversed wheel" },
        { 0.5, makeWheel (-0.5f), {}, 0.425, "downwards" },
        { 0.95, makeWheel (0.5f), {}, 1.0, "limited at the end" },
        { 0.5, makeWheel (0.1f, 0.8f), {}, 0.5, "mostly horizontal" },
        { 0.5, makeWheel (0.5f), left(), 0.5, "a mouse button held" },
    };

    for (const auto& c : cases)
    {
        DragLabel label ("gain");
        label.setValue (c.start, juce::dontSendNotification);
        wheel (label, c.wheel, c.mods);
        EXPECT_NEAR (label.getValue(), c.expected, 1e-9) << c.what;
    }
}

TEST (DragLabelLaws, TheSameWheelEventCountsOnce)
{
    DragLabel label ("gain");
    label.setValue (0.5, juce::dontSendNotification);
    // The second call repeats stamp 777 and adds nothing; stamp 778 is new and adds another 0.075,
    // giving 0.65.
    wheel (label, makeWheel (0.5f), {}, 777);
    wheel (label, makeWheel (0.5f), {}, 777); // the same event through a label
    EXPECT_NEAR (label.getValue(), 0.575, 1e-9);
    wheel (label, makeWheel (0.5f), {}, 778);
    EXPECT_NEAR (label.getValue(), 0.65, 1e-9);
}

TEST (DragLabelLaws, ShiftDragSnapsToTheNearestMark)
{
    DragLabel label ("gain");
    label.setValue (0.5, juce::dontSendNotification);
    // Shift is set in the global currentModifiers rather than in the event modifiers, and it is
    // cleared at the end of the test so it cannot leak into later tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // Without marks Shift changes nothing.
    drag (label, { { 25, 0 } });
    // 25 pixels add 0.1; with no marks there is nothing to snap to.
    EXPECT_NEAR (label.getValue(), 0.6, 1e-9);

    label.marks.setMarks (false, { 0.25f }, { 0.5f }, { 0.75f });
    label.setValue (0.5, juce::dontSendNotification);
    // 50 pixels take 0.5 to 0.7, and 0.75 is the nearest of the marks 0.25, 0.5 and 0.75.
    drag (label, { { 50, 0 } });
    EXPECT_NEAR (label.getValue(), 0.75, 1e-6); // 0.7 is nearest to 0.75

    juce::ModifierKeys::currentModifiers = {};
}

TEST (DragLabelLaws, ShiftWheelNotchesGoMarkByMark)
{
    expectShiftNotchesToGoMarkByMark<DragLabel>();
}

TEST (DragLabelLaws, ADisabledLabelIgnoresDragAndWheel)
{
    juce::Component parent;
    DragLabel label ("gain");
    parent.addAndMakeVisible (label);
    label.setValue (0.5, juce::dontSendNotification);
    // Only the parent is disabled, so the label must treat itself as disabled through its parent.
    parent.setEnabled (false);

    drag (label, { { 100, 0 } });
    wheel (label, makeWheel (0.5f));
    EXPECT_EQ (label.getValue(), 0.5);
}

TEST (DragLabelLaws, HoverMakesTheValueBold)
{
    DragLabel label ("gain");
    label.mouseEnter (makeMouseEvent (label, { 1.0f, 1.0f }));
    EXPECT_EQ (label.valueLabel.getFont().getTypefaceStyle(), "Bold");
    EXPECT_FALSE (label.valueLabel.getFont().isUnderlined());
    label.mouseExit (makeMouseEvent (label, { 1.0f, 1.0f }));
    EXPECT_EQ (label.valueLabel.getFont().getTypefaceStyle(), "Regular");
}

TEST (DragLabelLaws, LaysOutNameAndValue)
{
    DragLabel label ("gain");
    // nameWidth gives the name label's width, and the value label takes the rest: 40 of 100 leaves
    // 60 for the value.
    label.nameWidth = 40;
    label.setBounds (0, 0, 100, 18);
    EXPECT_EQ (label.nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 40, 18));
    EXPECT_EQ (label.valueLabel.getBounds(), juce::Rectangle<int> (40, 0, 60, 18));

    // A nameWidth wider than the widget is cut to the widget's width, which leaves the value label
    // a width of zero.
    label.nameWidth = 150; // wider than the widget
    label.resized();
    EXPECT_EQ (label.nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 100, 18));
    EXPECT_EQ (label.valueLabel.getBounds(), juce::Rectangle<int> (100, 0, 0, 18));
}

//==============================================================================
class DragLabelVTTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The range spans -60..12 dB, 72 dB in all, with a default of -6; the property starts at 0
        // dB, which is 60 / 72 of the length.
        range.defaultValue = -6.0f;
        range.setMarks (false, { -60.0f, 0.0f, 12.0f }, { -12.0f }, {});
        params.setProperty (level, 0.0, nullptr);

        widget = std::make_unique<DragLabelVT> ("level");
        widget->setBounds (100, 100, 120, 18);
        editor->addAndMakeVisible (*widget);
        widget->attachWithParamRange (params, level, &range, "level", &undo(), {});
        // Clearing the history after attaching means any undo step a test finds comes from the
        // test's own gestures.
        undo().clearUndoHistory();
    }

    void TearDown() override
    {
        widget.reset();
        EditorFixture::TearDown();
    }

    double property() const { return static_cast<double> (params[level]); }

    zelk::ParameterRange range { { -60.0f, 12.0f }, "dB" };
    std::unique_ptr<DragLabelVT> widget;
};

TEST_F (DragLabelVTTest, ShowsThePropertyWithAThinSpaceBeforeTheUnit)
{
    EXPECT_EQ (widget->valueLabel.getText(), "0" + thinSpace + "dB");
    EXPECT_EQ (widget->nameLabel.getText(), "level");
    EXPECT_NEAR (widget->getValue(), 60.0 / 72.0, 1e-6);
    EXPECT_TRUE (widget->hasDefault);
    EXPECT_EQ (widget->defaultValue, -6.0);
    ASSERT_EQ (widget->marks.size(), 4u);
    // marks[1] is the 0 dB mark (60 / 72), so the marks keep the order in which the range was
    // given them and are not sorted by value, which would put -12 dB second.
    EXPECT_NEAR (widget->marks[1].value, 60.0f / 72.0f, 1e-6f);

    // A change from outside (the host, an undo) is followed.
    params.setProperty (level, -12.0, nullptr);
    EXPECT_EQ (widget->valueLabel.getText(), "-12" + thinSpace + "dB");
    EXPECT_NEAR (widget->getValue(), 48.0 / 72.0, 1e-6);
}

TEST_F (DragLabelVTTest, AChangeWrittenOnAnotherThreadIsShownByTheMessageLoop)
{
    pumpMessages();

    // A host restoring its state on a thread of its own.
    std::thread host ([this] { params.setProperty (level, -12.0, nullptr); });
    host.join();
    // A write from another thread is not shown at once; the label and value change only once the
    // message loop runs.
    EXPECT_EQ (widget->valueLabel.getText(), "0" + thinSpace + "dB");
    EXPECT_NEAR (widget->getValue(), 60.0 / 72.0, 1e-6);

    pumpMessages();
    EXPECT_EQ (widget->valueLabel.getText(), "-12" + thinSpace + "dB");
    EXPECT_NEAR (widget->getValue(), 48.0 / 72.0, 1e-6);

    // The widget goes before the posted call runs: the call does nothing.
    std::thread late ([this] { params.setProperty (level, 6.0, nullptr); });
    late.join();
    // The widget is destroyed while the update is still queued, so the queued call must not touch
    // it, and the property keeps the host's 6 dB.
    widget.reset();
    pumpMessages();
    EXPECT_EQ (property(), 6.0);
}

TEST_F (DragLabelVTTest, AnInvalidTreeShowsADash)
{
    DragLabelVT unbound ("x");
    // An empty ValueTree gives a label that shows a dash.
    unbound.attachWithParamRange ({}, level, &range, "x", &undo(), {});
    EXPECT_EQ (unbound.valueLabel.getText(), " - ");
}

TEST_F (DragLabelVTTest, ADragWritesThePlainValueAsOneUndoStep)
{
    // 20 pixels at 0.004 of 72 dB each is 5.76 dB. The write may come through the message loop,
    // hence the wait, and both drag steps together make up the one undo step.
    drag (*widget, { { 10, 0 }, { 10, 0 } }); // 20 px: +0.08 of 72 dB
    ASSERT_TRUE (runMessagesUntil ([this]
        { return std::abs (property() - 5.76) < 1e-3; }))
        << property();
    EXPECT_EQ (widget->valueLabel.getText(), "5.76" + thinSpace + "dB");
    EXPECT_TRUE (undo().canUndo());

    undo().undo();
    EXPECT_EQ (property(), 0.0);
    EXPECT_EQ (widget->valueLabel.getText(), "0" + thinSpace + "dB");
}

TEST_F (DragLabelVTTest, AShiftWheelNotchWritesTheNextMarkAsOneUndoStep)
{
    struct Case
    {
        double from;
        float deltaY;
        double expected;
    };
    // Marks at -60, -12, 0 and 12 dB.
    const Case cases[] = { { 0.0, 0.2f, 12.0 }, { 0.0, -0.2f, -12.0 }, { -30.0, 0.2f, -12.0 }, { -30.0, -0.2f, -60.0 } };
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    juce::int64 stamp = 3000000;

    for (const auto& c : cases)
    {
        params.setProperty (level, c.from, nullptr);
        undo().clearUndoHistory();
        juce::ModifierKeys::currentModifiers = shift;
        // Each case gets a new stamp, so the wheel check for a repeated event does not swallow it.
        widget->mouseWheelMove (makeMouseEvent (*widget, { 5.0f, 5.0f }, shift, juce::Time (++stamp)), makeWheel (c.deltaY));
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_NEAR (property(), c.expected, 1e-4) << c.from << " by " << c.deltaY;
        ASSERT_TRUE (undo().undo());
        EXPECT_EQ (property(), c.from);
    }
}

TEST_F (DragLabelVTTest, TheResetGestureWritesTheDefaultAndStartsNoDrag)
{
    // Alt with the left button and Ctrl with the right button both write the default of -6 dB as
    // an undo step, and the 50 pixel motion that follows does not move it.
    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier),
             juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier) })
    {
        params.setProperty (level, 3.0, nullptr);
        undo().clearUndoHistory();
        drag (*widget, { { 50, 0 } }, mods);
        pumpMessages();
        EXPECT_EQ (property(), -6.0);
        EXPECT_TRUE (undo().canUndo());
    }

    // A default outside the range is limited to it.
    widget->defaultValue = 100.0;
    // A default of 100 is clamped to the 12 dB end, and the write is expected right after
    // mouseDown, with no message pumping.
    widget->mouseDown (makeMouseEvent (*widget, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    EXPECT_EQ (property(), 12.0);

    // Without a default the gesture is an ordinary drag.
    params.setProperty (level, 0.0, nullptr);
    widget->hasDefault = false;
    // With hasDefault off, Alt plus the left button drags as usual: 10 pixels * 0.004 * 72 = 2.88
    // dB from 0.
    drag (*widget, { { 10, 0 } }, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (runMessagesUntil ([this]
        { return property() != 0.0; }));
    EXPECT_NEAR (property(), 2.88, 1e-3);
}

TEST_F (DragLabelVTTest, TypedValuesClampInfinitiesAreTheEndsAndSlipsAreNoEdit)
{
    // 99 dB lies outside the range, so no accepted input can produce it, which makes it a safe
    // marker for no edit.
    constexpr double noEdit = 99.0; // the value stays and its text comes back
    struct Case
    {
        const char* typed;
        double expected;
    };
    const Case cases[] = {
        { "5,5", 5.5 }, // decimal comma
        { "-100", -60.0 }, // limited to the range
        { "1e30", 12.0 }, // absurd but finite: limited
        { "-3 dB", -3.0 }, // with the unit
        { "-inf", -60.0 }, // an infinity is the end it points to
        { "inf", 12.0 },
        { "-1e39", -60.0 }, // beyond float: the same
        { "nan", noEdit }, // no number: no edit
        { "abc", noEdit },
        { "--3", noEdit }, // a slip, not -3 nor 0
        { "3 ms", noEdit }, // another unit
    };

    for (const auto& c : cases)
    {
        params.setProperty (level, 1.0, nullptr);
        const auto before = widget->valueLabel.getText();
        // The synchronous notification runs the label's change handling before the checks below.
        widget->valueLabel.setText (c.typed, juce::sendNotificationSync);

        if (c.expected == noEdit)
        {
            EXPECT_EQ (property(), 1.0) << c.typed;
            EXPECT_EQ (widget->valueLabel.getText(), before) << c.typed;
        }
        else
        {
            EXPECT_EQ (property(), c.expected) << c.typed;
            // An accepted value is shown again through valueToText, so "5,5" comes back in the
            // widget's own format.
            EXPECT_EQ (widget->valueLabel.getText(), widget->valueToText (static_cast<float> (c.expected))) << c.typed;
        }
    }
}

TEST_F (DragLabelVTTest, OffHasNoUnit)
{
    // The formatter returns "off" at -60, and that text gets no unit, while numbers still get a
    // thin space and "dB".
    range.textFormatter = [] (float v)
    { return v <= -60.0f ? juce::String ("off") : juce::String (v); };
    EXPECT_EQ (widget->valueToText (-60.0f), "off");
    EXPECT_EQ (widget->valueToText (3.0f), "3" + thinSpace + "dB");
}

TEST_F (DragLabelVTTest, WithoutARangeNothingIsWrittenAndNoPopupOpens)
{
    // With no range, a drag, typed text, the reset gesture and a double click must write nothing,
    // leave no undo step and open no popup.
    widget->attachWithParamRange (params, level, nullptr, "level", &undo(), {});
    drag (*widget, { { 50, 0 } });
    widget->valueLabel.setText ("7", juce::sendNotificationSync);
    widget->mouseDown (makeMouseEvent (*widget, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    widget->mouseDoubleClick (makeMouseEvent (*widget, { 5.0f, 5.0f }));
    pumpMessages();

    EXPECT_EQ (property(), 0.0);
    EXPECT_FALSE (undo().canUndo());
    EXPECT_EQ (widget->getOpenPopup(), nullptr);
}

TEST_F (DragLabelVTTest, DoubleClickOpensThePopupWithTheEditText)
{
    // The named value -60 appears in the popup as its name rather than as a number.
    range.addNamedValue (-60.0f, "-inf");
    struct Case
    {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { -60.0, "-inf" }, // a named value
        { 5.5, "5.5" },
        { 2.456, "2.456" }, // "2.46" would not read back within 1e-5
    };

    for (const auto& c : cases)
    {
        params.setProperty (level, c.value, nullptr);
        widget->mouseDoubleClick (makeMouseEvent (*widget, { 5.0f, 5.0f }));
        auto* popup = widget->getOpenPopup();
        ASSERT_NE (popup, nullptr);
        EXPECT_EQ (popup->valueField.getText(), c.expected);
        EXPECT_EQ (popup->caption.getText(), "level dB");
        // Centred on the value label, in the editor's coordinates.
        EXPECT_EQ (popup->getParentComponent()->getBounds().getCentre().y, 109);
        popup->dismiss();
        // Dismissing closes the popup only through the message loop, so the test waits before the
        // next case.
        EXPECT_TRUE (runMessagesUntil ([this]
            { return widget->getOpenPopup() == nullptr; }));
    }
}

TEST_F (DragLabelVTTest, ReturnInThePopupWritesOnce)
{
    int writes = 0;
    // Counts the change callbacks for the level property only, to show that Return in the popup
    // writes once.
    struct Counter final : juce::ValueTree::Listener
    {
        explicit Counter (int& n)
            : count (n) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { count += p == level ? 1 : 0; }
        int& count;
    } counter (writes);
    params.addListener (&counter);

    widget->mouseDoubleClick (makeMouseEvent (*widget, { 5.0f, 5.0f }));
    juce::Component::SafePointer<zelk::PopupValueEditor> popup (widget->getOpenPopup());
    ASSERT_NE (popup.getComponent(), nullptr);
    // The Return key goes through the editor's peer, so the popup's text editor must hold the
    // keyboard focus before typing and pressing Return.
    ASSERT_TRUE (runMessagesUntil ([&]
        { return popup->valueField.getCurrentTextEditor() != nullptr && popup->valueField.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    popup->valueField.getCurrentTextEditor()->selectAll();
    popup->valueField.getCurrentTextEditor()->insertTextAtCaret ("-3");
    editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    ASSERT_TRUE (runMessagesUntil ([&]
        { return popup == nullptr; }));
    EXPECT_EQ (property(), -3.0);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (widget->valueLabel.getText(), "-3" + thinSpace + "dB");
    undo().undo();
    EXPECT_EQ (property(), 0.0);
    params.removeListener (&counter);
}

TEST_F (DragLabelVTTest, ThePopupGoesWithTheWidget)
{
    widget->mouseDoubleClick (makeMouseEvent (*widget, { 5.0f, 5.0f }));
    juce::Component::SafePointer<zelk::PopupValueEditor> popup (widget->getOpenPopup());
    ASSERT_NE (popup.getComponent(), nullptr);
    popup->valueField.getCurrentTextEditor()->insertTextAtCaret ("9");

    // Destroying the widget closes its popup without committing the typed "9", so the property
    // stays at 0.
    widget.reset();
    EXPECT_TRUE (runMessagesUntil ([&]
        { return popup == nullptr; }));
    EXPECT_EQ (property(), 0.0);
}

TEST_F (DragLabelVTTest, ClosingTheEditorWithThePopupOpenIsClean)
{
    widget->mouseDoubleClick (makeMouseEvent (*widget, { 5.0f, 5.0f }));
    juce::Component::SafePointer<zelk::PopupValueEditor> popup (widget->getOpenPopup());
    ASSERT_NE (popup.getComponent(), nullptr);
    popup->valueField.getCurrentTextEditor()->insertTextAtCaret ("9");

    // As the product editor goes: its widgets first, then the editor.
    widget.reset();
    editor.reset();
    EXPECT_TRUE (runMessagesUntil ([&]
        { return popup == nullptr; }));
    EXPECT_EQ (property(), 0.0);
}

TEST_F (DragLabelVTTest, APlainLabelsDoubleClickCutsOnlyAUnitThatIsThere)
{
    struct Case
    {
        const char* unit;
        juce::String shown;
        const char* expected;
    };
    const Case cases[] = {
        { "", "12.5", "12.5" }, // no unit: the last digit stays
        { "ms", "12.5" + thinSpace + "ms", "12.5" },
        { "ms", "off", "off" }, // "off" carries no unit
    };

    for (const auto& c : cases)
    {
        DragLabel plain ("window");
        plain.setBounds (10, 10, 80, 18);
        editor->addAndMakeVisible (plain);
        plain.unit = c.unit;
        plain.setValueText (c.shown);
        plain.mouseDoubleClick (makeMouseEvent (plain, { 5.0f, 5.0f }));
        ASSERT_NE (plain.getOpenPopup(), nullptr);
        EXPECT_EQ (plain.getOpenPopup()->valueField.getText(), c.expected) << c.shown;
    }

    // Runs the queued messages before TearDown, once the labels created in the loop have been
    // destroyed.
    pumpMessages();
}

TEST_F (DragLabelVTTest, OutsideAnEditorNoPopupOpens)
{
    DragLabel loose ("x");
    // A label with no parent editor opens no popup.
    loose.mouseDoubleClick (makeMouseEvent (loose, { 1.0f, 1.0f }));
    EXPECT_EQ (loose.getOpenPopup(), nullptr);

    // popupEditingDisabled blocks the popup even for a widget inside the editor.
    widget->popupEditingDisabled = true;
    widget->mouseDoubleClick (makeMouseEvent (*widget, { 1.0f, 1.0f }));
    EXPECT_EQ (widget->getOpenPopup(), nullptr);
}

TEST_F (DragLabelVTTest, PaintsNameAndValue)
{
    widget->nameWidth = 44;
    widget->setBounds (0, 0, 130, 18);
    widget->nameLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    widget->valueLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    params.setProperty (level, -12.5, nullptr);

    // Paints at three times scale into a 390 by 54 image; keepPicture stores it under the given
    // name.
    const auto image = kestra_test::paintPicture (130 * 3, 18 * 3, 3.0f, [this] (juce::Graphics& g)
        { widget->paintEntireComponent (g, false); });
    kestra_test::keepPicture (image, "draglabel");

    widget->mouseEnter (makeMouseEvent (*widget, { 1.0f, 1.0f }));
    const auto hovered = kestra_test::paintPicture (130 * 3, 18 * 3, 3.0f, [this] (juce::Graphics& g)
        { widget->paintEntireComponent (g, false); });
    kestra_test::keepPicture (hovered, "draglabel-hover");

    // Text on both sides of the name border, nothing drawn by the slider itself.
    auto darkPixels = [] (const juce::Image& picture, int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                n += picture.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
        return n;
    };
    EXPECT_GT (darkPixels (image, 0, 44 * 3), 20);
    EXPECT_GT (darkPixels (image, 44 * 3, 130 * 3), 20);
    // The bold hover font must darken more pixels in the value area than the regular one does.
    EXPECT_GT (darkPixels (hovered, 44 * 3, 130 * 3), darkPixels (image, 44 * 3, 130 * 3)); // bold is heavier
}
} // namespace
