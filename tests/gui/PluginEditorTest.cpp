/*
 * Exercises zelk::PluginEditor through TestEditor, a subclass that sets a 550 x 260 canvas, counts
 * timer ticks and global-setting changes, and can drive its timer by hand. The tests cover the
 * look-and-feel shared by every open editor and its user count, and the editorsopen count kept in
 * the processor's params. They also cover the GUI rate that sets both timers, the countdowns that
 * close undo transactions, the tooltip window, and settings written on other threads that reach
 * the editor through the message loop. The rest covers the host's parameter query through nested
 * controls and drag covers, colour lookup by child components, and the build info text. Each test
 * declares its EditorTestProcessor before any editor on it, so as locals unwind the editors go
 * first.
 */
#include "EditorBaseTestSupport.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/ColourScheme.h"
#include "framework/gui/DragDistributionContainer.h"
#include "framework/gui/LookNFeel.h"
#include "framework/gui/PluginEditor.h"
#include "framework/gui/PresetGUIManager.h"
#include "framework/state/EditorTiming.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using editorbasetest::PluginEditorTest;
using editorbasetest::EditorTestProcessor;
using zelk::StateIds::globalparams;

/** The product editor's place: the framework editor with the product's
    canvas size and the hooks the tests drive. */
class TestEditor : public zelk::PluginEditor
{
public:
    // Resizes after the PluginEditor constructor has run, so the tests see this canvas size.
    explicit TestEditor (EditorTestProcessor& p)
        : PluginEditor (p)
    {
        setSize (550, 260);
    }

    // Tests flip this to report a gesture in progress; while it is true the open undo transaction
    // is held open.
    bool isInteracting() override { return interacting; }
    // The base timer calls this hook on each tick; the count lets a test check that it runs once
    // per timerCallback.
    void onEditorTimer() override { ++editorTicks; }

    // The base handler runs first, so the editor's own reaction to the change still happens before
    // the count is taken.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        PluginEditor::valueTreePropertyChanged (tree, property);

        // Only changes on the editor's globalParams tree are counted; properties set on any other
        // tree are ignored.
        if (tree == globalParams)
            ++globalChanges[property.toString()];
    }

    /** Ticks by hand until the open transaction closes; the tick that closed
        it, or 0 when it was still open after `limit` ticks. */
    int ticksUntilClosed (EditorTestProcessor& p, int limit = 2000)
    {
        // Calls timerCallback directly instead of waiting on the real timer, so each loop pass is
        // exactly one tick and the counts do not depend on wall-clock time.
        for (int tick = 1; tick <= limit; ++tick)
        {
            timerCallback();

            // Checked after the tick, so a transaction that the very first tick closes gives 1,
            // not 0.
            if (p.openTransactionActions() == 0)
                return tick;
        }

        // 0 means the transaction was still open after `limit` ticks, which tests use to show that
        // something holds it open.
        return 0;
    }

    using PluginEditor::applyColourScheme;

    // Read by isInteracting on every tick.
    bool interacting = false;
    int editorTicks = 0;
    // Keyed by property name; std::map inserts 0 on lookup, so a setting that never changed reads
    // as 0.
    std::map<juce::String, int> globalChanges;
};

