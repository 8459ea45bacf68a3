// The "Init" preset's life cycle: written once per settings file, loaded by
// every new instance, its values the host's defaults; data folders that are
// empty, cannot be written, or are moved by "DataPath".

#include "StateTestProcessor.h"

#include "framework/state/GlobalSettings.h"
#include "framework/state/StateChunk.h"
#include "platform/RegistryStore.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileCallFailure.h"

#include <gtest/gtest.h>

using namespace statetest;
using zelk::StateIds::initpresetcreated;
using zelk::StateIds::progname;

namespace
{
const juce::String dataPathValue = "HKEY_CURRENT_USER\\Software\\Varnholt\\Kestra\\DataPath";

juce::File defaultInitFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Varnholt/Kestra/Presets/Init.ksrapreset");
}

juce::File elsewhere()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");
}

void expectFreshStart (const StateTestProcessor& p)
{
    EXPECT_EQ (p.params[progname].toString(), "Init");
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_EQ ((juce::int64) p.params[zelk::StateIds::presetundotimestamp], 0);
}
} // namespace

TEST_F (StateTest, EmptyDataFolderGetsTheInitPresetOnce)
{
    juce::MemoryBlock written;
    {
        StateTestProcessor p;
        expectFreshStart (p);
        ASSERT_TRUE (defaultInitFile().existsAsFile());
        ASSERT_TRUE (defaultInitFile().loadFileAsData (written));
        EXPECT_EQ (written, p.chunk()); // the state as the constructors built it
        EXPECT_TRUE ((bool) p.globalParams[initpresetcreated]);
        EXPECT_FLOAT_EQ (p.slot (2).getDefaultValue(), 0.5f); // mix 50 %
    }

    // A user who deletes it does not get it back: the settings file remembers.
    ASSERT_TRUE (defaultInitFile().deleteFile());
    {
        StateTestProcessor p;
        expectFreshStart (p);
        EXPECT_FALSE (defaultInitFile().exists());
        auto writtenState = zelk::readStateChunk (written.getData(), written.getSize());
        zelk::convertNumericStrings (writtenState);
        EXPECT_TRUE (p.defaults().isEquivalentTo (writtenState)) << p.defaults().toXmlString();
        EXPECT_FLOAT_EQ ((float) p.params[mix], defaultMix);
    }
}

TEST_F (StateTest, InitPresetValuesAreLoadedAndBecomeTheHostDefaults)
{
    {
        StateTestProcessor first;
    }
    writePreset ("Init.ksrapreset", stateXml ("gain=\"-6\" mix=\"80\" progname=\"Init\""));

    StateTestProcessor p;
    expectFreshStart (p);
    EXPECT_FLOAT_EQ ((float) p.params[gain], -6.0f);
    EXPECT_FLOAT_EQ (p.slot (1).getPlainDefault(), -6.0f);
    EXPECT_FLOAT_EQ (p.slot (2).getPlainDefault(), 80.0f);
    EXPECT_FLOAT_EQ (p.slot (2).getDefaultValue(), 0.8f);

    // The built-in default state stays the construction values.
    const auto builtIn = p.defaults().getChildWithName (zelk::StateIds::params);
    EXPECT_FLOAT_EQ ((float) builtIn[gain], defaultGain);
    EXPECT_FLOAT_EQ ((float) builtIn[mix], defaultMix);
}

TEST_F (StateTest, DataFolderThatCannotBeCreatedLosesNothing)
{
    // A file where the maker's folder belongs: no data folder, no presets.
    ASSERT_TRUE (makerFolder().getParentDirectory().createDirectory());
    ASSERT_TRUE (makerFolder().replaceWithText ("in the way"));
    {
        StateTestProcessor p;
        expectFreshStart (p);
        EXPECT_FALSE ((bool) p.globalParams[initpresetcreated]); // nothing was written, so nothing is marked
        EXPECT_FLOAT_EQ ((float) p.params[mix], defaultMix);

        // The instance works as ever: its state goes to the host and back.
        p.params.setProperty (mix, 10.0, nullptr);
        const auto saved = p.chunk();
        p.params.setProperty (mix, 90.0, nullptr);
        p.restore (saved);
        EXPECT_FLOAT_EQ ((float) p.params[mix], 10.0f);
    }

    // Once the folder can be had, the next instance writes the preset after all.
    ASSERT_TRUE (makerFolder().deleteFile());
    StateTestProcessor p;
    EXPECT_TRUE (defaultInitFile().existsAsFile());
    EXPECT_TRUE ((bool) p.globalParams[initpresetcreated]);
}

