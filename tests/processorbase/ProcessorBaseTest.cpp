// The processor base itself: the state tree's layout, program names, the
// timer's interval from "guirate", the reference pitch from "tuning", and the
// timer, which starts only once start-up is done.

#include "BaseTestProcessor.h"

#include "framework/state/DataFolder.h"
#include "framework/state/ReferencePitch.h"

#include <cmath>

using namespace basetest;
namespace ids = zelk::StateIds;

TEST_F (ProcessorBaseTest, StateTreeHasItsChildrenAndTheGlobalDefaults)
{
    BaseTestProcessor proc;

    ASSERT_TRUE (proc.state.hasType (ids::plugindata));
    ASSERT_EQ (proc.state.getNumChildren(), 3);
    EXPECT_TRUE (proc.state.getChild (0).hasType (ids::guievents));
    EXPECT_TRUE (proc.state.getChild (1).hasType (ids::params));
    EXPECT_TRUE (proc.state.getChild (2).hasType (ids::globalparams));
    EXPECT_EQ (proc.state.getChild (1), proc.params);

    EXPECT_EQ ((int) proc.params[ids::wrappertype], (int) juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_TRUE (proc.params.hasProperty (ids::presetdesc));

    EXPECT_TRUE ((bool) proc.globalParams[ids::tooltips]);
    EXPECT_FALSE ((bool) proc.globalParams[ids::cycleallpresets]);
    EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0);
    EXPECT_EQ ((double) proc.globalParams[ids::tuning], 440.0);
    EXPECT_EQ (proc.globalParams[ids::guicolorscheme].toString(), "bright");
    EXPECT_EQ ((double) proc.globalParams[ids::guirate], 30.0);

    EXPECT_EQ (proc.getName(), "Kestra");
    EXPECT_EQ (proc.getNumPrograms(), 1);
    EXPECT_FALSE (proc.acceptsMidi());
    EXPECT_FALSE (proc.producesMidi());
    EXPECT_TRUE (proc.isTimerRunning()) << "the timer runs without an editor";
    EXPECT_FALSE (proc.isEditorOpen());
    proc.params.setProperty (ids::editorsopen, 1, nullptr);
    EXPECT_TRUE (proc.isEditorOpen());
}

TEST_F (ProcessorBaseTest, AudioUnitWrapperShowsNoPrograms)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AudioUnit);
    BaseTestProcessor proc;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_EQ (proc.getNumPrograms(), 0);
    EXPECT_EQ ((int) proc.params[ids::wrappertype], 3);
}

TEST_F (ProcessorBaseTest, ProgramNamesShowBarsAndStoreBackslashes)
{
    BaseTestProcessor proc;

    struct Case
    {
        const char* stored;
        const char* shown;
    };

    for (const auto& c : { Case { "Vocals\\Soft", "Vocals|Soft" }, Case { "A\\B\\C", "A|B|C" }, Case { "Plain", "Plain" }, Case { "", "" } })
    {
        proc.params.setProperty (ids::progname, c.stored, nullptr);
        EXPECT_EQ (proc.getProgramName (0), c.shown);
        EXPECT_EQ (proc.getProgramName (7), c.shown) << "the index is ignored";

        proc.params.setProperty (ids::progname, "other", nullptr);
        proc.changeProgramName (3, c.shown);
        EXPECT_EQ (proc.params[ids::progname].toString(), c.stored);
    }

    EXPECT_FALSE (proc.undoManager.canUndo());
}