//==============================================================================
TEST_F (PluginEditorTest, EditorsOfTwoProcessorsShareOneLookAndFeelThatGoesWithTheLast)
{
    // Two processors let two separate editors be open at once, while the look-and-feel is shared
    // statically across both.
    EditorTestProcessor first, second;
    const auto editorsOpen = [] (EditorTestProcessor& p) { return static_cast<int> (p.params[zelk::StateIds::editorsopen]); };

    // Precondition: no editor left over from an earlier test still holds the shared look-and-feel.
    ASSERT_EQ (zelk::PluginEditor::getSharedLookNFeel(), nullptr);

    auto editor1 = std::make_unique<TestEditor> (first);
    auto* shared = zelk::PluginEditor::getSharedLookNFeel();
    ASSERT_NE (shared, nullptr);
    // The first editor installs the shared look-and-feel as the desktop default and sets the
    // double-click timeout to 300 ms.
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), shared);
    EXPECT_EQ (juce::MouseEvent::getDoubleClickTimeout(), 300);
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeelUsers(), 1);
    EXPECT_EQ (editorsOpen (first), 1);

    auto editor2 = std::make_unique<TestEditor> (second);
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeel(), shared) << "the second editor makes no look-and-feel of its own";
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeelUsers(), 2);
    EXPECT_EQ (editorsOpen (second), 1);
    EXPECT_TRUE (first.isEditorOpen() && second.isEditorOpen());

    // Closing one of two editors leaves one user, so the look-and-feel and the desktop default
    // both stay.
    editor1.reset();
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeel(), shared);
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeelUsers(), 1);
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), shared);
    EXPECT_EQ (editorsOpen (first), 0);
    EXPECT_FALSE (first.isEditorOpen());

    // With tooltips on, the last editor's tooltip window draws through the
    // shared look-and-feel up to the end: JUCE asserts (a test failure here)
    // if the look-and-feel goes while anything still refers to it.
    ASSERT_NE (editor2->tooltipWindow, nullptr);
    // Closing the last user deletes the shared look-and-feel, and the desktop default is no longer
    // a LookNFeel.
    editor2.reset();
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeel(), nullptr);
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeelUsers(), 0);
    EXPECT_EQ (dynamic_cast<zelk::LookNFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ (editorsOpen (second), 0);

    // A later editor brings a fresh one.
    {
        // The block's end destroys this editor, which brings the user count back to zero.
        TestEditor again (first);
        EXPECT_NE (zelk::PluginEditor::getSharedLookNFeel(), nullptr);
    }
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeel(), nullptr);
}

TEST_F (PluginEditorTest, EditorsOpenCountsTheEditorsOfOneProcessorAndNeverGoesNegative)
{
    EditorTestProcessor processor;
    const auto editorsOpen = [&processor] { return static_cast<int> (processor.params[zelk::StateIds::editorsopen]); };

    std::vector<int> counts;
    // a and b are destroyed in the order they were made, not in reverse, so the count reads 1, 2,
    // 1, 0.
    auto a = std::make_unique<TestEditor> (processor);
    counts.push_back (editorsOpen());
    auto b = std::make_unique<TestEditor> (processor);
    counts.push_back (editorsOpen());
    a.reset();
    counts.push_back (editorsOpen());
    b.reset();
    counts.push_back (editorsOpen());
    EXPECT_EQ (counts, (std::vector<int> { 1, 2, 1, 0 }));

    // A count already at 0 (or gone) when an editor closes is written as 0.
    for (const auto& stored : { juce::var (0), juce::var() })
    {
        auto editor = std::make_unique<TestEditor> (processor);
        // The count is overwritten under a live editor, first with 0 and then with a void var, so
        // when the editor closes there is nothing to subtract from.
        processor.params.setProperty (zelk::StateIds::editorsopen, stored, nullptr);
        editor.reset();
        // In both cases the closing editor writes 0, never -1 and never a void value.
        EXPECT_EQ (processor.params[zelk::StateIds::editorsopen], juce::var (0));
    }

    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), 0) << "the count is written without undo";
}

