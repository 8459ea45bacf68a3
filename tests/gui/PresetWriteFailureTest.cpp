// A save or an export whose file cannot be written, as the user meets it: a
// message naming the file and the reason, the preset name and the remembered
// export folder as they were, and nothing written anywhere. The failures are
// real ones that the tests' root user cannot write past.

#include "gui/PresetManagerFixture.h"

#include "common/MessagePump.h"
#include "common/ScopedFileSizeLimit.h"
#include "common/ScopedOutOfDescriptors.h"
#include "framework/state/LeftoverSweep.h"

#include <map>
#include <optional>

namespace
{
using namespace preset_test;

// Every file below the folder with its bytes, hidden ones included.
std::map<juce::String, juce::String> filesBelow (const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        files[file.getFullPathName()] = file.loadFileAsString();
    return files;
}

struct FailingWrite
{
    const char* what;
    bool save; // else an export
    const char* name; // typed into the save dialog, or chosen below the export folder
    const char* file; // written, below the presets or the export folder
    const char* reason; // in the message
    rlim_t sizeLimit = 0; // a full disk
    bool noFreeFileHandles = false; // the folder is there, but no new file can be opened in it
};

// A manager whose presets folder holds a regular file "notes" and the preset
// "bass", beside an export folder that holds a regular file "notes" too.
struct FailureFixture : ManagerFixture
{
    FailureFixture()
    {
        exports.createDirectory();
        tree.add ("notes", "a file where a folder would be");
        tree.add ("bass.ksrapreset", "the old bass");
        exports.getChildFile ("notes").replaceWithText ("a file where a folder would be");
    }

    // Each write fails: the message names the file and the reason, and the
    // name, the remembered export folder, the files and the undo history
    // are as they were.
    void run (const FailingWrite& c)
    {
        processor.params.setProperty (ids::progname, "Before", nullptr);
        processor.params.setProperty (ids::presetundotimestamp, 0, nullptr);
        processor.globalParams.setProperty (ids::lastexportfolder, base.getFullPathName(), nullptr);
        processor.undoManager.clearUndoHistory();
        told.clear();
        const auto before = filesBelow (base);
        const auto file = (c.save ? tree.root : exports).getChildFile (c.file);

        // The processor's start-up sweep reads on a worker of its own: it has
        // ended before the process runs out of descriptors, so that none it
        // gives back opens a gap below the limit.
        ASSERT_TRUE (kestra_test::runMessagesUntil ([]
            { return ! zelk::LeftoverSweep::isRunning(); }));

        {
            std::optional<kestra_test::ScopedFileSizeLimit> fullDisk;
            if (c.sizeLimit > 0)
                fullDisk.emplace (c.sizeLimit);
            std::optional<kestra_test::ScopedOutOfDescriptors> handlesTaken;
            if (c.noFreeFileHandles)
                handlesTaken.emplace();

            if (c.save)
            {
                save (c.name);
                if (pendingQuestion != nullptr)
                    std::exchange (pendingQuestion, nullptr) (1);
            }
            else
            {
                manager->exportFilesChosen ({ exports.getChildFile (c.name) });
            }
        }

        ASSERT_EQ (told.size(), 1u) << c.what;
        EXPECT_EQ (told[0].title, c.save ? "Preset not saved." : "Preset not exported.") << c.what;
        EXPECT_TRUE (told[0].message.startsWith ("Could not write " + file.getFullPathName() + ".\n")) << c.what << ": " << told[0].message;
        EXPECT_TRUE (told[0].message.contains (c.reason)) << c.what << ": " << told[0].message;
        EXPECT_EQ (toldOwner, editor.get()) << c.what;

        EXPECT_EQ (progname(), "Before") << c.what;
        EXPECT_EQ (processor.globalParams[ids::lastexportfolder].toString(), base.getFullPathName()) << c.what;
        EXPECT_EQ (filesBelow (base), before) << c.what << ": nothing written, nothing left half-written";

        // Undo finds no step that brings the failed name back.
        processor.undoManager.undo();
        EXPECT_EQ (progname(), "Before") << c.what;
    }

    const juce::File base = tree.root.getParentDirectory();
    const juce::File exports = base.getChildFile ("Exports");
};

TEST (PresetWriteFailure, IsToldAndChangesNeitherTheNameNorTheExportFolder)
{
    FailureFixture f;
    const FailingWrite cases[] = {
        { "a save into a folder inside a regular file", true, "notes\\Sub\\Soft", "notes/Sub/Soft.ksrapreset", "/Presets/notes is a file, not a folder" },
        { "a save onto a full disk", true, "Soft", "Soft.ksrapreset", "File too large", 64 },
        { "a save replacing a preset on a full disk", true, "bass", "bass.ksrapreset", "File too large", 64 },
        { "a save with no file handle left", true, "Soft", "Soft.ksrapreset", "Could not create a file in the folder: Too many open files", 0, true },
        { "an export into a missing folder", false, "Gone/Soft", "Gone/Soft.ksrapreset", "/Exports/Gone does not exist" },
        { "an export into a folder inside a regular file", false, "notes/Sub/Soft", "notes/Sub/Soft.ksrapreset", "/Exports/notes/Sub does not exist" },
        { "an export into a regular file as its folder", false, "notes/Soft", "notes/Soft.ksrapreset", "/Exports/notes is not a folder" },
        { "an export onto a full disk", false, "Soft", "Soft.ksrapreset", "File too large", 64 },
        { "an export with no file handle left", false, "Soft", "Soft.ksrapreset", "Could not create a file in the folder: Too many open files", 0, true },
    };
    for (const auto& c : cases)
        f.run (c);
}

TEST (PresetWriteFailure, ASaveWithoutAPresetsFolderSaysSo)
{
    ManagerFixture f;
    f.manager->presetsFolder = juce::File();
    f.processor.params.setProperty (ids::progname, "Before", nullptr);

    f.save ("Soft");
    ASSERT_EQ (f.told.size(), 1u);
    EXPECT_EQ (f.told[0].title, "Preset not saved.");
    EXPECT_EQ (f.told[0].message, "The presets folder could not be created.");
    EXPECT_TRUE (f.exports.isEmpty());
    EXPECT_EQ (f.progname(), "Before");
}
} // namespace