TEST_F (ProcessorBaseTest, GuiRateSetsTheTimerInterval)
{
    BaseTestProcessor proc;

    struct Case
    {
        juce::var guirate;
        int intervalMs;
    };

    const Case cases[] = {
        { 30.0, 33 },
        { 60, 16 },
        { 250.0, 4 },
        { 1000.0, 4 }, // clamped to 250 Hz
        { "inf", 4 },
        { 1.0, 1000 },
        { 0.0, 1000 }, // clamped to 1 Hz
        { -5.0, 1000 },
        { "fast", 1000 }, // text without a number reads as 0
        { "nan", 1000 }, // a plain clamp would let NaN through
        { "-inf", 1000 },
        { "7.5", 133 },
    };

    for (const auto& c : cases)
    {
        proc.globalParams.setProperty (ids::guirate, c.guirate, nullptr);
        EXPECT_EQ (proc.getTimerInterval(), c.intervalMs) << c.guirate.toString();
    }

    proc.globalParams.removeProperty (ids::guirate, nullptr);
    EXPECT_EQ (proc.getTimerInterval(), 1000);

    // The clock of the gesture time-out advances by the nominal interval.
    proc.globalParams.setProperty (ids::guirate, 20.0, nullptr);
    HostRecorder host;
    proc.addListener (&host);
    proc.params.setProperty (level, -1.0, nullptr);
    proc.tick (2); // these ticks see rests of 0 and 0.05 s
    EXPECT_EQ (host.count (HostRecorder::Event::end), 0);
    proc.tick(); // exactly 0.1 s
    EXPECT_EQ (host.count (HostRecorder::Event::end), 1);
    proc.removeListener (&host);
}

TEST_F (ProcessorBaseTest, TuningSetsTheReferencePitch)
{
    BaseTestProcessor proc;

    struct Case
    {
        juce::var tuning;
        double a4;
    };

    const Case cases[] = {
        { 440.0, 440.0 },
        { 442.0, 442.0 },
        { 600.0, 500.0 },
        { 100.0, 400.0 },
        { "415", 415.0 },
        { "pitch", 400.0 }, // reads as 0
        { "nan", 400.0 },
        { "inf", 500.0 },
        { "-inf", 400.0 },
        { 432.1, (double) 432.1f }, // carried as a 32-bit float
    };

    for (const auto& c : cases)
    {
        proc.globalParams.setProperty (ids::tuning, c.tuning, nullptr);
        EXPECT_EQ (zelk::referencePitchA4.load(), c.a4) << c.tuning.toString();
        EXPECT_DOUBLE_EQ (zelk::referencePitchLog2.load(), std::log2 (c.a4));
    }

    proc.globalParams.setProperty (ids::tuning, 440.0, nullptr);
}

TEST_F (ProcessorBaseTest, ATickBeforeStartUpDoesNothing)
{
    HostRecorder host;
    BaseTestProcessor unfinished { false };
    unfinished.addListener (&host);

    EXPECT_EQ (unfinished.ticksBeforeStartUp, 0);
    EXPECT_FALSE (unfinished.isInitialised());

    unfinished.slot (levelIndex).setValue (0.5f);
    unfinished.changeProgramName (0, "x");
    unfinished.tick (10);
    EXPECT_EQ (unfinished.onTimerCalls, 0);
    EXPECT_EQ ((double) unfinished.params[level], 0.0);
    EXPECT_TRUE (host.events.empty());

    // Tree changes before start-up reach the host without gestures.
    unfinished.params.setProperty (level, -6.0, nullptr);
    EXPECT_EQ (host.count (HostRecorder::Event::value), 1);
    EXPECT_EQ (host.count (HostRecorder::Event::begin), 0);
    unfinished.removeListener (&host);

    BaseTestProcessor finished;
    EXPECT_EQ (finished.ticksBeforeStartUp, 0);
    finished.tick();
    EXPECT_EQ (finished.onTimerCalls, 1);
}

TEST_F (ProcessorBaseTest, TheTimerStartsWhenStartUpIsDone)
{
    // A host thread builds the product's part of the object after the base's
    // constructor: a tick then would call into a half-built object.
    BaseTestProcessor proc { false };
    EXPECT_FALSE (proc.timerRunningBeforeStartUp);
    EXPECT_FALSE (proc.isTimerRunning());

    proc.globalParams.setProperty (ids::guirate, 60.0, nullptr);
    EXPECT_FALSE (proc.isTimerRunning()) << "a \"guirate\" written before start-up starts nothing";

    proc.completeStartUp();
    EXPECT_TRUE (proc.isTimerRunning());
    EXPECT_EQ (proc.getTimerInterval(), 16) << "the \"guirate\" of the moment start-up ends";

    proc.globalParams.setProperty (ids::guirate, 250.0, nullptr);
    EXPECT_EQ (proc.getTimerInterval(), 4);

    BaseTestProcessor finished;
    EXPECT_FALSE (finished.timerRunningBeforeStartUp);
    EXPECT_EQ (finished.getTimerInterval(), 4) << "from the settings file";
}