//==============================================================================
TEST_F (PluginEditorTest, TimerIntervalFollowsGuiRate)
{
    struct Case
    {
        juce::var guiRate;
        int intervalMs;
    };

    // The interval is 1000 divided by the rate and rounded down: 30 Hz gives 33, 60 gives 16 and
    // 250 gives 4. Rates above 250 clamp to 4 ms. A rate that is not a positive number (zero,
    // negative, NaN, non-numeric text or void) falls back to 1000 ms, the 1 Hz interval.
    const Case cases[] = {
        { 30.0, 33 },
        { "30", 33 }, // as the settings file gives it
        { 250.0, 4 },
        { 1000.0, 4 }, // clamped to 250 Hz
        { 60.0, 16 },
        { 1.0, 1000 },
        { 0.0, 1000 },
        { -5.0, 1000 },
        { "fast", 1000 },
        { std::numeric_limits<double>::quiet_NaN(), 1000 },
        { juce::var(), 1000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zelk::EditorTiming::timerIntervalFromGuiRate (c.guiRate), c.intervalMs) << c.guiRate.toString();

    // The editor's timer and the processor's restart with every change.
    EditorTestProcessor processor;
    TestEditor editor (processor);
    // A fresh processor's guirate gives 33 ms, the interval for 30 Hz.
    EXPECT_EQ (editor.getTimerInterval(), 33);

    for (const auto& c : cases)
    {
        // Each setting is checked on the very next line, so both the editor's timer and the
        // processor's timer must restart synchronously when the property changes.
        processor.globalParams.setProperty (zelk::StateIds::guirate, c.guiRate, nullptr);
        EXPECT_EQ (editor.getTimerInterval(), c.intervalMs) << c.guiRate.toString();
        EXPECT_EQ (processor.getTimerInterval(), c.intervalMs) << c.guiRate.toString();
    }
}

//==============================================================================
TEST_F (PluginEditorTest, UndoTransactionsCloseOnceTheMouseAndWheelHaveRested)
{
    // One processor serves all four blocks, and each block opens and closes its own editor. The
    // 250 Hz block sets guirate back to 30 before it ends, so the blocks after it tick at 33 ms.
    EditorTestProcessor processor;

    // At the default 33 ms tick the 500 ms countdown runs out on the 16th tick.
    {
        TestEditor editor (processor);
        processor.edit (-3.0);
        processor.edit (-4.0);
        ASSERT_GT (processor.openTransactionActions(), 0);
        // 15 ticks of 33 ms spend 495 ms and leave 5 ms; the 16th tick takes the countdown past
        // zero and closes the transaction.
        EXPECT_EQ (editor.ticksUntilClosed (processor), 16);
        EXPECT_EQ (editor.editorTicks, 16);

        // Both edits are one undo step.
        processor.undoManager.undo();
        // A single undo reverts both the -3 and the -4 edit and restores level's starting 0.
        EXPECT_EQ (processor.params[editorbasetest::level], juce::var (0.0));
    }

    // A held button keeps the transaction open for as long as it is held; the
    // first tick after the release closes it.
    {
        TestEditor editor (processor);
        processor.edit (-5.0);
        // Marks the left button as held through JUCE's static modifier state, which the editor
        // reads on every tick.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

        // 300 ticks of 33 ms is about ten seconds, far past the 500 ms countdown, with a new edit
        // on every tick.
        for (int tick = 0; tick < 300; ++tick) // ten seconds of dragging
        {
            editor.timerCallback();
            processor.edit (-5.0 - tick * 0.1);
        }

        EXPECT_GT (processor.openTransactionActions(), 0);
        juce::ModifierKeys::currentModifiers = {};
        // The countdown ran out during the hold, so the first tick with no button held closes the
        // transaction at once.
        EXPECT_EQ (editor.ticksUntilClosed (processor), 1);
    }

    // At 250 Hz (4 ms ticks) the countdown runs out on tick 126.
    {
        // Set before the editor is made, so the editor starts with a 4 ms timer.
        processor.globalParams.setProperty (zelk::StateIds::guirate, 250.0, nullptr);
        TestEditor editor (processor);
        processor.edit (-6.0);
        // 125 ticks of 4 ms leave exactly 0 ms and the transaction is still open. Together with
        // the 33 ms case, where tick 16 leaves -28 ms, this shows the countdown must go below zero
        // before the transaction closes.
        EXPECT_EQ (editor.ticksUntilClosed (processor), 126);
        processor.globalParams.setProperty (zelk::StateIds::guirate, 30.0, nullptr);
    }

    // While the editor reports an interaction the countdown stays run out;
    // the first tick after it ends closes the transaction.
    {
        TestEditor editor (processor);
        editor.interacting = true;
        processor.edit (-7.0);
        // With a limit of 100, the helper returns 0: the transaction stays open for all 100 ticks.
        EXPECT_EQ (editor.ticksUntilClosed (processor, 100), 0);
        editor.interacting = false;
        EXPECT_EQ (editor.ticksUntilClosed (processor), 1);
    }
}

TEST_F (PluginEditorTest, WheelGesturesOverAnyChildHoldTheTransactionOpenFor250Ms)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // A knob inside a panel: the editor hears the wheel of nested children.
    juce::Component panel, knob;
    // The knob is a grandchild of the editor, so the editor has to hear wheel events from nested
    // components and not only from its direct children.
    editor.addAndMakeVisible (panel);
    panel.setBounds (100, 50, 200, 100);
    panel.addAndMakeVisible (knob);
    knob.setBounds (20, 20, 40, 40);

    editor.setVisible (true);
    // On the desktop the editor gets a peer; handleMouseWheel on that peer routes the event the
    // way a real wheel would.
    editor.addToDesktop (0);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto wheelOverKnob = [&]
    {
        // The knob's centre in editor coordinates is (100 + 20 + 20, 50 + 20 + 20) = (140, 90),
        // which is the peer's frame for a top-level editor.
        const auto position = editor.getLocalPoint (&knob, knob.getLocalBounds().getCentre()).toFloat();
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.25f;
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, juce::Time::currentTimeMillis(), wheel);
    };

    processor.edit (-6.0);

    // Ten ticks spend 330 ms of the 500 ms countdown.
    for (int tick = 1; tick <= 10; ++tick)
        editor.timerCallback();

    wheelOverKnob();
    // Reaching the wheel countdown of 250 ms shows that the event over the grandchild got through
    // to the editor.
    EXPECT_EQ (editor.wheelCountdown.msLeft, 250.0);
    // 250 ms of rest is 8 ticks of 33 ms: tick 18, where 16 would close without the wheel.
    EXPECT_EQ (editor.ticksUntilClosed (processor), 8);

    // Each wheel event starts the rest again.
    processor.edit (-7.0);

    // Each wheel event on ticks 5, 10 and 15 resets the 250 ms, so after tick 15 the full 8 ticks
    // (264 ms > 250) are needed again.
    for (int tick = 1; tick <= 15; ++tick)
    {
        editor.timerCallback();

        if (tick % 5 == 0)
            wheelOverKnob(); // ticks 5, 10, 15
    }

    EXPECT_GT (processor.openTransactionActions(), 0);
    EXPECT_EQ (editor.ticksUntilClosed (processor), 8);

    // Takes the editor off the desktop before the locals unwind and destroy it.
    editor.removeFromDesktop();
}
} // namespace

