// What writers killed in the middle of a save (a host that crashed or was
// killed then) leave in the folders the plug-in owns, and the sweep that the
// first instance of a process starts to remove it: on a worker of its own,
// so that neither a big folder nor a disk that does not answer holds the
// host's thread, and never in a folder the user picked. The leftovers are
// the temporary files of real writers, killed while writing.

#include "StateTestProcessor.h"

#include "framework/state/GlobalSettings.h"
#include "framework/state/LeftoverSweep.h"
#include "platform/FileReadCalls.h"
#include "platform/RegistryStore.h"
#include "tests/common/MessagePump.h"
#include "tests/common/WriterChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

using namespace statetest;
using kestra_test::setRested;

namespace
{
/** Long enough for any leftover to be taken (see platform/SafeFileWrite.h). */
constexpr int twoHours = 7200;
/** Far longer than anything here takes even under a sanitizer on a busy
    machine; reached only when something is wrong. */
constexpr auto failureTimeout = std::chrono::seconds (20);

/** A copy of a killed writer's temporary file in another folder. */
juce::File copiedTo (const juce::File& temporary, const juce::File& folder)
{
    const auto copy = folder.getChildFile (temporary.getFileName());
    EXPECT_TRUE (folder.createDirectory() && temporary.copyFileTo (copy) && setRested (copy, twoHours));
    return copy;
}

bool waitForTheSweep()
{
    return kestra_test::runMessagesUntil ([]
        { return ! zelk::LeftoverSweep::isRunning(); });
}

/** Opening one folder holds the thread that opens it, as a network disk
    that does not answer holds it, until the test lets it go (or the
    failure time-out has passed); every other open and read goes to the
    system. */
class HeldFolder final : public zelk::platform::FileReadCalls
{
public:
    explicit HeldFolder (const juce::File& folderToHold)
        : path (folderToHold.getFullPathName().toStdString())
    {
        zelk::platform::setFileReadCallsForTesting (this);
    }

    /** Call only once the held thread has gone on (the sweep has ended). */
    ~HeldFolder() override
    {
        letGo();
        zelk::platform::setFileReadCallsForTesting (nullptr);
    }

    HeldFolder (const HeldFolder&) = delete;
    HeldFolder& operator= (const HeldFolder&) = delete;

    int open (const char* pathToOpen, int flags) noexcept override
    {
        if ((flags & O_DIRECTORY) != 0 && path == pathToOpen)
        {
            std::unique_lock lock (mutex);
            holder = std::this_thread::get_id();
            held = true;
            changed.notify_all();
            timedOut = ! changed.wait_for (lock, failureTimeout, [this]
                { return released; });
        }

        return ::open (pathToOpen, flags);
    }

    ssize_t read (int descriptor, void* buffer, std::size_t numBytes) noexcept override
    {
        return ::read (descriptor, buffer, numBytes);
    }

    /** Waits until a thread is held there; false if none comes. */
    [[nodiscard]] bool waitUntilHeld()
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, failureTimeout, [this]
            { return held; });
    }

    void letGo()
    {
        {
            const std::scoped_lock lock (mutex);
            released = true;
        }
        changed.notify_all();
    }

    /** The thread that was held, and whether it had to give up waiting. */
    [[nodiscard]] std::thread::id heldThread()
    {
        const std::scoped_lock lock (mutex);
        return holder;
    }

    [[nodiscard]] bool heldUntilTimedOut()
    {
        const std::scoped_lock lock (mutex);
        return timedOut;
    }

private:
    const std::string path;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false, timedOut = false; // under mutex
    std::thread::id holder; // under mutex
};
} // namespace

