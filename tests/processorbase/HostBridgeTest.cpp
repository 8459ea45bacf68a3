// Values between the host and the state tree, both ways: host automation
// reaches the tree on the timer; tree changes reach the host inside change
// gestures that the timer closes once the changes have rested.

#include "BaseTestProcessor.h"

#include <thread>

using namespace basetest;
using Event = HostRecorder::Event;

namespace
{
/** Counts the changes of one property of one node. */
class PropertyChangeCounter final : public juce::ValueTree::Listener
{
public:
    // The copy of `treeToWatch` shares the same node, so the listener sees changes made through
    // any handle to it.
    PropertyChangeCounter (juce::ValueTree treeToWatch, juce::Identifier propertyToCount)
        : tree (std::move (treeToWatch)), property (propertyToCount)
    {
        tree.addListener (this);
    }

    // Deregisters so that no later change calls back into a destroyed counter.
    ~PropertyChangeCounter() override { tree.removeListener (this); }

    // `==` compares node identity. Changes on other nodes, or on other properties, are not
    // counted.
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
    {
        if (changed == tree && id == property)
            ++changes;
    }

    int changes = 0;

private:
    juce::ValueTree tree;
    juce::Identifier property;
};

/** At the default 30 Hz the timer ticks every 33 ms: the fifth tick after a
    change is the first with 0.1 s of rest. */
constexpr int ticksToRest = 5;
} // namespace

// `proc` is reset in `TearDown` before `host` is destroyed, so the processor never calls a
// destroyed recorder.
class HostBridgeTest : public ProcessorBaseTest
{
protected:
    // The interval is asserted because `ticksToRest` assumes 33 ms ticks. The first tick runs
    // before the recorder is added, so start-up reports stay out of `host.events`.
    void SetUp() override
    {
        ProcessorBaseTest::SetUp();
        proc = std::make_unique<BaseTestProcessor>();
        ASSERT_EQ (proc->getTimerInterval(), 33);
        proc->tick(); // tells the host about the start-up program name
        proc->addListener (&host);
    }

    // Some tests reset `proc` themselves, so it may already be null here.
    void TearDown() override
    {
        if (proc != nullptr)
            proc->removeListener (&host);

        proc.reset();
        ProcessorBaseTest::TearDown();
    }

    std::unique_ptr<BaseTestProcessor> proc;
    HostRecorder host;
};

TEST_F (HostBridgeTest, HostAutomationReachesTheTreeOnTheTimerWithoutUndoOrEcho)
{
    PropertyChangeCounter levelChanges { proc->params, level };

    // Level spans -60..12, which is 72 dB. 0.25 would give -42, but 0.5 (-60 + 36 = -24) replaces
    // it before the tick.
    proc->slot (levelIndex).setValue (0.25f);
    proc->slot (levelIndex).setValue (0.5f);
    proc->slot (toggleIndex).setValue (1.0f);

    // The DSP has the value at once; the tree only after the next tick.
    EXPECT_FLOAT_EQ (proc->slot (levelIndex).getPlainValue(), -24.0f);
    EXPECT_EQ ((double) proc->params[level], 0.0);

    proc->tick();

    EXPECT_EQ ((double) proc->params[level], -24.0);
    EXPECT_EQ (levelChanges.changes, 1); // once, with the last value
    // The toggle is stored as the double 1.0, not as a bool.
    EXPECT_TRUE (proc->params[toggle].isDouble());
    EXPECT_EQ ((double) proc->params[toggle], 1.0);
    EXPECT_FALSE (proc->undoManager.canUndo());
    EXPECT_TRUE (host.events.empty()) << "the host's own change came back to it";

    proc->tick (ticksToRest * 2);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (levelChanges.changes, 1);
}