namespace
{
//==============================================================================
TEST_F (PluginEditorTest, TooltipWindowFollowsTheTooltipsSetting)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // On by default: a see-through tooltip window inside the editor.
    ASSERT_NE (editor.tooltipWindow, nullptr);
    EXPECT_EQ (editor.tooltipWindow->getParentComponent(), &editor);
    // The tooltip window is a child of the editor and is not opaque, so the editor shows through
    // it.
    EXPECT_FALSE (editor.tooltipWindow->isOpaque());

    auto* window = editor.tooltipWindow.get();
    // The string "1" still counts as on; setting an equal meaning keeps the same window instead of
    // making a new one.
    processor.globalParams.setProperty (zelk::StateIds::tooltips, "1", nullptr); // still on, as text
    EXPECT_EQ (editor.tooltipWindow.get(), window);

    // Two rounds show that the window can be removed and made again more than once.
    for (int round = 0; round < 2; ++round)
    {
        processor.globalParams.setProperty (zelk::StateIds::tooltips, false, nullptr);
        EXPECT_EQ (editor.tooltipWindow, nullptr);
        // With tooltips off the editor has no children at all, so the tooltip window was its only
        // child.
        EXPECT_EQ (editor.getNumChildComponents(), 0);

        processor.globalParams.setProperty (zelk::StateIds::tooltips, true, nullptr);
        ASSERT_NE (editor.tooltipWindow, nullptr);
        EXPECT_EQ (editor.tooltipWindow->getParentComponent(), &editor);
    }
}

TEST_F (PluginEditorTest, EachGlobalSettingChangeArrivesOnce)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // Three different settings, each changed once; a count of 2 for any of them would show a
    // change delivered twice.
    processor.globalParams.setProperty (zelk::StateIds::tuning, 442.0, nullptr);
    processor.globalParams.setProperty (zelk::StateIds::guirate, 60.0, nullptr);
    processor.globalParams.setProperty (zelk::StateIds::tooltips, false, nullptr);

    EXPECT_EQ (editor.globalChanges["tuning"], 1);
    EXPECT_EQ (editor.globalChanges["guirate"], 1);
    EXPECT_EQ (editor.globalChanges["tooltips"], 1);
    // 60 Hz gives 1000 / 60 rounded down, which is 16 ms.
    EXPECT_EQ (editor.getTimerInterval(), 16);
}