TEST_F (StateTest, AnInstanceStartingSweepsTheFoldersItOwnsAndNoOther)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto settings = zelk::getSettingsFileLocation();
    const auto store = zelk::platform::RegistryStore::getStoreFile();
    const auto presets = presetsFolder();
    const auto exports = home.getChildFile ("Exports");
    const auto newFolder = home.getChildFile ("New folder");
    const auto shared = home.getChildFile ("Shared");
    ASSERT_TRUE (exports.createDirectory() && newFolder.createDirectory() && shared.createDirectory());
    {
        // The user's settings, which name the last export folder.
        auto file = zelk::getSettingsFile();
        file->setValue (zelk::StateIds::lastexportfolder.toString(), exports.getFullPathName());
        ASSERT_TRUE (file->save());
    }

    // Hosts killed while saving the settings, the store and a preset in a
    // subfolder: all in folders the plug-in owns.
    ASSERT_TRUE (presets.getChildFile ("Vocals").createDirectory());
    const juce::File owned[] = {
        kestra_test::temporaryFileOfAKilledWriter (settings),
        kestra_test::temporaryFileOfAKilledWriter (store),
        kestra_test::temporaryFileOfAKilledWriter (presets.getChildFile ("Vocals/Soft.ksrapreset")),
    };
    for (const auto& file : owned)
        ASSERT_TRUE (file.existsAsFile() && setRested (file, twoHours));

    // Earlier versions' temporary files of the settings file and the store.
    const auto earlierSettings = settings.getSiblingFile ("Kestra_temp5e1f.settings");
    const auto earlierStore = store.getSiblingFile ("Registry_temp7c.xml");
    for (const auto& file : { earlierSettings, earlierStore })
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES>") && setRested (file, twoHours));

    // A host killed while exporting into a folder the user has just made:
    // its temporary file lies where no sweep walks, and its note in the
    // settings file's folder.
    const auto ofTheExport = kestra_test::temporaryFileOfAKilledWriter (newFolder.getChildFile ("Loud.ksrapreset"), 4096, "stall-export");
    ASSERT_TRUE (ofTheExport.existsAsFile() && setRested (ofTheExport, twoHours));
    const auto notes = settings.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".kestra-*.export");
    ASSERT_EQ (notes.size(), 1);
    ASSERT_TRUE (setRested (notes[0], twoHours));

    // What the sweep does not read: a folder the user picked (the last export
    // folder), a folder beside the presets linked into them, a folder seven
    // down.
    const auto inTheExportFolder = kestra_test::temporaryFileOfAKilledWriter (exports.getChildFile ("Soft.ksrapreset"));
    ASSERT_TRUE (inTheExportFolder.existsAsFile() && setRested (inTheExportFolder, twoHours));
    const auto throughALink = copiedTo (owned[2], shared);
    ASSERT_EQ (::symlink (shared.getFullPathName().toRawUTF8(), presets.getChildFile ("Shared").getFullPathName().toRawUTF8()), 0);
    const auto tooDeep = copiedTo (owned[2], presets.getChildFile ("1/2/3/4/5/6/7"));

    // A host still saving a preset.
    const auto stillWriting = kestra_test::startWriterChild ({ "stall", presets.getChildFile ("Bass.ksrapreset").getFullPathName(), "4096" });
    ASSERT_NE (stillWriting, nullptr);
    const auto ofTheLiveWriter = kestra_test::waitForTemporaryFileIn (presets);
    ASSERT_TRUE (ofTheLiveWriter.existsAsFile() && setRested (ofTheLiveWriter, twoHours));

    {
        StateTestProcessor p;
        ASSERT_TRUE (waitForTheSweep());
    }

    for (const auto& file : owned)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    EXPECT_FALSE (earlierSettings.exists());
    EXPECT_FALSE (earlierStore.exists());
    EXPECT_FALSE (ofTheExport.exists()) << "found from its note";
    EXPECT_FALSE (notes[0].exists()) << "the note goes with it";

    EXPECT_TRUE (inTheExportFolder.existsAsFile()) << "the last export folder is not walked";
    EXPECT_TRUE (throughALink.existsAsFile()) << "a link out of the presets is not followed";
    EXPECT_TRUE (tooDeep.existsAsFile());
    EXPECT_TRUE (ofTheLiveWriter.existsAsFile()) << "a host still at work";
    EXPECT_EQ (zelk::getSettingsFile()->getValue (zelk::StateIds::lastexportfolder.toString()), exports.getFullPathName()) << "the settings themselves stay";

    stillWriting->kill();
    stillWriting->waitForProcessToFinish (20000);
    for (const auto& folder : { exports, newFolder, shared })
        folder.deleteRecursively();
}

TEST_F (StateTest, TheHostsThreadGoesOnWhileTheSweepIsHeldInAFolder)
{
    const auto presets = presetsFolder();
    const auto leftover = kestra_test::temporaryFileOfAKilledWriter (presets.getChildFile ("Soft.ksrapreset"));
    ASSERT_TRUE (leftover.existsAsFile() && setRested (leftover, twoHours));

    // The presets folder does not answer, as a network disk that has gone.
    HeldFolder heldPresets { presets };
    {
        StateTestProcessor p;

        // The constructor has returned, with the sweep held behind it.
        ASSERT_TRUE (heldPresets.waitUntilHeld());
        EXPECT_NE (heldPresets.heldThread(), std::this_thread::get_id());
        EXPECT_TRUE (zelk::LeftoverSweep::isRunning());
        EXPECT_TRUE (leftover.existsAsFile());

        // The instance works meanwhile.
        p.hostSets (1, 1.0f);
        EXPECT_FLOAT_EQ ((float) p.params[gain], 12.0f);

        heldPresets.letGo();
        ASSERT_TRUE (waitForTheSweep());
        EXPECT_FALSE (leftover.exists()) << "the sweep goes on once the disk answers";
    }
    EXPECT_FALSE (heldPresets.heldUntilTimedOut());
}

TEST_F (StateTest, TheLastInstanceGoingStopsTheSweepAndWaitsForItBoundedly)
{
    const auto settings = zelk::getSettingsFileLocation();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());

    // A sweep under way: the instance's end stops it and waits for it, so
    // that no thread of the plug-in outlives its last instance.
    {
        HeldFolder heldSettingsFolder { settings.getParentDirectory() };
        auto p = std::make_unique<StateTestProcessor>();
        ASSERT_TRUE (heldSettingsFolder.waitUntilHeld());

        heldSettingsFolder.letGo();
        p.reset();
        EXPECT_FALSE (zelk::LeftoverSweep::isRunning()) << "ended with the instance";
    }

    // A sweep held in the system past the wait: the instance goes all the
    // same, and the sweep, once the system lets it go, stops where it is.
    const auto inPresets = kestra_test::temporaryFileOfAKilledWriter (presetsFolder().getChildFile ("Soft.ksrapreset"));
    ASSERT_TRUE (inPresets.existsAsFile() && setRested (inPresets, twoHours));
    HeldFolder heldSettingsFolder { settings.getParentDirectory() };
    auto p = std::make_unique<StateTestProcessor>();
    ASSERT_TRUE (heldSettingsFolder.waitUntilHeld());

    p.reset();
    EXPECT_FALSE (heldSettingsFolder.heldUntilTimedOut()) << "the instance's end waited for a sweep held in the system";
    EXPECT_TRUE (zelk::LeftoverSweep::isRunning()) << "still held";

    heldSettingsFolder.letGo();
    ASSERT_TRUE (waitForTheSweep());
    EXPECT_TRUE (inPresets.existsAsFile()) << "a stopped sweep goes no further";
}