TEST_F (ProcessorBaseTest, ATickWhileStartUpCompletesDoesNothing)
{
    // An "Init" preset that differs from the built-in state, so that start-up
    // still writes "params" after the preset has been applied.
    {
        BaseTestProcessor first;
        first.params.setProperty (level, -6.0, nullptr);
        const auto init = first.chunk();
        ASSERT_TRUE (zelk::getInitPresetFile().replaceWithData (init.getData(), init.getSize()));
    }

    /** Ticks the timer at every change of "params", as the message thread may
        while a host thread is still in the product's constructor. */
    class TickAtEveryChange final : public juce::ValueTree::Listener
    {
    public:
        explicit TickAtEveryChange (BaseTestProcessor& p)
            : proc (p) { proc.params.addListener (this); }
        ~TickAtEveryChange() override { proc.params.removeListener (this); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { proc.tick(); }

    private:
        BaseTestProcessor& proc;
    };

    BaseTestProcessor proc { false };
    {
        const TickAtEveryChange ticker { proc };
        proc.completeStartUp();
    }

    EXPECT_EQ ((double) proc.params[level], -6.0);
    EXPECT_EQ (proc.onTimerCalls, 0);
    proc.tick();
    EXPECT_EQ (proc.onTimerCalls, 1);
}

TEST_F (ProcessorBaseTest, AHostThreadWritesTheGlobalSettingsUnderTheLock)
{
    // What a host thread writes into "globalparams" goes on into the settings
    // file that the message thread reads for every other instance: it writes
    // only while it holds the message-manager lock.
    class LockWitness final : public juce::ValueTree::Listener
    {
    public:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            ++writes;
            if (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
                ++unlockedWrites;
        }

        std::atomic<int> writes { 0 }, unlockedWrites { 0 };
    };

    LockWitness witness;
    std::unique_ptr<BaseTestProcessor> proc;
    onAHostThread ([&]
        {
        proc = std::make_unique<BaseTestProcessor> (false);
        {
            const juce::MessageManagerLock lock;
            proc->globalParams.addListener (&witness);
        }
        proc->completeStartUp(); // writes "initpresetcreated"
        const juce::MessageManagerLock lock;
        proc->globalParams.removeListener (&witness); });

    EXPECT_TRUE ((bool) proc->globalParams[ids::initpresetcreated]);
    EXPECT_GT (witness.writes.load(), 0);
    EXPECT_EQ (witness.unlockedWrites.load(), 0);

    onAHostThread ([&]
        { proc.reset(); });
}

TEST_F (ProcessorBaseTest, BuiltAndDestroyedOnAHostThread)
{
    // The host's thread takes the message-manager lock, which the message
    // thread grants between the messages it delivers (timer ticks among them).
    std::unique_ptr<BaseTestProcessor> first, second;
    onAHostThread ([&]
        { first = std::make_unique<BaseTestProcessor>(); });
    onAHostThread ([&]
        { second = std::make_unique<BaseTestProcessor>(); });
    ASSERT_TRUE (first->isInitialised());

    first->globalParams.setProperty (ids::guiscale, 90.0, nullptr);
    runMessageLoop();
    EXPECT_EQ ((double) second->globalParams[ids::guiscale], 90.0);

    onAHostThread ([&]
        { first.reset(); });
    onAHostThread ([&]
        { second.reset(); });
    EXPECT_EQ (zelk::getSettingsFile()->getDoubleValue ("guiscale"), 90.0);
}
