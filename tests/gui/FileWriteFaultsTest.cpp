// Every file the plug-in writes, under every way a disk can fail a write: the
// settings file, the registry store, the "Init" preset, a preset saved from
// the menu and an export. After each failed write the user's file is as it
// was, byte for byte, no temporary file is left beside it, and the writer
// says it failed (where the user asked for the write, with the reason).

#include "gui/PresetManagerFixture.h"

#include "common/FileBytes.h"
#include "common/FileWriteFault.h"
#include "common/ScopedFileSizeLimit.h"
#include "framework/state/DataFolder.h"
#include "framework/state/GlobalSettings.h"
#include "platform/RegistryStore.h"

#include <functional>
#include <optional>

namespace
{
using namespace preset_test;
using zelk::platform::RegistryStore;

const juce::String dataPathValue = "HKCU\\Software\\Varnholt\\Kestra\\DataPath";

/** One way a write fails: a fault of the write calls, or a real short write
    (a file-size limit, as a full disk gives it). */
struct Fault
{
    std::string what;
    std::optional<kestra_test::FileWriteFault> call;
    rlim_t sizeLimit = 0;
    juce::String reason; // as the user reads it

    /** The fault for the life of the object. */
    struct Scope
    {
        explicit Scope (const Fault& fault)
        {
            if (fault.call)
                calls.emplace (*fault.call);
            if (fault.sizeLimit > 0)
                limit.emplace (fault.sizeLimit);
        }

        std::optional<kestra_test::ScopedFileWriteFault> calls;
        std::optional<kestra_test::ScopedFileSizeLimit> limit;
    };
};

std::vector<Fault> faults()
{
    std::vector<Fault> all;
    for (const auto& call : kestra_test::fileWriteFaults())
        all.push_back ({ call.what, call, 0, juce::String (juce::CharPointer_UTF8 (std::strerror (call.error))) });
    all.push_back ({ "a real short write at a file-size limit", std::nullopt, 64, "File too large" });
    return all;
}

/** One writer of the plug-in: what it writes, how the user's file is put
    there first, and the write, which returns its failure as the user (or
    the caller) learns it: empty when it says it succeeded. */
struct Writer
{
    const char* what;
    std::function<juce::File()> target;
    std::function<void()> putUsersFile;
    std::function<juce::String()> write;
    bool forTheUser = false; // the user asked for it, and reads why it failed
};

struct WritersFixture : ManagerFixture
{
    WritersFixture()
    {
        exports.createDirectory();
        elsewhere.createDirectory();
    }

    ~WritersFixture() { elsewhere.deleteRecursively(); }

    std::vector<Writer> writers()
    {
        return {
            { "the settings file", []
                { return zelk::getSettingsFileLocation(); },
                []
                {
                    auto users = zelk::getSettingsFile();
                    users->setValue (ids::guiscale.toString(), "150.0");
                    ASSERT_TRUE (users->save());
                },
                []
                {
                    // Another host's file object, saving a change of its own.
                    auto other = zelk::getSettingsFile();
                    other->setValue (ids::guiscale.toString(), "90.0");
                    return other->save() ? juce::String() : juce::String ("not saved");
                } },
            { "the registry store", []
                { return RegistryStore::getStoreFile(); },
                [this]
                { ASSERT_TRUE (RegistryStore::setValue (dataPathValue, elsewhere.getFullPathName())); },
                []
                { return RegistryStore::setValue (dataPathValue, "/somewhere/else") ? juce::String() : juce::String ("not set"); } },
            { "the Init preset", []
                { return zelk::getInitPresetFile(); },
                [this]
                {
                    // As on a first start: no preset and no flag (once the
                    // instance has heard of the flag an earlier write set).
                    kestra_test::pumpMessages();
                    zelk::getInitPresetFile().deleteFile();
                    processor.globalParams.removeProperty (ids::initpresetcreated, nullptr);
                },
                []
                {
                    basetest::BaseTestProcessor starting;
                    const bool written = zelk::getInitPresetFile().existsAsFile();
                    const bool marked = (bool) starting.globalParams[ids::initpresetcreated];
                    return written && marked ? juce::String() : (written || marked ? juce::String ("half done") : juce::String ("not written"));
                } },
            { "a preset saved over another", [this]
                { return tree.root.getChildFile ("bass.ksrapreset"); },
                [this]
                { tree.add ("bass.ksrapreset", "the old bass"); },
                [this]
                {
                    told.clear();
                    save ("bass");
                    if (pendingQuestion != nullptr)
                        std::exchange (pendingQuestion, nullptr) (1);
                    return told.empty() ? juce::String() : told[0].message;
                },
                true },
            { "an export over an earlier one", [this]
                { return exports.getChildFile ("Soft.ksrapreset"); },
                [this]
                { ASSERT_TRUE (exports.getChildFile ("Soft.ksrapreset").replaceWithText ("the old export")); },
                [this]
                {
                    told.clear();
                    manager->exportFilesChosen ({ exports.getChildFile ("Soft.ksrapreset") });
                    return told.empty() ? juce::String() : told[0].message;
                },
                true },
        };
    }

