// Editor events through "guievents": only children of the live queue are
// handled, in order, each removed at once; paths must be absolute.

#include "BaseTestProcessor.h"

using namespace basetest;
namespace ids = zelk::StateIds;

namespace
{
juce::File temporaryFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestra-guievents-" + name);
}
} // namespace

TEST_F (ProcessorBaseTest, EventsOfTheLiveQueueAreHandledInOrderAndRemoved)
{
    BaseTestProcessor proc;
    const auto presetA = temporaryFile ("a.ksrapreset");
    const auto presetB = temporaryFile ("b.ksrapreset");
    const auto exported = temporaryFile ("export.ksrapreset");
    exported.deleteFile();

    proc.params.setProperty (level, -6.0, nullptr);

    proc.sendGuiEvent (ids::loadprogram, presetA.getFullPathName());
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);
    proc.sendGuiEvent (ids::exportprogram, exported.getFullPathName());
    proc.sendGuiEvent (ids::loadprogram, presetB.getFullPathName());
    proc.guiEvents.appendChild (juce::ValueTree ("somethingelse"), nullptr);

    EXPECT_EQ (proc.handledEvents, (std::vector<juce::Identifier> { ids::loadprogram, ids::exportprogram, ids::loadprogram, "somethingelse" }));
    EXPECT_EQ (proc.loadedFiles, (std::vector<juce::File> { presetA, presetB }));
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);

    // The export holds the state chunk as it was when the event came.
    juce::MemoryBlock written;
    ASSERT_TRUE (exported.loadFileAsData (written));
    EXPECT_TRUE (written.toString().startsWith ("<?xml"));
    EXPECT_TRUE (written.toString().contains ("level=\"-6"));
    exported.deleteFile();
}

TEST_F (ProcessorBaseTest, EventsAnywhereElseAreData)
{
    BaseTestProcessor proc;
    const auto exported = temporaryFile ("nested.ksrapreset");
    exported.deleteFile();

    // A "guievents" node below "params", as a crafted state could bring.
    juce::ValueTree nestedQueue { ids::guievents };
    proc.params.appendChild (nestedQueue, nullptr);
    juce::ValueTree nestedEvent { ids::exportprogram };
    nestedEvent.setProperty (ids::filepath, exported.getFullPathName(), nullptr);
    nestedQueue.appendChild (nestedEvent, nullptr);

    // An event node appended to "params" itself.
    juce::ValueTree strayEvent { ids::loadprogram };
    strayEvent.setProperty (ids::filepath, exported.getFullPathName(), nullptr);
    proc.params.appendChild (strayEvent, nullptr);

    EXPECT_TRUE (proc.handledEvents.empty());
    EXPECT_TRUE (proc.loadedFiles.empty());
    EXPECT_FALSE (exported.exists());
    EXPECT_EQ (nestedQueue.getNumChildren(), 1);
    EXPECT_EQ (proc.params.indexOf (strayEvent), 1);
}

TEST_F (ProcessorBaseTest, EventsWithoutAnAbsolutePathAreIgnored)
{
    BaseTestProcessor proc;
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    for (const juce::String path : { "", "relative.ksrapreset", "../up.ksrapreset", "Presets\\Init.ksrapreset" })
    {
        proc.sendGuiEvent (ids::loadprogram, path);
        proc.sendGuiEvent (ids::exportprogram, path);
    }

    juce::ValueTree withoutPath { ids::exportprogram };
    proc.guiEvents.appendChild (withoutPath, nullptr);

    EXPECT_EQ (proc.handledEvents.size(), 9u); // seen by the product, refused by the base
    EXPECT_TRUE (proc.loadedFiles.empty());
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);
    EXPECT_FALSE (workingFolder.getChildFile ("relative.ksrapreset").exists());
}

TEST_F (ProcessorBaseTest, AnExportThatCannotBeWrittenIsIgnored)
{
    BaseTestProcessor proc;
    const auto missingFolder = temporaryFile ("missing-folder");
    missingFolder.deleteRecursively();
    const auto target = missingFolder.getChildFile ("export.ksrapreset");

    proc.sendGuiEvent (ids::exportprogram, target.getFullPathName());

    EXPECT_FALSE (target.exists());
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);
}