TEST_F (HostBridgeTest, TreeChangesReachTheHostInOneGestureEndedAfterTheRest)
{
    // The change goes through the undo manager, marking it as an edit; that is what opens a
    // gesture.
    proc->params.setProperty (level, -6.0, &proc->undoManager);
    proc->tick();
    proc->params.setProperty (level, -12.0, &proc->undoManager);
    // `setProperty` with an equal value sends no change, which is why only three events follow.
    proc->params.setProperty (level, -12.0, &proc->undoManager); // unchanged: nobody hears it

    ASSERT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events[0].kind, Event::begin);
    EXPECT_EQ (host.events[0].index, levelIndex);
    EXPECT_EQ (host.events[1].kind, Event::value);
    // (-6 + 60) / 72 = 54/72, and the next value is (-12 + 60) / 72 = 48/72.
    EXPECT_FLOAT_EQ (host.events[1].normalised, 54.0f / 72.0f);
    EXPECT_EQ (host.events[2].kind, Event::value);
    EXPECT_FLOAT_EQ (host.events[2].normalised, 48.0f / 72.0f);
    EXPECT_FLOAT_EQ (proc->slot (levelIndex).getPlainValue(), -12.0f);

    // Four ticks is still short of the rest, counted from the last change.
    proc->tick (ticksToRest - 1);
    EXPECT_EQ (host.count (Event::end), 0);

    proc->tick();
    ASSERT_EQ (host.count (Event::end), 1);
    EXPECT_EQ (host.events.back().kind, Event::end);
    EXPECT_EQ (host.events.back().index, levelIndex);

    // The next change opens a new gesture.
    proc->params.setProperty (level, -3.0, &proc->undoManager);
    EXPECT_EQ (host.count (Event::begin), 2);
}

// The toggle rests for six ticks in all, yet no gesture ends until the level has rested too.
TEST_F (HostBridgeTest, GesturesChangedApartEndOnTheSameTick)
{
    proc->params.setProperty (toggle, true, &proc->undoManager);
    proc->tick (2); // 66 ms later
    proc->params.setProperty (level, -6.0, &proc->undoManager);

    proc->tick (ticksToRest - 1);
    EXPECT_EQ (host.count (Event::end), 0) << "the level's rest had not run out";

    proc->tick();
    ASSERT_EQ (host.count (Event::end), 2);
    const auto n = host.events.size();
    EXPECT_EQ (host.events[n - 2].index, levelIndex); // ascending index order
    EXPECT_EQ (host.events[n - 1].index, toggleIndex);
}

TEST_F (HostBridgeTest, AHeldMouseButtonKeepsTheGestureOpen)
{
    // `-button` only serves to give each pass a value different from the last, so every pass is a
    // real change.
    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::middleButtonModifier })
    {
        host.events.clear();
        // This is global state. It is cleared at the end of each pass so that the next pass starts
        // with only its own button held.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (button);

        proc->params.setProperty (level, (double) -button, &proc->undoManager);
        // 60 ticks × 33 ms is about 2 s.
        proc->tick (60); // a 2 s drag
        EXPECT_EQ (host.count (Event::begin), 1);
        EXPECT_EQ (host.count (Event::end), 0);

        juce::ModifierKeys::currentModifiers = {};
        proc->tick();
        EXPECT_EQ (host.count (Event::end), 1);
    }
}

TEST_F (HostBridgeTest, HostStateRestoreOpensNoGesture)
{
    proc->params.setProperty (level, -6.0, &proc->undoManager);
    // The opening gesture is allowed to close before the save, so the saved chunk is taken at
    // rest.
    proc->tick (ticksToRest);
    const auto saved = proc->chunk();

    proc->params.setProperty (level, 3.0, &proc->undoManager);
    proc->params.setProperty (toggle, true, &proc->undoManager);
    proc->tick (ticksToRest);
    // Clearing here means the counts below cover the restore alone.
    host.events.clear();

    proc->restore (saved);

    EXPECT_FLOAT_EQ (proc->slot (levelIndex).getPlainValue(), -6.0f);
    EXPECT_FLOAT_EQ (proc->slot (toggleIndex).getPlainValue(), 0.0f);
    // At least two values arrive, because both level and toggle changed.
    EXPECT_GE (host.count (Event::value), 2);
    EXPECT_EQ (host.count (Event::begin), 0);

    proc->tick (ticksToRest * 2);
    EXPECT_EQ (host.count (Event::end), 0);

    // Editing afterwards opens gestures as before.
    proc->params.setProperty (level, 1.0, &proc->undoManager);
    EXPECT_EQ (host.count (Event::begin), 1);
}

