// Preset loads through the editor's "loadprogram" event: one undo step, the
// name relative to the presets folder, and the host's bypass untouched through
// undo and redo.

#include "StateTestProcessor.h"

#include <gtest/gtest.h>

using namespace statetest;
using zelk::StateIds::bypass;
using zelk::StateIds::loadprogram;
using zelk::StateIds::progname;

namespace
{
/** A processor that has just loaded Vocals\Soft (gain -6, mix 20, stored with bypass on). */
class PresetLoadTest : public StateTest
{
protected:
    // Every test starts right after one load of Vocals\Soft through the editor's event, on a fresh
    // processor made after the base setup.
    void SetUp() override
    {
        StateTest::SetUp();
        processor = std::make_unique<StateTestProcessor>();
        soft = writePreset ("Vocals/Soft.ksrapreset", stateXml ("gain=\"-6\" mix=\"20\" bypass=\"1\" progname=\"Other\""));
        // The preset is loaded through the editor's event, so it goes through the same path as a
        // load the user starts.
        p().sendGuiEvent (loadprogram, soft);
    }

    void TearDown() override
    {
        // The processor is destroyed before the base tear-down runs.
        processor.reset();
        StateTest::TearDown();
    }

    StateTestProcessor& p() { return *processor; }
    // Reads bypass from the state tree, while slot (0) gives the host's value.
    bool treeBypass() { return (bool) p().params[bypass]; }

    std::unique_ptr<StateTestProcessor> processor;
    juce::File soft;
};
} // namespace

TEST_F (PresetLoadTest, LoadsAsOneUndoStepNamedBelowThePresetsFolder)
{
    // The load event was consumed, leaving no events queued.
    EXPECT_EQ (p().guiEvents.getNumChildren(), 0);
    EXPECT_FLOAT_EQ ((float) p().params[gain], -6.0f);
    EXPECT_FLOAT_EQ (p().slot (2).getPlainValue(), 20.0f);
    EXPECT_EQ (p().params[progname].toString(), "Vocals\\Soft");
    // The host sees the name with '|' where the stored name has a backslash.
    EXPECT_EQ (p().getProgramName (0), "Vocals|Soft");
    EXPECT_FALSE (treeBypass());
    // Slot 0 is the host's bypass; it stays off though the preset stored bypass="1".
    EXPECT_EQ (p().slot (0).getValue(), 0.0f);

    const auto stamp = (juce::int64) p().params[zelk::StateIds::presetundotimestamp];
    // The stamp records when the load's undo step was made.
    EXPECT_EQ (stamp, p().undoManager.getTimeOfUndoTransaction().toMilliseconds());
    EXPECT_GT (stamp, 0);

    ASSERT_TRUE (p().undoManager.undo());
    EXPECT_FLOAT_EQ ((float) p().params[gain], defaultGain);
    EXPECT_FLOAT_EQ ((float) p().params[mix], defaultMix);
    EXPECT_EQ (p().params[progname].toString(), "Init");
    EXPECT_FALSE (p().undoManager.canUndo()); // the whole load was one step

    ASSERT_TRUE (p().undoManager.redo());
    EXPECT_FLOAT_EQ ((float) p().params[gain], -6.0f);
    EXPECT_EQ (p().params[progname].toString(), "Vocals\\Soft");
    EXPECT_FALSE (treeBypass()); // the preset's stored bypass never applies
    EXPECT_EQ (p().slot (0).getValue(), 0.0f);
}

TEST_F (PresetLoadTest, BypassStaysAsTheHostLeftItThroughUndoAndRedo)
{
    // The host turns bypass on through slot 0, and the tree follows it.
    p().hostSets (0, 1.0f);
    ASSERT_TRUE (treeBypass());

    ASSERT_TRUE (p().undoManager.undo());
    EXPECT_TRUE (treeBypass());
    EXPECT_FLOAT_EQ ((float) p().params[gain], defaultGain);

    // The host turns bypass off before the redo; the redo must not turn it back on.
    p().hostSets (0, 0.0f);
    ASSERT_TRUE (p().undoManager.redo());
    EXPECT_FALSE (treeBypass());
    EXPECT_EQ (p().slot (0).getValue(), 0.0f);
    EXPECT_FLOAT_EQ ((float) p().params[gain], -6.0f);
}

TEST_F (PresetLoadTest, HostBypassOnSurvivesAPresetStoredWithBypassOff)
{
    p().hostSets (0, 1.0f);
    // A preset stored with bypass off, loaded while the host has it on.
    const auto plain = writePreset ("Plain.ksrapreset", stateXml ("gain=\"-2\" bypass=\"0\""));

    p().sendGuiEvent (loadprogram, plain);
    EXPECT_FLOAT_EQ ((float) p().params[gain], -2.0f);
    EXPECT_TRUE (treeBypass());

    ASSERT_TRUE (p().undoManager.undo());
    ASSERT_TRUE (p().undoManager.redo());
    EXPECT_TRUE (treeBypass());
    EXPECT_EQ (p().slot (0).getValue(), 1.0f);
}

TEST_F (PresetLoadTest, PresetFromOutsideThePresetsFolderTakesItsBareName)
{
    // A file outside the presets folder, with a space in its name.
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Exports/Loud Voice.ksrapreset");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    ASSERT_TRUE (outside.replaceWithText (stateXml ("gain=\"4\"")));

    p().sendGuiEvent (loadprogram, outside);

    EXPECT_FLOAT_EQ ((float) p().params[gain], 4.0f);
    // The bare file name without its extension, with no folder part.
    EXPECT_EQ (p().params[progname].toString(), "Loud Voice");
    outside.getParentDirectory().deleteRecursively();
}