TEST_F (StateTest, DataPathNamingAnExistingFolderHoldsThePresets)
{
    ASSERT_TRUE (elsewhere().createDirectory());
    ASSERT_TRUE (zelk::platform::RegistryStore::setValue (dataPathValue, elsewhere().getFullPathName()));

    {
        StateTestProcessor p;
        expectFreshStart (p);
    }
    EXPECT_TRUE (elsewhere().getChildFile ("Presets/Init.ksrapreset").existsAsFile());
    EXPECT_FALSE (defaultInitFile().exists());

    elsewhere().deleteRecursively();
}

TEST_F (StateTest, DataPathNamingAMissingFolderIsIgnored)
{
    ASSERT_TRUE (zelk::platform::RegistryStore::setValue (dataPathValue, elsewhere().getChildFile ("missing").getFullPathName()));

    {
        StateTestProcessor p;
        expectFreshStart (p);
    }
    EXPECT_TRUE (defaultInitFile().existsAsFile());
    EXPECT_FALSE (elsewhere().exists());
}

TEST_F (StateTest, TheInitFlagIsOnDiskAsSoonAsTheInitPresetIs)
{
    const auto flagOnDisk = []
    { return zelk::getSettingsFile()->getValue (initpresetcreated.toString(), "<missing>"); };

    {
        StateTestProcessor p;
        ASSERT_TRUE (defaultInitFile().existsAsFile());
        // While the instance lives, long before the settings file's delay:
        // a host killed now keeps the flag.
        EXPECT_EQ (flagOnDisk(), "1");
    }

    // An "Init" preset whose flag never reached the disk (an earlier
    // version's host killed between the two): the next start marks it.
    {
        auto settings = zelk::getSettingsFile();
        settings->removeValue (initpresetcreated.toString());
        ASSERT_TRUE (settings->save());
    }
    {
        StateTestProcessor p;
        EXPECT_EQ (flagOnDisk(), "1");
    }

    // Either way, a user who deletes it does not get it back.
    ASSERT_TRUE (defaultInitFile().deleteFile());
    StateTestProcessor p;
    EXPECT_FALSE (defaultInitFile().exists());
}

TEST_F (StateTest, ASettingsFileThatCannotBeReadNowBringsNoInitPresetBack)
{
    // The user deleted "Init" long ago, and the settings say it was made.
    // When the settings file cannot be read at an instance's start, its flag
    // is not known: no sign that "Init" was never made.
    const auto settings = zelk::getSettingsFileLocation();

    for (const auto& fault : kestra_test::passingFileFaults())
    {
        SCOPED_TRACE (fault.what);
        clearUserFolders();
        {
            StateTestProcessor first;
        }
        ASSERT_TRUE (defaultInitFile().deleteFile());
        const auto users = kestra_test::bytesOf (settings);

        {
            const kestra_test::ScopedPassingFileFault during { settings, fault };
            StateTestProcessor p;
            expectFreshStart (p);
            EXPECT_FLOAT_EQ ((float) p.params[mix], defaultMix) << "the built-in default state";
        }

        EXPECT_FALSE (defaultInitFile().exists()) << "written again";
        EXPECT_TRUE (kestra_test::bytesOf (settings) == users) << "the settings left as they lay";

        StateTestProcessor later;
        EXPECT_FALSE (defaultInitFile().exists());
    }

    // A file that lacks the flag gets its "Init" from the first instance
    // that can read it.
    clearUserFolders();
    {
        auto file = zelk::getSettingsFile();
        file->setValue (zelk::StateIds::guiscale.toString(), "150.0");
        ASSERT_TRUE (file->save());
    }
    {
        const kestra_test::ScopedFileCallFailure failure { settings, kestra_test::ScopedFileCallFailure::Call::open, EIO };
        StateTestProcessor p;
    }
    EXPECT_FALSE (defaultInitFile().exists());
    {
        StateTestProcessor p;
        EXPECT_TRUE ((bool) p.globalParams[initpresetcreated]);
    }
    EXPECT_TRUE (defaultInitFile().existsAsFile());
}
