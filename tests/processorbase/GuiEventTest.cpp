// Editor events through "guievents": only children of the live queue are
// handled, in order, each removed at once; paths must be absolute. An export
// writes where the user's links point and replaces only regular files.

#include "BaseTestProcessor.h"

#include "common/ScopedFileSizeLimit.h"

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace basetest;
namespace ids = zelk::StateIds;

namespace
{
// Only builds a path in the system temp folder and creates nothing. The common prefix keeps this
// suite's files apart from other programs' files, and each caller deletes its own file when it
// finishes.
juce::File temporaryFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestra-guievents-" + name);
}
} // namespace

// The two preset files are never created here. The expectation below therefore checks which paths
// reached the load, and in what order, not whether their contents were read.
TEST_F (ProcessorBaseTest, EventsOfTheLiveQueueAreHandledInOrderAndRemoved)
{
    BaseTestProcessor proc;
    const auto presetA = temporaryFile ("a.ksrapreset");
    const auto presetB = temporaryFile ("b.ksrapreset");
    const auto exported = temporaryFile ("export.ksrapreset");
    // Removes any export left by an earlier run, so the read at the end sees this run's write.
    exported.deleteFile();

    // This is set without an undo manager. The value -6 is the mark the exported chunk must
    // contain.
    proc.params.setProperty (level, -6.0, nullptr);

    proc.sendGuiEvent (ids::loadprogram, presetA.getFullPathName());
    // The queue is already empty straight after the send. Handling happens during the append
    // itself, and each node is removed as it is handled.
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);
    proc.sendGuiEvent (ids::exportprogram, exported.getFullPathName());
    proc.sendGuiEvent (ids::loadprogram, presetB.getFullPathName());
    // An unknown node type is still recorded and removed, but it loads nothing. It is the fourth
    // entry below.
    proc.guiEvents.appendChild (juce::ValueTree ("somethingelse"), nullptr);

    EXPECT_EQ (proc.handledEvents, (std::vector<juce::Identifier> { ids::loadprogram, ids::exportprogram, ids::loadprogram, "somethingelse" }));
    // Only the two load events add files: neither the export nor the unknown node contributes one.
    EXPECT_EQ (proc.loadedFiles, (std::vector<juce::File> { presetA, presetB }));
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);

    // The export holds the state chunk as it was when the event came.
    juce::MemoryBlock written;
    ASSERT_TRUE (exported.loadFileAsData (written));
    EXPECT_TRUE (written.toString().startsWith ("<?xml"));
    // Matching only the prefix `level="-6` lets the number be written as -6 or -6.0.
    EXPECT_TRUE (written.toString().contains ("level=\"-6"));
    exported.deleteFile();
}

TEST_F (ProcessorBaseTest, EventsAnywhereElseAreData)
{
    BaseTestProcessor proc;
    const auto exported = temporaryFile ("nested.ksrapreset");
    // Deleting it first means the final `exists()` check proves that nothing wrote it.
    exported.deleteFile();

    // A "guievents" node below "params", as a crafted state could bring.
    juce::ValueTree nestedQueue { ids::guievents };
    // The queue is attached before the event is appended, so adding the event is a child-added
    // change on a tree below `params`, not on the live queue.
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
    // The nested event is still there. Only children of the live queue are removed.
    EXPECT_EQ (nestedQueue.getNumChildren(), 1);
    // Index 1 puts the nested queue at 0 and the stray event right after it, so `params` must
    // start with no child nodes.
    EXPECT_EQ (proc.params.indexOf (strayEvent), 1);
}

TEST_F (ProcessorBaseTest, EventsWithoutAnAbsolutePathAreIgnored)
{
    BaseTestProcessor proc;
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    // None of the four paths is absolute: an empty one, a plain name, a parent-relative one and a
    // backslashed one. Each is sent once as a load and once as an export.
    for (const juce::String path : { "", "relative.ksrapreset", "../up.ksrapreset", "Presets\\Init.ksrapreset" })
    {
        proc.sendGuiEvent (ids::loadprogram, path);
        proc.sendGuiEvent (ids::exportprogram, path);
    }

    // This export node has no `filepath` property at all.
    juce::ValueTree withoutPath { ids::exportprogram };
    proc.guiEvents.appendChild (withoutPath, nullptr);

    // The count is 4 paths × 2 kinds + 1 node without a path = 9.
    EXPECT_EQ (proc.handledEvents.size(), 9u); // seen by the product, refused by the base
    EXPECT_TRUE (proc.loadedFiles.empty());
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);
    // The relative export must not have been resolved against the working folder.
    EXPECT_FALSE (workingFolder.getChildFile ("relative.ksrapreset").exists());
}