TEST_F (PluginEditorTest, SettingsWrittenOnAHostThreadReachTheEditorOnTheMessageThread)
{
    EditorTestProcessor processor;
    auto editor = std::make_unique<TestEditor> (processor);
    ASSERT_NE (editor->tooltipWindow, nullptr);

    // Both writes run off the message thread and have returned before the checks below.
    writeOnAnotherThread ([&processor]
        {
            processor.globalParams.setProperty (zelk::StateIds::tooltips, false, nullptr);
            processor.globalParams.setProperty (zelk::StateIds::guirate, 250.0, nullptr);
        });

    // Nothing touched the editor on the other thread.
    EXPECT_NE (editor->tooltipWindow, nullptr);
    EXPECT_EQ (editor->getTimerInterval(), 33);

    // Running the loop delivers the queued changes: the tooltips go off and the interval becomes 4
    // ms, the one for 250 Hz.
    runMessageLoop();
    EXPECT_EQ (editor->tooltipWindow, nullptr);
    EXPECT_EQ (editor->getTimerInterval(), 4);

    // A change posted for an editor that closes before it arrives is dropped.
    writeOnAnotherThread ([&processor] { processor.globalParams.setProperty (zelk::StateIds::tooltips, true, nullptr); });
    // The editor is destroyed while a change is still queued. Running the loop afterwards must not
    // reach it, and no look-and-feel user remains.
    editor.reset();
    runMessageLoop();
    EXPECT_EQ (zelk::PluginEditor::getSharedLookNFeelUsers(), 0);
}

TEST_F (PluginEditorTest, PresetNameReachesThePresetManagerOnTheMessageThread)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // Without a preset manager the name change and the menu do nothing.
    processor.params.setProperty (zelk::StateIds::progname, "Bass", nullptr);
    // presetGUIManager is still null here, so the menu call must return without effect.
    editor.showPresetMenu (&editor);

    // The manager is assigned to the editor's member after construction, so progname changes go to
    // whatever manager the editor holds at that moment.
    editor.presetGUIManager = std::make_unique<zelk::PresetGUIManager> (processor.state, juce::String(), "ksrapreset",
        juce::File(), zelk::StateIds::loadprogram, zelk::StateIds::exportprogram);
    auto& manager = *editor.presetGUIManager;

    processor.params.setProperty (zelk::StateIds::progname, "Vocals\\Soft", nullptr);
    // The backslash in the name is passed through unchanged.
    EXPECT_EQ (manager.currentName, "Vocals\\Soft");

    // "progname" in a tree that is not this state's "params" is someone else's.
    auto copy = processor.params.createCopy();
    // createCopy gives a separate tree with the same content, so the editor must match the exact
    // tree before it forwards the name.
    copy.setProperty (zelk::StateIds::progname, "Elsewhere", nullptr);
    EXPECT_EQ (manager.currentName, "Vocals\\Soft");

    // A host restoring its state on its own thread: the name arrives through the message loop.
    writeOnAnotherThread ([&processor] { processor.params.setProperty (zelk::StateIds::progname, "Restored", nullptr); });
    // The name is still unchanged here, because the change from the other thread waits in the
    // message queue until the loop runs.
    EXPECT_EQ (manager.currentName, "Vocals\\Soft");
    runMessageLoop();
    EXPECT_EQ (manager.currentName, "Restored");
}

//==============================================================================
TEST_F (PluginEditorTest, HostParameterQueryFindsTheNearestVisibleControl)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // A panel for parameter 3 holds a knob for parameter 7 with a label on it.
    juce::Component panel, knob, label, unbound;
    editor.addAndMakeVisible (panel);
    panel.addAndMakeVisible (knob);
    knob.addAndMakeVisible (label);
    editor.addAndMakeVisible (unbound);
    zelk::setParameterIdProperty (panel, 3);
    zelk::setParameterIdProperty (knob, 9);
    zelk::setParameterIdProperty (knob, 7); // replaces the earlier index

    using Mods = juce::ModifierKeys;

    struct Case
    {
        const char* what;
        juce::Component* component;
        bool knobVisible;
        int modifiers;
        int expected;
    };

    // The query walks up from the component to the first visible one that has an index. So a
    // hidden knob and the label inside it both give the panel's 3, while the editor itself and the
    // unbound child give -1. Alt without Shift turns the query off (-1), even with a button down;
    // Alt+Shift, Ctrl or a button alone do not.
    const Case cases[] = {
        { "the knob", &knob, true, 0, 7 },
        { "a label on the knob", &label, true, 0, 7 },
        { "the panel", &panel, true, 0, 3 },
        { "a hidden knob gives its panel's index", &knob, false, 0, 3 },
        { "inside a hidden knob", &label, false, 0, 3 },
        { "no index anywhere", &unbound, true, 0, -1 },
        { "the editor itself", &editor, true, 0, -1 },
        { "Alt alone", &knob, true, Mods::altModifier, -1 },
        { "Alt with the button down", &knob, true, Mods::altModifier | Mods::leftButtonModifier, -1 },
        { "Alt+Shift", &knob, true, Mods::altModifier | Mods::shiftModifier, 7 },
        { "Ctrl", &knob, true, Mods::ctrlModifier, 7 },
        { "a button down", &knob, true, Mods::leftButtonModifier, 7 },
    };

    for (const auto& c : cases)
    {
        // Visibility and modifiers are set again for every case, because currentModifiers is
        // static and carries over from one case to the next.
        knob.setVisible (c.knobVisible);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (c.modifiers);
        EXPECT_EQ (editor.getControlParameterIndex (*c.component), c.expected) << c.what;
    }
}

