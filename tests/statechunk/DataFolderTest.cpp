// The data folder, its subfolders, the preset names and the per-user registry
// store, in the private HOME that the test main sets up.

#include "framework/state/DataFolder.h"
#include "framework/state/GlobalSettings.h"
#include "platform/RegistryStore.h"
#include "platform/UserFolders.h"
#include "tests/common/FileBytes.h"
#include "tests/common/FileCallFailure.h"
#include "tests/common/HostileXml.h"
#include "tests/common/WriterChild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using zelk::platform::RegistryStore;

namespace
{
// The registry path that the data-folder lookup reads as an override. The registry test shows hive
// and key matched in any case, with "HKCU" accepted for the hive, so every spelling of it below
// reaches this one value.
const juce::String dataPathValue = "HKEY_CURRENT_USER\\Software\\Varnholt\\Kestra\\DataPath";

/** Starts and ends every test with no maker folder (so no data folder and no
    registry store) in the private application-data folder. */
class DataFolderTest : public ::testing::Test
{
protected:
    // Clearing before and after each test means a test that stops halfway leaves no folder or
    // store behind for the next one.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    // Deletes the maker folder, which holds the default data folder and, per the class comment,
    // the registry store. It also deletes the folder the override cases point at.
    static void clear()
    {
        makerFolder().deleteRecursively();
        otherFolder().deleteRecursively();
    }

    // The parent of the default data folder, found from the roaming application-data folder that
    // the test main places under the private home.
    static juce::File makerFolder() { return zelk::platform::getRoamingAppDataFolder ("Varnholt/Kestra").getChildFile ("Varnholt"); }
    static juce::File defaultDataFolder() { return makerFolder().getChildFile ("Kestra"); }
    // A folder outside the application-data folder, used as an override target; clear() removes
    // it, but not files beside it.
    static juce::File otherFolder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere"); }
};
} // namespace

TEST_F (DataFolderTest, DefaultFolderLiesInTheApplicationDataFolderAndIsCreated)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Guards against the tests touching a real user's data if the private home was not set up.
    ASSERT_TRUE (zelk::platform::getRoamingAppDataFolder ("Varnholt/Kestra").isAChildOf (home)); // never the real user's

    // The lookup creates the folder as a side effect, so it is a directory straight after the
    // call.
    const auto folder = zelk::getDataFolder();
    EXPECT_EQ (folder, defaultDataFolder());
    EXPECT_TRUE (folder.isDirectory());

    const auto presets = zelk::getPresetsFolder();
    EXPECT_EQ (presets, folder.getChildFile ("Presets"));
    EXPECT_TRUE (presets.isDirectory());
    // Unlike the data and presets folders, this subfolder is only checked for its path here, not
    // for being created.
    EXPECT_EQ (zelk::getDataSubfolder ("ColorSchemes"), folder.getChildFile ("ColorSchemes"));
    EXPECT_EQ (zelk::getInitPresetFile(), presets.getChildFile ("Init.ksrapreset"));
    // Only names the file; nothing writes the preset when the folder is looked up.
    EXPECT_FALSE (zelk::getInitPresetFile().exists());
}

TEST_F (DataFolderTest, TheDesktopsFolderListIsNeverRead)
{
    // Whatever lies in user-dirs.dirs' place (a pipe would hold a reader
    // for ever, /dev/zero would fill its memory), the data folder is found
    // without a look at it.
    const auto userDirs = zelk::platform::getUserConfigFolder().getChildFile ("user-dirs.dirs");
    ASSERT_TRUE (userDirs.getParentDirectory().createDirectory());
    // Each entry replaces the file with a different non-regular file, and the lookup must give the
    // default folder both times.
    const std::function<void()> puts[] = {
        [&]
        { ASSERT_EQ (mkfifo (userDirs.getFullPathName().toRawUTF8(), 0600), 0); },
        [&]
        { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (userDirs, true)); },
    };
    for (const auto& put : puts)
    {
        // Deleted before each put, because mkfifo fails on an existing path and the assertion
        // inside the lambda would stop the test.
        userDirs.deleteFile();
        put();
        EXPECT_EQ (zelk::getDataFolder(), defaultDataFolder());
        EXPECT_EQ (zelk::getPresetsFolder(), defaultDataFolder().getChildFile ("Presets"));
    }
    // The config folder is not under the maker folder, so clear() would leave this behind.
    userDirs.deleteFile();
}