TEST_F (HostBridgeTest, NothingHappensOnTheTimerWhileAPresetLoads)
{
    proc->changeProgramName (0, "Vocals|Soft");
    // 0.5 gives -24, but this reaches the tree only after loading ends.
    proc->slot (levelIndex).setValue (0.5f);
    proc->setLoadingPreset (true);
    proc->params.setProperty (toggle, true, nullptr); // a preset's value: no gesture
    host.events.clear();

    proc->tick (ticksToRest);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ ((double) proc->params[level], 0.0);

    proc->setLoadingPreset (false);
    proc->tick();
    EXPECT_EQ ((double) proc->params[level], -24.0);
    // The program-name change made before loading is reported on the first tick after loading
    // ends.
    EXPECT_EQ (host.count (Event::program), 1);
    EXPECT_EQ (host.count (Event::begin), 0);
    EXPECT_EQ (host.count (Event::end), 0);

    proc->tick();
    EXPECT_EQ (host.count (Event::program), 1); // told once
}

TEST_F (HostBridgeTest, OfflinePushWritesTheTreeOnlyOnTheMessageThread)
{
    // With the timer stopped, only the posted call can carry the slot value into the tree.
    proc->stopTimer(); // only the posted call may write

    proc->slot (levelIndex).setValue (0.5f);
    proc->push (true);
    EXPECT_EQ ((double) proc->params[level], 0.0) << "the caller wrote the tree";

    runMessageLoop();
    EXPECT_EQ ((double) proc->params[level], -24.0);
    EXPECT_TRUE (host.events.empty());

    // From the audio thread even a synchronous push is posted.
    proc->slot (levelIndex).setValue (0.75f);
    std::thread audioThread ([this]
        { proc->push (false); });
    audioThread.join();
    EXPECT_EQ ((double) proc->params[level], -24.0) << "the audio thread wrote the tree";

    runMessageLoop();
    EXPECT_EQ ((double) proc->params[level], -6.0);

    // A push in flight when the processor goes never runs.
    proc->slot (levelIndex).setValue (0.25f);
    proc->push (true);
    proc->removeListener (&host);
    proc.reset();
    runMessageLoop();
}

TEST_F (HostBridgeTest, DestructionEndsOpenGestures)
{
    proc->params.setProperty (level, -6.0, &proc->undoManager);
    proc->params.setProperty (toggle, true, &proc->undoManager);
    // The held button keeps both gestures open through the ticks, so only destruction can end
    // them.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    proc->tick (ticksToRest);
    ASSERT_EQ (host.count (Event::end), 0);

    proc.reset(); // the recorder stays registered through the destructor
    EXPECT_EQ (host.count (Event::begin), 2);
    EXPECT_EQ (host.count (Event::end), 2);
}

TEST_F (HostBridgeTest, HostThreadAutomationWhileTheTimerTicks)
{
    std::atomic<bool> done { false };
    std::thread hostThread ([this, &done]
        {
        // There are 721 steps from 0 to 1. The last, 1.0, gives 12 dB.
        for (int step = 0; step <= 720; ++step)
            proc->slot (levelIndex).setValue ((float) step / 720.0f);

        done = true; });

    // Ticks race the writer thread while it runs.
    while (! done)
        proc->tick();

    hostThread.join();
    // One final tick picks up whatever value the racing ticks missed.
    proc->tick();

    EXPECT_EQ ((double) proc->params[level], 12.0); // the last value wins
    EXPECT_TRUE (host.events.empty());
}

TEST_F (HostBridgeTest, AStoppedTimerStaysStopped)
{
    proc->slot (levelIndex).setValue (0.5f);
    proc->push (true);
    // Counts the timer calls made so far, so any later call shows as a difference.
    const int ticksBefore = proc->onTimerCalls;

    // This stop also drops the push that is already posted, as the check after the loop shows.
    proc->stopProcessorTimer();
    runMessageLoop();
    EXPECT_EQ ((double) proc->params[level], 0.0) << "a posted push ran after the stop";

    // Changing the GUI rate must not restart the stopped timer.
    proc->globalParams.setProperty (zelk::StateIds::guirate, 60.0, nullptr);
    EXPECT_FALSE (proc->isTimerRunning());
    proc->tick();
    EXPECT_EQ (proc->onTimerCalls, ticksBefore);
}