TEST_F (PluginEditorTest, HostParameterQueryOverADragCoverAsksTheControlBelowTheMouse)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);

    // Two faders side by side under a cover whose target is the whole strip.
    zelk::DragDistributionContainer container;
    juce::Component left, right, strip;
    zelk::DragDistributionContainer::Cover cover (&strip);
    editor.addAndMakeVisible (strip);
    editor.addAndMakeVisible (container);
    container.setBounds (0, 0, 200, 100);
    container.addAndMakeVisible (left);
    container.addAndMakeVisible (right);
    // The cover is added after both faders, so it is the last child and sits in front of them.
    container.addAndMakeVisible (cover);
    left.setBounds (0, 0, 100, 100);
    right.setBounds (100, 0, 50, 100);
    zelk::setParameterIdProperty (left, 1);
    zelk::setParameterIdProperty (right, 2);
    zelk::setParameterIdProperty (strip, 9);

    // The cover fills the whole 200 x 100 container.
    EXPECT_EQ (cover.getBounds(), container.getLocalBounds());
    EXPECT_EQ (container.getIndexOfChildComponent (&cover), container.getNumChildComponents() - 1);

    struct Case
    {
        juce::Point<int> position;
        juce::Component* control;
    };

    // Bounds include the left edge and exclude the right: the right fader spans x 100 to 149, so x
    // 150 lies past it and the strip target is returned.
    const Case cases[] = {
        { { 0, 0 }, &left },
        { { 99, 99 }, &left },
        { { 100, 0 }, &right }, // left edges belong to the control
        { { 149, 50 }, &right },
        { { 150, 50 }, &strip }, // right edges do not: no control, the target
        { { 199, 99 }, &strip },
    };

    for (const auto& c : cases)
        EXPECT_EQ (cover.findControlAt (c.position), c.control) << c.position.toString();

    // The host's query follows the mouse.
    juce::Desktop::setMousePosition (cover.localPointToGlobal (juce::Point<int> (120, 40)));

    // Some displays cannot move the mouse, so the query checks run only when the pointer really
    // landed at (120, 40); otherwise the test fails with a message.
    if (cover.getMouseXYRelative() == juce::Point<int> (120, 40))
    {
        // (120, 40) lies inside the right fader, so the query gives its index 2.
        EXPECT_EQ (editor.getControlParameterIndex (cover), 2);
        right.setVisible (false); // hidden, but still the control under the mouse: its parents hold no index
        EXPECT_EQ (editor.getControlParameterIndex (cover), -1);
        right.setVisible (true);
    }
    else
    {
        ADD_FAILURE() << "the display does not move the mouse";
    }

    // The target held weakly: once it is gone, nothing.
    strip.setBounds (0, 0, 1, 1);
    {
        juce::Component shortLived;
        // setTarget replaces the target; (180, 10) is over no fader, so the lookup returns
        // shortLived until the block's end destroys it.
        cover.setTarget (&shortLived);
        EXPECT_EQ (cover.findControlAt ({ 180, 10 }), &shortLived);
    }
    EXPECT_EQ (cover.findControlAt ({ 180, 10 }), nullptr);

    // Outside a container the cover always names its target.
    zelk::DragDistributionContainer::Cover loose (&strip);
    editor.addAndMakeVisible (loose);
    loose.setBounds (0, 0, 200, 100);
    EXPECT_EQ (loose.findControlAt ({ 10, 10 }), &strip);
}