TEST_F (DataFolderTest, DataPathMovesTheFolderOnlyWhenItNamesAnExistingFolder)
{
    ASSERT_TRUE (otherFolder().createDirectory());

    struct Case
    {
        const char* what;
        juce::String value;
        juce::File expected;
    };

    // Only an absolute path to an existing directory moves the folder; every other case falls back
    // to the default. The "a file" case names the store itself, which this same loop's setValue
    // has just written, so it exists as a regular file.
    const Case cases[] {
        { "existing folder", otherFolder().getFullPathName(), otherFolder() },
        { "missing folder", otherFolder().getChildFile ("missing").getFullPathName(), defaultDataFolder() },
        { "a file", RegistryStore::getStoreFile().getFullPathName(), defaultDataFolder() },
        { "relative path", "elsewhere", defaultDataFolder() },
        { "empty", "", defaultDataFolder() },
    };

    for (const auto& c : cases)
    {
        // Each case overwrites the one value; "<< c.what" labels a failure with the case.
        ASSERT_TRUE (RegistryStore::setValue (dataPathValue, c.value)) << c.what;
        EXPECT_EQ (zelk::getDataFolder(), c.expected) << c.what;
        // The presets folder always follows whatever data folder was chosen.
        EXPECT_EQ (zelk::getPresetsFolder(), c.expected.getChildFile ("Presets")) << c.what;
    }

    EXPECT_FALSE (otherFolder().getChildFile ("missing").exists()); // a missing override is never created
}

TEST_F (DataFolderTest, FoldersThatCannotBeCreatedAreInvalid)
{
    // A file where the maker's folder should be: nothing below it can be created.
    ASSERT_TRUE (makerFolder().getParentDirectory().createDirectory());
    // A regular file where the maker folder belongs makes every createDirectory below it fail.
    ASSERT_TRUE (makerFolder().replaceWithText ("not a folder"));

    // Each failure gives the default-constructed, invalid juce::File rather than a path that does
    // not exist.
    EXPECT_EQ (zelk::getDataFolder(), juce::File());
    EXPECT_EQ (zelk::getPresetsFolder(), juce::File());
    EXPECT_EQ (zelk::getDataSubfolder ("ColorSchemes"), juce::File());
    EXPECT_EQ (zelk::getInitPresetFile(), juce::File());

    // Second half: the data folder can now be made, but a file blocks "Presets".
    ASSERT_TRUE (makerFolder().deleteFile());
    ASSERT_TRUE (defaultDataFolder().createDirectory());
    ASSERT_TRUE (defaultDataFolder().getChildFile ("Presets").replaceWithText ("not a folder"));
    // The data folder stays valid even though its presets subfolder cannot be made.
    EXPECT_EQ (zelk::getDataFolder(), defaultDataFolder());
    EXPECT_EQ (zelk::getPresetsFolder(), juce::File());
    // An empty subfolder name gives the invalid file, even with a valid data folder.
    EXPECT_EQ (zelk::getDataSubfolder (""), juce::File());
}