TEST_F (ProcessorBaseTest, AnExportThatCannotBeWrittenLeavesTheReasonOnItsEvent)
{
    BaseTestProcessor proc;
    // The folder holds exactly two regular files: `notes`, and `inside` within the folder named
    // `Taken.ksrapreset`. The count of 2 checked in the loop depends on this.
    const auto folder = temporaryFile ("failures");
    folder.deleteRecursively();
    folder.createDirectory();
    folder.getChildFile ("notes").replaceWithText ("a file where a folder would be");
    folder.getChildFile ("Taken.ksrapreset").createDirectory();
    folder.getChildFile ("Taken.ksrapreset/inside").replaceWithText ("a folder of the file's name, not empty");

    // One failing export. `reason` is a fragment that the event's `error` text must contain.
    struct Case
    {
        const char* what;
        const char* target; // below the folder
        const char* reason;
        rlim_t sizeLimit; // 0: none
    };
    // The full-disk case hands 64 bytes to `ScopedFileSizeLimit`. That limit must be smaller than
    // the exported chunk for the write to fail with "File too large".
    const Case cases[] = {
        { "a missing folder", "Gone/export.ksrapreset", "does not exist", 0 },
        { "a folder inside a regular file", "notes/Sub/export.ksrapreset", "does not exist", 0 },
        { "a full disk", "export.ksrapreset", "File too large", 64 },
        { "a folder in the file's place", "Taken.ksrapreset", "Taken.ksrapreset is a folder", 0 },
    };

    for (const auto& c : cases)
    {
        const auto target = folder.getChildFile (c.target);
        juce::ValueTree event;
        {
            // Because the limit is optional, it exists only for cases with a non-zero size. It
            // ends at the closing brace, before the checks run and before the next case writes.
            std::optional<kestra_test::ScopedFileSizeLimit> fullDisk;
            if (c.sizeLimit > 0)
                fullDisk.emplace (c.sizeLimit);
            // The returned node has already left the queue. Keeping a handle to it lets the test
            // read the `error` property written on it.
            event = proc.sendGuiEvent (ids::exportprogram, target.getFullPathName());
        }

        // A missing `error` property reads as an empty string, so the `contains` check fails and
        // prints the case.
        const auto error = event[ids::error].toString();
        EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
        // `existsAsFile` is also false for the folder `Taken.ksrapreset`, so that case passes
        // because the folder was left as a folder.
        EXPECT_FALSE (target.existsAsFile()) << c.what;
        // Nothing half-written is left beside it either.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*").size(), 2) << c.what;
    }

    // A write that succeeds leaves no reason; a path that is not a full one
    // says so.
    EXPECT_FALSE (proc.sendGuiEvent (ids::exportprogram, folder.getChildFile ("fine.ksrapreset").getFullPathName()).hasProperty (ids::error));
    EXPECT_TRUE (folder.getChildFile ("fine.ksrapreset").existsAsFile());
    // A relative path is reported on the event rather than silently dropped.
    EXPECT_TRUE (proc.sendGuiEvent (ids::exportprogram, "relative.ksrapreset").hasProperty (ids::error));
    EXPECT_EQ (proc.guiEvents.getNumChildren(), 0);
    // Recursive delete, because the failure cases left subfolders behind.
    folder.deleteRecursively();
}