TEST_F (PluginEditorTest, DragCoverHandsEachGestureToTheControlItBeganOn)
{
    struct Recorder : juce::Component
    {
        void mouseDown (const juce::MouseEvent& e) override { events.add ("down " + e.getPosition().toString()); }
        void mouseDrag (const juce::MouseEvent& e) override { events.add ("drag " + e.getPosition().toString()); }
        void mouseUp (const juce::MouseEvent& e) override { events.add ("up " + e.getPosition().toString()); }
        juce::StringArray events;
    };

    zelk::DragDistributionContainer container;
    Recorder left, right, target;
    zelk::DragDistributionContainer::Cover cover (&target);
    container.addAndMakeVisible (cover); // added first: the container puts it in front
    container.addAndMakeVisible (left);
    container.addAndMakeVisible (right);
    container.setBounds (0, 0, 200, 100);
    left.setBounds (0, 0, 100, 100);
    right.setBounds (100, 0, 100, 100);
    // Index 2 shows that the container moved the first-added cover to the front.
    ASSERT_EQ (container.getIndexOfChildComponent (&cover), 2);

    // A drag that begins on the left control stays with it across the right one.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (juce::Point<float> position)
    {
        // A left-button event with the cover as both its component and its originator, so every
        // position is given in the cover's coordinates.
        return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            &cover, &cover, juce::Time(), { 50.0f, 50.0f }, juce::Time(), 1, false);
    };

    cover.mouseDown (event ({ 50.0f, 50.0f }));
    cover.mouseDrag (event ({ 150.0f, 50.0f }));
    cover.mouseUp (event ({ 150.0f, 50.0f }));
    // The whole gesture, drag and release included, goes to the left control, even though it ended
    // over the right one.
    EXPECT_EQ (left.events.joinIntoString (", "), "down 50, 50, drag 150, 50, up 150, 50");
    EXPECT_TRUE (right.events.isEmpty());

    cover.mouseDown (event ({ 120.0f, 10.0f }));
    cover.mouseUp (event ({ 120.0f, 10.0f }));
    // The right control sits at x = 100, so the cover's (120, 10) arrives there as (20, 10):
    // events are converted into the control's own coordinates.
    EXPECT_EQ (right.events.joinIntoString (", "), "down 20, 10, up 20, 10");
    // A gesture that begins on a control never reaches the target.
    EXPECT_TRUE (target.events.isEmpty());
}

//==============================================================================
TEST_F (PluginEditorTest, ComponentsInsideTheEditorGetItsStateColoursAndUndoManager)
{
    // A component with zelk::PluginComponent mixed in, so it can ask its enclosing editor for
    // state, colours and the undo manager.
    struct Panel : juce::Component, zelk::PluginComponent
    {
        using PluginComponent::PluginComponent;
    };

    EditorTestProcessor processor;
    TestEditor editor (processor);

    // The framework's default scheme (no scheme file in the data folder).
    const auto textMain = juce::Colour (0xff141414);
    EXPECT_EQ (editor.getColour (zelk::ColourIds::textmain), textMain);
    // widgetrail has no default colour, and with no fallback id given the result is an empty
    // Colour.
    EXPECT_EQ (editor.getColour (zelk::ColourIds::widgetrail), juce::Colour()) << "no default, no fallback";
    // The second id is used when the first has no colour: widgetrail falls back to textmain.
    EXPECT_EQ (editor.getColour (zelk::ColourIds::widgetrail, zelk::ColourIds::textmain), textMain);
    EXPECT_EQ (editor.getStateChild (zelk::StateIds::params), processor.params);

    Panel outer, inner;
    juce::Component plain;
    editor.addAndMakeVisible (outer);
    outer.addAndMakeVisible (inner);
    inner.addAndMakeVisible (plain);

    // inner lies two levels below the editor and still finds it, through outer.
    EXPECT_EQ (inner.findEditor(), &editor);
    EXPECT_EQ (inner.getStateChild (zelk::StateIds::globalparams), processor.globalParams);
    EXPECT_EQ (inner.getColour (zelk::ColourIds::textmain), textMain);
    EXPECT_EQ (inner.getUndoManager(), &processor.undoManager);
    // findSchemeColour walks up from a plain Component, which has no lookup of its own, until it
    // reaches the editor's scheme.
    EXPECT_EQ (zelk::findSchemeColour (&plain, zelk::ColourIds::textmain), textMain);
    EXPECT_EQ (zelk::findSchemeColour (&editor, zelk::ColourIds::textmain), textMain);

    // Outside any editor: nothing, and the lookup is tried again once placed.
    Panel loose;
    juce::Component looseChild;
    loose.addAndMakeVisible (looseChild);
    EXPECT_EQ (loose.getColour (zelk::ColourIds::textmain), juce::Colour());
    EXPECT_FALSE (loose.getStateChild (zelk::StateIds::params).isValid());
    EXPECT_EQ (loose.getUndoManager(), nullptr);
    EXPECT_EQ (zelk::findSchemeColour (&looseChild, zelk::ColourIds::textmain), juce::Colour()) << "the walk stops at the plug-in component";
    EXPECT_EQ (zelk::findSchemeColour (nullptr, zelk::ColourIds::textmain), juce::Colour());
    editor.addAndMakeVisible (loose);
    // Once the panel is placed in the editor, the lookup succeeds, so an earlier failed lookup is
    // not kept.
    EXPECT_EQ (loose.getColour (zelk::ColourIds::textmain), textMain);

    // An editor handed to the constructor is used as it is.
    Panel given (&editor);
    EXPECT_EQ (given.getUndoManager(), &processor.undoManager);
}