TEST_F (DataFolderTest, PresetNamesUseBackslashesBelowThePresetsFolder)
{
    const auto presets = zelk::getPresetsFolder();
    // Guards the cases below, whose expected names assume a real presets folder.
    ASSERT_NE (presets, juce::File());

    struct Case
    {
        juce::File file;
        juce::String name;
    };

    // Below the presets folder, folders join with backslashes and only the final ".ksrapreset" is
    // dropped, so "Deep.one" keeps its inner dot. A file outside the folder gets its bare name,
    // with no folder part.
    const Case cases[] {
        { presets.getChildFile ("Vocals/Soft.ksrapreset"), "Vocals\\Soft" },
        { presets.getChildFile ("A/B/Deep.one.ksrapreset"), "A\\B\\Deep.one" },
        { presets.getChildFile ("Init.ksrapreset"), "Init" },
        { otherFolder().getChildFile ("Vocals/Outside.ksrapreset"), "Outside" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (zelk::presetNameForFile (c.file, presets), c.name) << c.file.getFullPathName();

    // Both separators are accepted and the extension is added, so both spellings give the same
    // file.
    EXPECT_EQ (zelk::presetFileForName ("Vocals\\Soft", presets), presets.getChildFile ("Vocals").getChildFile ("Soft.ksrapreset"));
    EXPECT_EQ (zelk::presetFileForName ("Vocals/Soft", presets), presets.getChildFile ("Vocals").getChildFile ("Soft.ksrapreset"));
    // A name that climbs out of the presets folder, an empty name and an invalid presets folder
    // each give the invalid file.
    EXPECT_EQ (zelk::presetFileForName ("..\\..\\escape", presets), juce::File());
    EXPECT_EQ (zelk::presetFileForName ("", presets), juce::File());
    EXPECT_EQ (zelk::presetFileForName ("Soft", juce::File()), juce::File());

    // Takes the part after the last separator of either kind: "Vocals/Sub\\Soft" gives "Soft".
    EXPECT_EQ (zelk::presetBaseName ("Vocals\\Soft"), "Soft");
    EXPECT_EQ (zelk::presetBaseName ("Vocals/Sub\\Soft"), "Soft");
    EXPECT_EQ (zelk::presetBaseName ("Init"), "Init");
}

TEST_F (DataFolderTest, RegistryStoreKeepsValuesOfTheCurrentUser)
{
    // clear() removed the store, so nothing exists yet and getValue returns the given fallback.
    EXPECT_FALSE (RegistryStore::valueExists (dataPathValue));
    EXPECT_EQ (RegistryStore::getValue (dataPathValue, "fallback"), "fallback");

    ASSERT_TRUE (RegistryStore::setValue (dataPathValue, "/some/where"));
    // A second value under another key, to show that deleting one leaves the other.
    ASSERT_TRUE (RegistryStore::setValue ("HKCU\\Software\\Varnholt\\Other\\Name", "two"));
    // The first successful write creates the store file.
    EXPECT_TRUE (RegistryStore::getStoreFile().existsAsFile());

    EXPECT_EQ (RegistryStore::getValue (dataPathValue), "/some/where");
    // Lower-case and "HKCU" spellings reach the same value.
    EXPECT_EQ (RegistryStore::getValue ("hkey_current_user\\software\\varnholt\\kestra\\datapath"), "/some/where");
    EXPECT_EQ (RegistryStore::getValue ("HKCU\\Software\\Varnholt\\Kestra\\DataPath"), "/some/where");
    EXPECT_EQ (RegistryStore::getValue ("HKEY_CURRENT_USER\\Software\\Varnholt\\Other\\Name"), "two");

    // Setting an existing value replaces its data.
    ASSERT_TRUE (RegistryStore::setValue (dataPathValue, "/replaced"));
    EXPECT_EQ (RegistryStore::getValue (dataPathValue), "/replaced");

    // Only the current user's hive exists.
    EXPECT_FALSE (RegistryStore::setValue ("HKEY_LOCAL_MACHINE\\Software\\Varnholt\\Kestra\\DataPath", "/x"));
    // The refused write left nothing behind.
    EXPECT_FALSE (RegistryStore::valueExists ("HKEY_LOCAL_MACHINE\\Software\\Varnholt\\Kestra\\DataPath"));
    // A path with nothing below the hive but one name is refused.
    EXPECT_FALSE (RegistryStore::setValue ("HKEY_CURRENT_USER\\NoKey", "/x"));

    // deleteValue is true only when the value was there, so the second call is false.
    EXPECT_TRUE (RegistryStore::deleteValue (dataPathValue));
    EXPECT_FALSE (RegistryStore::deleteValue (dataPathValue));
    EXPECT_FALSE (RegistryStore::valueExists (dataPathValue));
    // Deleting one value leaves the other.
    EXPECT_EQ (RegistryStore::getValue ("HKCU\\Software\\Varnholt\\Other\\Name"), "two");
}

TEST_F (DataFolderTest, UnreadableRegistryStoreHoldsNoValuesAndIsKeptWhenWritten)
{
    const auto store = RegistryStore::getStoreFile();
    // Where a store that cannot be parsed is moved when the next write starts a fresh one.
    const auto kept = store.getSiblingFile ("Registry.xml.unreadable");
    // A file beside the other folder, not inside it, so clear() does not remove it; the hostile
    // cases get its path.
    const auto other = otherFolder().getSiblingFile ("registry.dtd");

    // Each would move the data folder to the other folder, were it read.
    const auto entry = R"(<value path="HKEY_CURRENT_USER\Software\Varnholt\Kestra\DataPath" data="&x;"/>)";
    // 1u << 20 is 1,048,576 bytes, the size handed to the hostile-file builder.
    constexpr std::size_t storeBytes = 1u << 20;
    auto cases = kestra_test::hostileXmlFiles ("registry", entry, other.getFullPathName().toStdString(), storeBytes);
    cases.push_back ({ "truncated XML", R"(<?xml version="1.0"?><registry><value path=)" });
    cases.push_back ({ "random bytes", "random \x01\x02 bytes" });
    cases.push_back ({ "XML of another kind", R"(<?xml version="1.0"?><other/>)" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Needed in every round, because the previous round's write left a fresh store and a kept
        // copy.
        clear();
        ASSERT_TRUE (otherFolder().createDirectory());
        // The other file's text is built from the other folder's path, which clear() has just
        // removed and the line above made again.
        ASSERT_TRUE (other.replaceWithText (kestra_test::otherFileText (otherFolder().getFullPathName().toStdString())));
        ASSERT_TRUE (store.getParentDirectory().createDirectory());
        // Written byte for byte, so the check after reading can compare exactly.
        ASSERT_TRUE (store.replaceWithData (c.bytes.data(), c.bytes.size()));

        // An unreadable store reads as holding no values.
        EXPECT_FALSE (RegistryStore::valueExists (dataPathValue));
        EXPECT_EQ (zelk::getDataFolder(), defaultDataFolder());
        // Nothing to delete; the store must not be rewritten by the attempt.
        EXPECT_FALSE (RegistryStore::deleteValue (dataPathValue));
        EXPECT_TRUE (kestra_test::bytesOf (store) == c.bytes) << "reading leaves it as it lies";

        // Writing starts a fresh store, with the unreadable one beside it.
        ASSERT_TRUE (RegistryStore::setValue (dataPathValue, "/x"));
        EXPECT_EQ (RegistryStore::getValue (dataPathValue), "/x");
        // The kept copy holds exactly the bytes of the store that could not be read.
        EXPECT_TRUE (kestra_test::bytesOf (kept) == c.bytes);
    }
    // Lies outside otherFolder, so it is removed here.
    other.deleteFile();
}

TEST_F (DataFolderTest, AStoreThatCannotBeReadNowIsLeftAsItLies)
{
    const auto store = RegistryStore::getStoreFile();
    // A value never set, to show the refused write added nothing.
    const juce::String otherValue = "HKCU\\Software\\Varnholt\\Kestra\\Other";

    // Each fault fails reads of the store only while its scope lasts.
    for (const auto& fault : kestra_test::passingFileFaults())
    {
        SCOPED_TRACE (fault.what);
        clear();
        ASSERT_TRUE (otherFolder().createDirectory());
        ASSERT_TRUE (RegistryStore::setValue (dataPathValue, otherFolder().getFullPathName()));
        // The exact bytes before the fault, to show nothing touched the file.
        const auto users = kestra_test::bytesOf (store);

        {
            // While the fault holds, a write is refused rather than rebuilding the store from no
            // values, and getValue gives the fallback.
            const kestra_test::ScopedPassingFileFault during { store, fault };
            EXPECT_FALSE (RegistryStore::setValue (otherValue, "1")) << "a write would lose the values never read";
            EXPECT_FALSE (RegistryStore::deleteValue (dataPathValue));
            EXPECT_EQ (RegistryStore::getValue (dataPathValue, "none"), "none") << "no values for that call";
        }

        EXPECT_TRUE (kestra_test::bytesOf (store) == users) << "left byte for byte";
        // Only the store matches "Registry*", so no ".unreadable" copy was made, unlike a store
        // that reads but cannot be parsed.
        EXPECT_EQ (store.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Registry*").size(), 1) << "nothing set aside";
        // The failed read is not kept as an empty store; the value is read again once the fault
        // passes.
        EXPECT_EQ (zelk::getDataFolder(), otherFolder()) << "\"DataPath\" is there once the fault has passed";
        EXPECT_FALSE (RegistryStore::valueExists (otherValue));
    }
}

TEST_F (DataFolderTest, TheStoreIsReadOncePerChange)
{
    // Counts the reads of the store, as the system would make them.
    class CountingReads final : public zelk::platform::FileReadCalls
    {
    public:
        // Installs itself as the process's file-read hooks for its lifetime and counts opens of
        // the store path only; other paths pass through uncounted.
        explicit CountingReads (const juce::File& file)
            : path (file.getFullPathName().toStdString()) { zelk::platform::setFileReadCallsForTesting (this); }
        ~CountingReads() override { zelk::platform::setFileReadCallsForTesting (nullptr); }

        int open (const char* pathToOpen, int flags) noexcept override
        {
            if (path == pathToOpen)
                ++opened;
            return ::open (pathToOpen, flags);
        }

        ssize_t read (int descriptor, void* buffer, std::size_t numBytes) noexcept override { return ::read (descriptor, buffer, numBytes); }

        // Atomic, since any thread that reads through the hooks may bump it.
        std::atomic<int> opened { 0 };

    private:
        const std::string path;
    };

    const auto store = RegistryStore::getStoreFile();
    const auto another = otherFolder().getChildFile ("another");
    ASSERT_TRUE (otherFolder().createDirectory() && another.createDirectory());
    // The change that the first look-up must read once.
    ASSERT_TRUE (RegistryStore::setValue (dataPathValue, otherFolder().getFullPathName()));

    const CountingReads reads { store };
    const auto lookUps = [] (int times)
    {
        for (int i = 0; i < times; ++i)
            EXPECT_NE (zelk::getDataFolder(), juce::File());
    };

    // 1000 look-ups with one open shows the result is cached until the store changes.
    lookUps (1000);
    EXPECT_EQ (reads.opened.load(), 1) << "read once after the change";
    EXPECT_EQ (zelk::getDataFolder(), otherFolder());

    // Another process changes it: seen at the next look-up, read once more.
    const auto other = kestra_test::startWriterChild ({ "store", "DataPath", another.getFullPathName() });
    ASSERT_NE (other, nullptr);
    // Up to 20 s for the child to finish before the check.
    ASSERT_TRUE (other->waitForProcessToFinish (20000));
    EXPECT_EQ (zelk::getDataFolder(), another);
    lookUps (1000);
    EXPECT_EQ (reads.opened.load(), 2);

    // A hand edit in place, same inode and same size.
    auto text = store.loadFileAsString();
    ASSERT_TRUE (text.contains ("another"));
    text = text.replace ("another", "Another");
    ASSERT_TRUE (another.getSiblingFile ("Another").createDirectory());
    {
        // Writing from position 0 with text of the same length overwrites the file in place
        // instead of replacing it.
        juce::FileOutputStream inPlace { store };
        ASSERT_TRUE (inPlace.openedOk());
        ASSERT_TRUE (inPlace.setPosition (0) && inPlace.writeText (text, false, false, nullptr));
    }
    EXPECT_EQ (zelk::getDataFolder(), another.getSiblingFile ("Another"));
    // One more open for the hand edit, three in all.
    EXPECT_EQ (reads.opened.load(), 3);
}

TEST_F (DataFolderTest, ProcessesSettingValuesAtOnceLoseNoneOfThem)
{
    // Two other processes and this one change the store over and over at
    // the same time, each adding a value of its own with every change: a
    // change that undid another's would lose that value for good.
    constexpr int changes = 40;
    // Each writer's values are this prefix, its own name and a number from 1 to 40.
    const juce::String key = "HKCU\\Software\\Varnholt\\Kestra\\";
    const auto a = kestra_test::startWriterChild ({ "store-repeat", "FromA", juce::String (changes) });
    const auto b = kestra_test::startWriterChild ({ "store-repeat", "FromB", juce::String (changes) });
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // This process writes while both children do, so the three writers' changes interleave.
    for (int n = 1; n <= changes; ++n)
        EXPECT_TRUE (RegistryStore::setValue (key + "FromTest" + juce::String (n), juce::String (n)));

    // Up to 60 s for each child.
    ASSERT_TRUE (a->waitForProcessToFinish (60000) && b->waitForProcessToFinish (60000));
    EXPECT_EQ (a->getExitCode(), 0u);
    EXPECT_EQ (b->getExitCode(), 0u);

    // All 3 × 40 = 120 values must be present, so no writer's change undid another's.
    for (const auto* name : { "FromA", "FromB", "FromTest" })
        for (int n = 1; n <= changes; ++n)
            EXPECT_EQ (RegistryStore::getValue (key + name + juce::String (n)), juce::String (n)) << name << n;
    // No ".kestra-*" temporary files are left in the store's folder once all writers have
    // finished.
    EXPECT_EQ (RegistryStore::getStoreFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".kestra-*"), 0);
}

TEST_F (DataFolderTest, TheUsersFolderInDotConfigStaysInUseBesideAnotherMakersFolder)
{
    // $XDG_CONFIG_HOME holds the maker's folder with another product in it;
    // the user's presets and settings lie in ~/.config, where earlier
    // versions kept them.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto dotConfig = home.getChildFile (".config");
    const auto xdg = home.getChildFile ("xdg");
    // Kept so the variable can be set back at the end.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // XDG_CONFIG_HOME gets a maker folder holding only another product.
    ASSERT_TRUE (xdg.getChildFile ("Varnholt/Other").createDirectory());
    ASSERT_TRUE (dotConfig.getChildFile ("Varnholt/Kestra/Presets").createDirectory());
    ASSERT_TRUE (dotConfig.getChildFile ("Varnholt/Kestra/Presets/Bass.ksrapreset").replaceWithText ("the user's"));
    // The final 1 overwrites any existing value.
    setenv ("XDG_CONFIG_HOME", xdg.getFullPathName().toRawUTF8(), 1);

    const auto users = dotConfig.getChildFile ("Varnholt/Kestra");
    // The data folder is the one in ~/.config that holds the user's presets, not one under
    // XDG_CONFIG_HOME.
    EXPECT_EQ (zelk::getDataFolder(), users);
    EXPECT_TRUE (zelk::getPresetsFolder().getChildFile ("Bass.ksrapreset").existsAsFile());
    EXPECT_EQ (zelk::getSettingsFileLocation(), users.getChildFile ("Kestra.settings"));
    // The store follows XDG_CONFIG_HOME even though the data folder does not.
    EXPECT_EQ (RegistryStore::getStoreFile(), xdg.getChildFile ("Varnholt/Registry.xml")) << "no store in ~/.config: the config folder's";

    setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    // Both trees are made here in the home, so they are removed here.
    xdg.deleteRecursively();
    dotConfig.getChildFile ("Varnholt").deleteRecursively();
}