    const juce::File exports = tree.root.getParentDirectory().getChildFile ("Exports");
    const juce::File elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere");
};

int temporaryFilesBeside (const juce::File& file)
{
    return file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".kestra-*");
}

/** The notes that exports and saved presets leave of their temporary files
    while they write them (in the settings file's folder). */
int notesOfWrites()
{
    return zelk::getSettingsFileLocation().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".kestra-*.export");
}

TEST (FileWriteFaults, EveryWriterLeavesTheUsersFileAsItWasAndSaysSo)
{
    WritersFixture f;

    for (const auto& writer : f.writers())
    {
        for (const auto& fault : faults())
        {
            SCOPED_TRACE (std::string (writer.what) + ", " + fault.what);
            writer.putUsersFile();
            const auto target = writer.target();
            const auto users = kestra_test::bytesOf (target);

            juce::String failure;
            {
                const Fault::Scope during { fault };
                failure = writer.write();
            }

            EXPECT_TRUE (kestra_test::bytesOf (target) == users) << "byte for byte";
            EXPECT_EQ (temporaryFilesBeside (target), 0) << "no temporary file left";
            EXPECT_EQ (notesOfWrites(), 0) << "no note of it left";
            EXPECT_TRUE (failure.isNotEmpty()) << "told it was written";

            if (writer.forTheUser)
            {
                EXPECT_TRUE (failure.contains (fault.reason)) << failure;
            }
        }

        // Once the disk is well again, the same write succeeds.
        SCOPED_TRACE (writer.what);
        writer.putUsersFile();
        EXPECT_EQ (writer.write(), juce::String());
        EXPECT_EQ (temporaryFilesBeside (writer.target()), 0);
    }
}

TEST (FileWriteFaults, EveryWriterWritesOnFileSystemsWithoutModesFlushesOrLocks)
{
    // A FAT stick through FUSE, a disk that cannot flush, a cluster file
    // system without its lock option, a lock file root left behind: each
    // writer saves over the user's file as ever.
    WritersFixture f;

    for (const auto& writer : f.writers())
    {
        for (const auto& answer : kestra_test::fileSystemAnswersThatFailNoSave())
        {
            SCOPED_TRACE (std::string (writer.what) + ", " + answer.what);
            writer.putUsersFile();
            const auto users = kestra_test::bytesOf (writer.target());

            {
                const kestra_test::ScopedFileWriteFault during { answer };
                EXPECT_EQ (writer.write(), juce::String());
            }

            EXPECT_FALSE (kestra_test::bytesOf (writer.target()) == users) << "the new content is there";
            EXPECT_EQ (temporaryFilesBeside (writer.target()), 0);
        }
    }
}

TEST (FileWriteFaults, AFolderThatCannotBeFlushedStillHoldsTheWrittenFile)
{
    // The file is in place by then: the save has happened, and says so.
    WritersFixture f;
    const kestra_test::FileWriteFault folderFlush { "flushing the folder fails", kestra_test::FileWriteFault::Call::folderSync, EIO };

    for (const auto& writer : f.writers())
    {
        SCOPED_TRACE (writer.what);
        writer.putUsersFile();
        const auto users = kestra_test::bytesOf (writer.target());

        {
            const kestra_test::ScopedFileWriteFault during { folderFlush };
            EXPECT_EQ (writer.write(), juce::String());
            EXPECT_GT (during.failures(), 0);
        }

        EXPECT_FALSE (kestra_test::bytesOf (writer.target()) == users) << "the new content is there";
        EXPECT_EQ (temporaryFilesBeside (writer.target()), 0);
    }
}
} // namespace
