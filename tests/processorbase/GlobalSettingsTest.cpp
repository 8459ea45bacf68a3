// The process-wide settings file mirrored into every instance's "globalparams".

#include "BaseTestProcessor.h"

#include "framework/state/ReferencePitch.h"

using namespace basetest;
namespace ids = zelk::StateIds;

namespace
{
juce::String storedOnDisk (const juce::Identifier& key)
{
    // A fresh object reads the file as it lies on disk now.
    return zelk::getSettingsFile()->getValue (key.toString(), "<missing>");
}
} // namespace

TEST_F (ProcessorBaseTest, SettingsFileLiesInTheMakersFolder)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (zelk::getSettingsFileLocation(), appData.getChildFile ("Varnholt").getChildFile ("Kestra").getChildFile ("Kestra.settings"));

    {
        BaseTestProcessor proc;
    }

    EXPECT_TRUE (zelk::getSettingsFileLocation().existsAsFile());
    EXPECT_FALSE (appData.getChildFile ("Varnholt\\Kestra").exists());
}

TEST_F (ProcessorBaseTest, AMissingFileGetsTheDefaultsInTreeAndFile)
{
    {
        BaseTestProcessor proc;
        EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0);
    }

    EXPECT_EQ (storedOnDisk (ids::tooltips), "1");
    EXPECT_EQ (storedOnDisk (ids::cycleallpresets), "0");
    EXPECT_EQ (storedOnDisk (ids::guiscale).getDoubleValue(), 120.0);
    EXPECT_EQ (storedOnDisk (ids::tuning).getDoubleValue(), 440.0);
    EXPECT_EQ (storedOnDisk (ids::guicolorscheme), "bright");
    EXPECT_EQ (storedOnDisk (ids::guirate).getDoubleValue(), 30.0);
}

TEST_F (ProcessorBaseTest, TwoInstancesShareTheFileAndTheLastOneWritesIt)
{
    auto first = std::make_unique<BaseTestProcessor>();
    auto second = std::make_unique<BaseTestProcessor>();

    first->globalParams.setProperty (ids::guiscale, 150.0, nullptr);
    first->globalParams.setProperty (ids::guicolorscheme, "dark", nullptr);
    runMessageLoop();

    EXPECT_TRUE (second->globalParams[ids::guiscale].isString()) << "the file holds text";
    EXPECT_EQ (second->globalParams[ids::guiscale].toString(), "150.0");
    EXPECT_EQ (second->globalParams[ids::guicolorscheme].toString(), "dark");

    // The shared file object holds it: a third instance starts with it.
    {
        BaseTestProcessor third;
        EXPECT_EQ (third.globalParams[ids::guiscale].toString(), "150.0");
    }

    // And back the other way.
    second->globalParams.setProperty (ids::tooltips, false, nullptr);
    runMessageLoop();
    EXPECT_FALSE ((bool) first->globalParams[ids::tooltips]);

    first.reset();
    second.reset(); // the last one: pending changes go to disk at once
    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0");
    EXPECT_EQ (storedOnDisk (ids::guicolorscheme), "dark");
    EXPECT_EQ (storedOnDisk (ids::tooltips), "0");

    BaseTestProcessor later;
    EXPECT_EQ ((double) later.globalParams[ids::guiscale], 150.0);
    EXPECT_FALSE ((bool) later.globalParams[ids::tooltips]);
}

TEST_F (ProcessorBaseTest, StoredValuesAreNeverReplacedByDefaults)
{
    {
        auto file = zelk::getSettingsFile();
        file->setValue (ids::tooltips.toString(), "no");
        file->setValue (ids::cycleallpresets.toString(), "maybe");
        file->setValue (ids::guiscale.toString(), "huge");
        file->setValue (ids::tuning.toString(), "432");
        file->setValue (ids::guicolorscheme.toString(), "Midnight");
        file->setValue (ids::guirate.toString(), "abc");
        file->setValue ("lastexportfolder", "/tmp");
        ASSERT_TRUE (file->save());
    }

    BaseTestProcessor proc;

    EXPECT_EQ (proc.globalParams[ids::tooltips].toString(), "no");
    EXPECT_EQ (proc.globalParams[ids::cycleallpresets].toString(), "maybe");
    EXPECT_EQ (proc.globalParams[ids::guiscale].toString(), "huge");
    EXPECT_EQ (proc.globalParams[ids::guicolorscheme].toString(), "Midnight");
    EXPECT_EQ (proc.globalParams["lastexportfolder"].toString(), "/tmp");
    EXPECT_EQ (zelk::referencePitchA4.load(), 432.0);
    EXPECT_EQ (proc.getTimerInterval(), 1000) << "text without a number is 0 Hz, clamped to 1 Hz";

    proc.globalParams.setProperty (ids::tuning, 440.0, nullptr);
}

TEST_F (ProcessorBaseTest, AnUnreadableFileGivesTheDefaults)
{
    const auto location = zelk::getSettingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    ASSERT_TRUE (location.replaceWithText ("<PROPERTIES><VALUE name=\"guiscale\" val=\"1"));

    BaseTestProcessor proc;
    EXPECT_EQ ((double) proc.globalParams[ids::guiscale], 120.0);
    EXPECT_EQ (proc.getTimerInterval(), 33);
}

TEST_F (ProcessorBaseTest, AnInstanceBeingDestroyedHearsNoMoreSettings)
{
    auto first = std::make_unique<BaseTestProcessor>();
    auto going = std::make_unique<BaseTestProcessor>();

    // What a product's destructor does first, before its own tree listeners go.
    going->stopProcessorTimer();

    first->globalParams.setProperty (ids::guiscale, 150.0, nullptr);
    runMessageLoop();
    EXPECT_EQ (going->globalParams[ids::guiscale], juce::var (120.0)) << "the message thread wrote into it";

    going.reset();
    first.reset();
    EXPECT_EQ (storedOnDisk (ids::guiscale), "150.0");
}
