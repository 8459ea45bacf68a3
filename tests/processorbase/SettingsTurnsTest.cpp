// The turns that saves of the shared files take with other processes:
// whatever lies in the lock file's place never stops saves.

#include "BaseTestProcessor.h"

#include "platform/ExclusiveFileLock.h"
#include "platform/RegistryStore.h"
#include "tests/common/FileWriteFault.h"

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
} // namespace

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