TEST_F (PluginEditorTest, SchemeFileNamedInTheSettingsColoursTheEditorAndItsMenusAndTooltips)
{
    // The scheme folder under the user application data directory, where the editor looks for
    // <name>.xml for the scheme named in guicolorscheme.
    auto schemes = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile ("Varnholt")
                       .getChildFile ("Kestra")
                       .getChildFile ("ColorSchemes");
    EditorTestProcessor processor; // creates the data folder
    // JUCE's createDirectory also succeeds when the folder already exists, as it may once the
    // processor has made the data folder.
    ASSERT_TRUE (schemes.createDirectory());
    ASSERT_TRUE (schemes.getChildFile ("night.xml").replaceWithText (
        R"(<colorscheme>
             <color id="textmain" r="200" g="201" b="202" a="255"/>
             <color id="popupbackground" r="10" g="20" b="30" a="255"/>
             <color id="tooltiptext" r="250" g="240" b="230" a="255"/>
           </colorscheme>)"));
    // Set before the editor is made, so the scheme is read when the editor opens.
    processor.globalParams.setProperty (zelk::StateIds::guicolorscheme, "night", nullptr);

    TestEditor editor (processor);
    EXPECT_EQ (editor.getColour (zelk::ColourIds::textmain), juce::Colour (200, 201, 202));

    auto* lookNFeel = zelk::PluginEditor::getSharedLookNFeel();
    ASSERT_NE (lookNFeel, nullptr);

    struct Case
    {
        int lookAndFeelId;
        juce::uint32 argb;
    };

    // The file's popupbackground 10, 20, 30 shows up as 0a 14 1e with alpha 0.99, and its
    // tooltiptext 250, 240, 230 as fa f0 e6. Menu texts stay black whatever textmain is, and the
    // menu highlight follows the editor's selectionlist colour.
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, 0xfc0a141e }, // alpha 0.99
        { juce::PopupMenu::highlightedBackgroundColourId, editor.getColour (zelk::ColourIds::selectionlist).getARGB() },
        { juce::PopupMenu::textColourId, 0xff000000 },
        { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
        { juce::PopupMenu::headerTextColourId, 0xff000000 },
        { zelk::LookNFeel::tooltipTextColourId, 0xfffaf0e6 },
        { zelk::LookNFeel::tooltipBackgroundColourId, 0xffffe8be },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookNFeel->findColour (c.lookAndFeelId).getARGB(), c.argb) << std::hex << c.lookAndFeelId;
}

TEST_F (PluginEditorTest, BuildInfoNamesFormatPlatformAndBuildDate)
{
    EditorTestProcessor processor;
    TestEditor editor (processor);
    // The build date as two-digit year, month and day, always six characters long.
    const auto date = juce::Time::getCompilationDate().formatted ("%y%m%d");

    struct Case
    {
        int wrapperType;
        const char* start;
    };

    // Wrapper types 1, 2, 3 and 5 name a format; 0 and 4 give an empty format name, so the text
    // then starts with a space.
    const Case cases[] = {
        { 1, "vst x64 linux " },
        { 2, "vst3 x64 linux " },
        { 3, "au x64 linux " },
        { 5, "aax x64 linux " },
        { 0, " x64 linux " },
        { 4, " x64 linux " },
    };

    for (const auto& c : cases)
    {
        processor.params.setProperty (zelk::StateIds::wrappertype, c.wrapperType, nullptr);
        // getWrapperType reads the value back from params, so each change shows at once in the
        // build text.
        EXPECT_EQ (editor.getWrapperType(), c.wrapperType);
        EXPECT_EQ (editor.getBuildInfoText(), juce::String (c.start) + date);
    }

    EXPECT_EQ (date.length(), 6);
}
} // namespace
