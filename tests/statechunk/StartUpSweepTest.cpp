// What writers killed in the middle of a save (a host that crashed or was
// killed then) leave in the folders the plug-in writes, and the start-up that
// removes it: the temporary files of real writers, killed while writing.

#include "StateTestProcessor.h"

#include "framework/state/GlobalSettings.h"
#include "platform/RegistryStore.h"
#include "tests/common/WriterChild.h"

#include <gtest/gtest.h>

using namespace statetest;
using kestra_test::setRested;

namespace
{
/** Long enough for any leftover to be taken (see platform/SafeFileWrite.h). */
constexpr int twoHours = 7200;

/** A copy of a killed writer's temporary file in another folder. */
juce::File copiedTo (const juce::File& temporary, const juce::File& folder)
{
    const auto copy = folder.getChildFile (temporary.getFileName());
    EXPECT_TRUE (folder.createDirectory() && temporary.copyFileTo (copy) && setRested (copy, twoHours));
    return copy;
}
} // namespace

TEST_F (StateTest, AnInstanceStartingRemovesWhatKilledWritersLeft)
{
    const auto settings = zelk::getSettingsFileLocation();
    const auto store = zelk::platform::RegistryStore::getStoreFile();
    const auto presets = presetsFolder();
    const auto exports = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Exports");
    ASSERT_TRUE (exports.createDirectory());
    {
        // The user's settings, which name the last export folder.
        auto file = zelk::getSettingsFile();
        file->setValue (zelk::StateIds::lastexportfolder.toString(), exports.getFullPathName());
        ASSERT_TRUE (file->save());
    }

    // Hosts killed while saving the settings, the store, a preset in a
    // subfolder and an export.
    ASSERT_TRUE (presets.getChildFile ("Vocals").createDirectory());
    const juce::File leftovers[] = {
        kestra_test::temporaryFileOfAKilledWriter (settings),
        kestra_test::temporaryFileOfAKilledWriter (store),
        kestra_test::temporaryFileOfAKilledWriter (presets.getChildFile ("Vocals/Soft.ksrapreset")),
        kestra_test::temporaryFileOfAKilledWriter (exports.getChildFile ("Soft.ksrapreset")),
    };
    for (const auto& file : leftovers)
        ASSERT_TRUE (file.existsAsFile() && setRested (file, twoHours));

    // Earlier versions' temporary files of the settings file and the store.
    const auto earlierSettings = settings.getSiblingFile ("Kestra_temp5e1f.settings");
    const auto earlierStore = store.getSiblingFile ("Registry_temp7c.xml");
    for (const auto& file : { earlierSettings, earlierStore })
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>") && setRested (file, twoHours));

    // Beyond the walk: seven folders down.
    const auto tooDeep = copiedTo (leftovers[2], presets.getChildFile ("1/2/3/4/5/6/7"));
    // A host still saving a preset.
    const auto stillWriting = kestra_test::startWriterChild ({ "stall", presets.getChildFile ("Bass.ksrapreset").getFullPathName(), "4096" });
    ASSERT_NE (stillWriting, nullptr);
    const auto ofTheLiveWriter = kestra_test::waitForTemporaryFileIn (presets);
    ASSERT_TRUE (ofTheLiveWriter.existsAsFile() && setRested (ofTheLiveWriter, twoHours));

    {
        StateTestProcessor p;
    }

    for (const auto& file : leftovers)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    EXPECT_FALSE (earlierSettings.exists());
    EXPECT_FALSE (earlierStore.exists());
    EXPECT_TRUE (tooDeep.existsAsFile());
    EXPECT_TRUE (ofTheLiveWriter.existsAsFile()) << "a host still at work";
    EXPECT_EQ (zelk::getSettingsFile()->getValue (zelk::StateIds::lastexportfolder.toString()), exports.getFullPathName()) << "the settings themselves stay";

    stillWriting->kill();
    stillWriting->waitForProcessToFinish (20000);
    exports.deleteRecursively();
}
