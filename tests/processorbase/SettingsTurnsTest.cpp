// The turns that saves of the shared files take with other processes: a
// lock that another process holds never holds up the host's thread, and what
// could not be saved is saved once the lock is free; whatever lies in the
// lock file's place never stops saves.

#include "BaseTestProcessor.h"

#include "framework/state/DataFolder.h"
#include "platform/ExclusiveFileLock.h"
#include "platform/RegistryStore.h"
#include "tests/common/FileWriteFault.h"
#include "tests/common/WriterChild.h"

#include <functional>
#include <optional>
#include <unistd.h>

using namespace basetest;
namespace ids = zelk::StateIds;

namespace
{
juce::String storedOnDisk (const juce::Identifier& key)
{
    return zelk::getSettingsFile()->getValue (key.toString(), "<missing>");
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Delivers messages as they come for that long (a stretch in which the
    delayed save comes and must not write); the longest that any one of them
    held the message thread, in ms. */
double longestMessageDuring (double ms)
{
    double longest = 0.0;
    const auto end = now() + ms;

    while (now() < end)
    {
        const auto start = now();

        if (juce::dispatchNextMessageOnSystemQueue (true))
            longest = juce::jmax (longest, now() - start);
        else
            juce::Thread::sleep (1);
    }

    return longest;
}
} // namespace

TEST_F (ProcessorBaseTest, ALockHeldElsewhereNeverHoldsUpTheHostAndTheSaveLandsOnceFree)
{
    // Another host stopped in the middle of its turn with the settings file.
    const auto location = zelk::getSettingsFileLocation();
    ASSERT_TRUE (location.getParentDirectory().createDirectory());
    std::optional<kestra_test::ScopedLockInAnotherProcess> otherHost;
    otherHost.emplace (zelk::platform::lockFileFor (location));
    ASSERT_TRUE (otherHost->isHeld());

    // A first start: the defaults, the "Init" preset and its flag, which is
    // saved at once. Waiting for the lock, it took two waits of 2 s.
    const auto startedAt = now();
    auto proc = std::make_unique<BaseTestProcessor>();
    EXPECT_LT (now() - startedAt, 1000.0) << "the start-up waited for the lock";
    EXPECT_TRUE (zelk::getInitPresetFile().existsAsFile());

    // A change, whose delayed save comes on the message thread.
    proc->globalParams.setProperty (ids::guiscale, 150.0, nullptr);
    EXPECT_LT (longestMessageDuring (3500.0), 500.0) << "a save waited for the lock on the message thread";
    EXPECT_FALSE (location.existsAsFile()) << "written past the lock";

    // The other host dies: with no further change, and the instance still
    // open, what could not be saved reaches the disk.
    otherHost->release();
    EXPECT_TRUE (kestra_test::runMessagesUntil ([]
        { return storedOnDisk (ids::guiscale) == "150.0" && storedOnDisk (ids::initpresetcreated) == "1"; },
        30000.0));

    // The instance's last save waits for the lock, within a bound.
    otherHost.emplace (zelk::platform::lockFileFor (location));
    ASSERT_TRUE (otherHost->isHeld());
    proc->globalParams.setProperty (ids::tooltips, false, nullptr);
    const auto endedAt = now();
    proc.reset();
    EXPECT_LT (now() - endedAt, 10000.0);
    EXPECT_EQ (storedOnDisk (ids::tooltips), "1") << "written past the lock";
}

TEST_F (ProcessorBaseTest, WhatLiesInTheLocksPlaceNeverStopsSaves)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto outside = home.getChildFile ("outside");
    const auto storeValue = juce::String ("HKCU\\Software\\Varnholt\\Kestra\\Colour");

    struct Writer
    {
        const char* what;
        std::function<juce::File()> target;
        std::function<bool (const juce::String&)> write;
        std::function<juce::String()> read;
    };

    const Writer writers[] = {
        { "the settings file", []
            { return zelk::getSettingsFileLocation(); },
            [] (const juce::String& value)
            {
                auto settings = zelk::getSettingsFile();
                settings->setValue (ids::guicolorscheme.toString(), value);
                return settings->save();
            },
            []
            { return storedOnDisk (ids::guicolorscheme); } },
        { "the registry store", []
            { return zelk::platform::RegistryStore::getStoreFile(); },
            [&storeValue] (const juce::String& value)
            { return zelk::platform::RegistryStore::setValue (storeValue, value); },
            [&storeValue]
            { return zelk::platform::RegistryStore::getValue (storeValue, "<missing>"); } },
    };

    struct Place
    {
        const char* what;
        std::function<void (const juce::File& lock)> put;
        bool anotherAccountsFile = false;
    };

    const Place places[] = {
        { "a folder", [] (const juce::File& lock)
            { ASSERT_TRUE (lock.createDirectory()); } },
        { "a link that points nowhere, outside the folder", [&] (const juce::File& lock)
            { ASSERT_EQ (::symlink (outside.getChildFile ("lock").getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()), 0); } },
        { "another account's lock file (root's, 0644)", [] (const juce::File& lock)
            {
                ASSERT_TRUE (lock.create());
                ASSERT_EQ (::chown (lock.getFullPathName().toRawUTF8(), 12345, 12345), 0);
                ASSERT_EQ (::chmod (lock.getFullPathName().toRawUTF8(), 0644), 0);
            },
            true },
    };

    for (const auto& writer : writers)
    {
        for (const auto& place : places)
        {
            SCOPED_TRACE (std::string (writer.what) + ", " + place.what);
            clearUserFolders();
            outside.deleteRecursively();
            ASSERT_TRUE (outside.createDirectory());
            ASSERT_TRUE (writer.target().getParentDirectory().createDirectory());
            const auto lock = zelk::platform::lockFileFor (writer.target());
            place.put (lock);

            {
                // This process, as root, could open any file for writing:
                // the open answers as it does for the user.
                std::optional<kestra_test::ScopedFileWriteFault> asTheUser;
                if (place.anotherAccountsFile)
                    asTheUser.emplace (kestra_test::FileWriteFault { "", kestra_test::FileWriteFault::Call::lockOpen, EACCES });

                EXPECT_TRUE (writer.write ("dark"));
                EXPECT_TRUE (writer.write ("bright")) << "and again";
            }

            EXPECT_EQ (writer.read(), "bright");
            EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing made outside the folder";
        }
    }

    outside.deleteRecursively();
}