TEST_F (ProcessorBaseTest, AnExportOntoALinkWritesTheFileItPointsTo)
{
    BaseTestProcessor proc;
    // The exported chunk must carry this value wherever the link leads.
    proc.params.setProperty (level, -6.0, nullptr);
    const auto base = temporaryFile ("links");
    base.deleteRecursively();
    const auto presets = base.getChildFile ("Presets");
    const auto shared = base.getChildFile ("Shared");
    presets.createDirectory();
    shared.createDirectory();
    const auto real = shared.getChildFile ("Real.ksrapreset");
    const auto target = presets.getChildFile ("Soft.ksrapreset");

    // `symlink` stores `to` exactly as given, so a relative target resolves from the link's own
    // folder. An `ASSERT` failure inside this void lambda leaves only the lambda, but it still
    // records the failure.
    const auto link = [] (const juce::String& to, const juce::File& at)
    { ASSERT_EQ (symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };
    const auto holdsTheState = [] (const juce::File& file)
    { return file.existsAsFile() && file.loadFileAsString().contains ("level=\"-6"); };

    struct Case
    {
        const char* what;
        std::function<void()> put; // at `target`, with `real` holding an old preset
        juce::File written; // holds the state afterwards; invalid: refused
        // The reason is empty for cases that write. It is read only for refused cases.
        const char* reason = "";
    };
    // This is a second name in `Presets`. It is either a link in a chain or the partner in a loop.
    const auto loop = presets.getChildFile ("Other.ksrapreset");
    const auto device = shared.getChildFile ("null");
    // Creating a device node usually needs privileges. `haveDevice` records whether it worked, and
    // the device case is skipped if it did not.
    const bool haveDevice = mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
    // The first four cases write through to a regular file. The rest are refused, and their
    // reasons name the resolved path, for example "/Shared is a folder" for a link whose target is
    // `Shared`.
    const std::vector<Case> cases = {
        { "a link to a preset elsewhere", [&]
            { link (real.getFullPathName(), target); },
            real },
        { "a relative link", [&]
            { link ("../Shared/Real.ksrapreset", target); },
            real },
        { "a link to a link", [&]
            { link (real.getFullPathName(), loop); link ("Other.ksrapreset", target); },
            real },
        { "a link to a file not there yet", [&]
            { link (shared.getChildFile ("New.ksrapreset").getFullPathName(), target); },
            shared.getChildFile ("New.ksrapreset") },
        { "links in a loop", [&]
            { link ("Soft.ksrapreset", loop); link ("Other.ksrapreset", target); },
            {},
            "is a link that cannot be followed" },
        { "a link to a folder", [&]
            { link (shared.getFullPathName(), target); },
            {},
            "/Shared is a folder" },
        { "a pipe", [&]
            { ASSERT_EQ (mkfifo (target.getFullPathName().toRawUTF8(), 0600), 0); },
            {},
            "is no regular file" },
        { "a link to a pipe", [&]
            { ASSERT_EQ (mkfifo (shared.getChildFile ("pipe").getFullPathName().toRawUTF8(), 0600), 0); link ("../Shared/pipe", target); },
            {},
            "/Shared/pipe is no regular file" },
        { "a link to a device", [&]
            { link (device.getFullPathName(), target); },
            {},
            "/Shared/null is no regular file" },
    };

    for (const auto& c : cases)
    {
        if (! haveDevice && juce::String (c.what).contains ("device"))
            continue;

        // Deleting a symbolic link removes the link only, so `Shared` keeps its contents between
        // cases.
        for (const auto& entry : presets.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            entry.deleteFile(); // the links themselves, never what they point to
        shared.getChildFile ("New.ksrapreset").deleteFile();
        shared.getChildFile ("pipe").deleteFile();
        // Each case starts with `real` holding known text, so an unwanted write is detected.
        ASSERT_TRUE (real.replaceWithText ("old preset"));
        c.put();
        // Records the link's stored target text, to check afterwards that the export did not
        // replace the link with a file.
        const auto before = juce::File (target).isSymbolicLink() ? juce::File (target).getNativeLinkedTarget() : juce::String();

        const auto event = proc.sendGuiEvent (ids::exportprogram, target.getFullPathName());
        const auto error = event[ids::error].toString();

        // A default `juce::File` is the marker for "refused".
        if (c.written != juce::File())
        {
            EXPECT_TRUE (error.isEmpty()) << c.what << ": " << error;
            EXPECT_TRUE (holdsTheState (c.written)) << c.what;
            EXPECT_TRUE (target.isSymbolicLink()) << c.what << ": the link stays";
            EXPECT_EQ (target.getNativeLinkedTarget(), before) << c.what;
        }
        else
        {
            EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
            EXPECT_EQ (real.loadFileAsString(), "old preset") << c.what;
        }
        // The link to a not-yet-existing file must leave `real` untouched as well.
        if (c.written != real)
        {
            EXPECT_EQ (real.loadFileAsString(), "old preset") << c.what;
        }

        // Nothing half-written is left in either folder.
        for (const auto& folder : { presets, shared })
            for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
                ADD_FAILURE() << c.what << ": " << entry.getFullPathName() << " was left";
    }
    // The base folder holds the links, the pipe, the device node and `Real.ksrapreset`.
    base.deleteRecursively();
}

TEST_F (ProcessorBaseTest, AnExportTakesAnyNameTheFolderCanHold)
{
    BaseTestProcessor proc;
    // The space in the folder name keeps the name from being treated as a single token anywhere.
    const auto folder = temporaryFile ("long names");
    folder.deleteRecursively();
    folder.createDirectory();

    // 255 bytes with the extension, the longest name the disk holds: a
    // temporary file named after it would not fit, new or replacing.
    const auto longest = folder.getChildFile (juce::String::repeatedString ("x", 244) + ".ksrapreset");
    // The name is 244 'x' plus the 11 characters of ".ksrapreset", which gives 255 bytes.
    ASSERT_EQ (longest.getFileName().getNumBytesAsUTF8(), 255u);
    // The first pass creates the file and the second replaces it. This covers both the new-file
    // path and the replacing path.
    for (const auto* what : { "new", "replacing" })
    {
        EXPECT_FALSE (proc.sendGuiEvent (ids::exportprogram, longest.getFullPathName()).hasProperty (ids::error)) << what;
        EXPECT_TRUE (longest.existsAsFile()) << what;
    }
    // Exactly one file: no temporary file remains from either pass.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    folder.deleteRecursively();
}
