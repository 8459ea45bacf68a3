// The presets folder as a user's disk holds it: pipes and devices in a
// preset's place or in the "Init" preset's, links to shared folders, to
// presets and to large trees, loops, the longest names, and names that no
// stored preset name could lead back to. Whatever lies there, every item of
// the menu loads its preset, every step moves on, a save under a listed name
// writes that preset's file, and a walk reads no more than its bound.

#include "gui/PresetManagerFixture.h"

#include "framework/gui/PresetFiles.h"
#include "framework/gui/PresetSection.h"
#include "framework/state/DataFolder.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace preset_test;

void link (const juce::String& to, const juce::File& at)
{
    at.getParentDirectory().createDirectory();
    ASSERT_EQ (::symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

void pipeAt (const juce::File& at)
{
    ASSERT_EQ (::mkfifo (at.getFullPathName().toRawUTF8(), 0600), 0) << at.getFullPathName();
}

/** Removes everything in the folder, links as links and names that are no
    text included (out of JUCE's reach). */
void empty (const juce::File& folder)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString(), ignored))
        std::filesystem::remove_all (entry.path(), ignored);
}

/** The preset manager and the preset strip on the data folder's presets
    folder, emptied for the test, with a folder outside it for what links
    point to. */
struct DisksFixture : ManagerFixture
{
    DisksFixture()
    {
        manager->presetsFolder = presets;
        section = std::make_unique<zelk::PresetSection> (editor.get());
        outside.createDirectory();
        initPreset.loadFileAsData (initBytes);
        empty (presets);
    }

    // The presets folder as the processor left it: its "Init" preset alone.
    ~DisksFixture()
    {
        section = nullptr;
        empty (presets);
        outside.deleteRecursively();
        initPreset.replaceWithData (initBytes.getData(), initBytes.getSize());
    }

    // A real preset file, written by the processor under its own name.
    void write (const juce::File& file, const juce::String& name)
    {
        file.getParentDirectory().createDirectory();
        processor.params.setProperty (ids::progname, name, nullptr);
        ASSERT_FALSE (processor.sendGuiEvent (ids::exportprogram, file.getFullPathName()).hasProperty (ids::error)) << file.getFullPathName();
    }

    // The menu's items, each as the name a load of its file stores.
    juce::StringArray listedNames()
    {
        (void) manager->buildPresetMenu ({});
        juce::StringArray names;
        for (const auto& [id, path] : manager->menuItemPaths)
            names.add (zelk::presetNameForFile (juce::File (path), presets));
        return names;
    }

    const juce::File presets = zelk::getPresetsFolder();
    const juce::File initPreset = zelk::getInitPresetFile();
    juce::MemoryBlock initBytes;
    const juce::File outside = presets.getSiblingFile ("Outside"); // what links point to
    std::unique_ptr<zelk::PresetSection> section;
};

TEST (PresetDisks, EveryListedPresetLoadsStepsOnAndSavesToItsFile)
{
    DisksFixture f;
    const auto longest = juce::String::repeatedString ("x", 244); // 255 bytes with the extension
    const auto loop = juce::String::repeatedString ("Loop\\", 6);

    struct Disk
    {
        const char* what;
        std::function<void (DisksFixture&)> put;
        juce::StringArray listed; // in menu order, as their loads name them
    };
    const Disk disks[] = {
        { "a pipe as a preset", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                pipeAt (d.presets.getChildFile ("Pipe.ksrapreset"));
            },
            { "Init" } },
        { "a device as a preset", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                link ("/dev/zero", d.presets.getChildFile ("Zero.ksrapreset"));
                link ("/dev/urandom", d.presets.getChildFile ("Sub/Noise.ksrapreset"));
            },
            { "Init" } },
        { "a pipe as Init", [] (DisksFixture& d)
            {
                pipeAt (d.presets.getChildFile ("Init.ksrapreset"));
                d.write (d.presets.getChildFile ("Soft.ksrapreset"), "Soft");
                d.write (d.presets.getChildFile ("Warm.ksrapreset"), "Warm");
            },
            { "Soft", "Warm" } },
        { "a device as Init", [] (DisksFixture& d)
            {
                link ("/dev/zero", d.presets.getChildFile ("Init.ksrapreset"));
                d.write (d.presets.getChildFile ("Soft.ksrapreset"), "Soft");
                d.write (d.presets.getChildFile ("Warm.ksrapreset"), "Warm");
            },
            { "Soft", "Warm" } },
        { "a backslash in a name", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                d.write (d.presets.getChildFile ("back\\slash.ksrapreset"), "back\\slash");
                d.write (d.presets.getChildFile ("Drum\\Kits/Kick.ksrapreset"), "Drum\\Kits\\Kick");
                d.write (d.presets.getChildFile ("Soft.ksrapreset"), "Soft");
            },
            { "Init", "Soft" } },
        { "a name that is no text", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                d.write (d.presets.getChildFile ("Soft.ksrapreset"), "Soft");
                const auto notText = d.presets.getFullPathName().toStdString() + "/Caf\xe9";
                std::filesystem::copy_file (d.presets.getChildFile ("Soft.ksrapreset").getFullPathName().toStdString(), notText + ".ksrapreset");
                std::filesystem::create_directory (notText);
                std::filesystem::copy_file (d.presets.getChildFile ("Soft.ksrapreset").getFullPathName().toStdString(), notText + "/Inside.ksrapreset");
            },
            { "Init", "Soft" } },
        { "a link to a shared folder", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                d.write (d.outside.getChildFile ("Bank/Warm.ksrapreset"), "Warm");
                d.write (d.outside.getChildFile ("Bank/Cold.ksrapreset"), "Cold");
                link (d.outside.getChildFile ("Bank").getFullPathName(), d.presets.getChildFile ("Shared"));
            },
            { "Shared\\Cold", "Shared\\Warm", "Init" } },
        { "a link to a preset", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                d.write (d.outside.getChildFile ("Real.ksrapreset"), "Real");
                link ("../../Outside/Real.ksrapreset", d.presets.getChildFile ("Vocals/Linked.ksrapreset"));
            },
            { "Vocals\\Linked", "Init" } },
        { "a loop", [] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                link (".", d.presets.getChildFile ("Loop")); // the presets folder itself: listed down to the menu's depth
            },
            { loop + "Init", "Loop\\Loop\\Loop\\Loop\\Loop\\Init", "Loop\\Loop\\Loop\\Loop\\Init", "Loop\\Loop\\Loop\\Init", "Loop\\Loop\\Init", "Loop\\Init", "Init" } },
        { "the longest name", [&] (DisksFixture& d)
            {
                d.write (d.presets.getChildFile ("Init.ksrapreset"), "Init");
                d.write (d.presets.getChildFile (longest + ".ksrapreset"), longest);
            },
            { "Init", longest } },
    };

    for (const auto& disk : disks)
    {
        SCOPED_TRACE (disk.what);
        empty (f.presets);
        f.outside.deleteRecursively();
        f.outside.createDirectory();
        disk.put (f);

        // Nothing else is loaded before the list is right: a pipe would hold the test.
        ASSERT_EQ (f.listedNames().joinIntoString (" | "), disk.listed.joinIntoString (" | "));
        const auto paths = f.manager->menuItemPaths;

        // Each item loads its file under the name listed.
        for (const auto& [id, path] : paths)
        {
            f.processor.params.setProperty (ids::progname, "Something else", nullptr);
            f.manager->presetMenuAction (id);
            EXPECT_EQ (f.progname(), disk.listed[id - zelk::firstPresetMenuItemId]);
        }

        // Stepping through all presets visits each in menu order, wrapping.
        f.processor.globalParams.setProperty (ids::cycleallpresets, true, nullptr);
        f.processor.params.setProperty (ids::progname, disk.listed[0], nullptr);
        juce::StringArray stepped;
        for (int i = 0; i < disk.listed.size(); ++i)
        {
            f.section->stepPreset (true);
            stepped.add (f.progname());
        }
        auto expected = disk.listed;
        expected.move (0, expected.size() - 1);
        EXPECT_EQ (stepped.joinIntoString (" | "), expected.joinIntoString (" | ")) << "every step moves on";

        // A save under a listed name asks, then writes that very file.
        for (const auto& [id, path] : paths)
        {
            const auto name = disk.listed[id - zelk::firstPresetMenuItemId];
            f.exports.clear();
            f.told.clear();
            f.save (name);
            EXPECT_EQ (f.questionTitle, name == "Init" || name.endsWith ("\\Init") ? "Replace Init preset?" : "Replace existing preset?") << name;
            ASSERT_TRUE (f.pendingQuestion != nullptr) << name;
            f.pendingQuestion (1);
            EXPECT_EQ (f.exports.joinIntoString (" | "), path) << name;
            EXPECT_TRUE (f.told.empty()) << name << ": " << (f.told.empty() ? juce::String() : f.told[0].message);
            EXPECT_EQ (f.progname(), name);
        }
    }
}

TEST (PresetDisks, SavingOverALinkedPresetWritesTheFileItPointsTo)
{
    DisksFixture f;
    f.write (f.outside.getChildFile ("Real.ksrapreset"), "Real");
    const auto linked = f.presets.getChildFile ("Vocals/Linked.ksrapreset");
    link ("../../Outside/Real.ksrapreset", linked);

    f.processor.params.setProperty (basetest::level, -12.0, nullptr);
    f.save ("Vocals\\Linked");
    EXPECT_EQ (f.questionTitle, "Replace existing preset?");
    ASSERT_TRUE (f.pendingQuestion != nullptr);
    f.pendingQuestion (1);

    EXPECT_TRUE (linked.isSymbolicLink()) << "the link stays";
    EXPECT_EQ (linked.getNativeLinkedTarget(), "../../Outside/Real.ksrapreset");
    const auto saved = f.outside.getChildFile ("Real.ksrapreset").loadFileAsString();
    EXPECT_TRUE (saved.contains ("level=\"-12")) << saved;
    EXPECT_TRUE (saved.contains ("progname=\"Vocals\\Linked\""));
    EXPECT_EQ (f.outside.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no temporary file left beside it";
}

TEST (PresetDisks, WhatCannotBeSavedOverIsRefusedBeforeAnyQuestion)
{
    DisksFixture f;
    pipeAt (f.presets.getChildFile ("Init.ksrapreset"));
    link ("/dev/zero", f.presets.getChildFile ("Zero.ksrapreset"));
    f.presets.getChildFile ("Bank.ksrapreset").createDirectory();

    struct Case
    {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        { "INIT", "\"INIT\" names a device or a pipe in the presets folder, not a preset file." },
        { "Zero", "\"Zero\" names a device or a pipe in the presets folder, not a preset file." },
        { "Bank", "\"Bank\" is the name of a folder in the presets folder." },
    };
    for (const auto& c : cases)
    {
        f.processor.params.setProperty (ids::progname, "Before", nullptr);
        f.told.clear();
        f.exports.clear();
        f.save (c.typed);
        EXPECT_TRUE (f.questionTitle.isEmpty()) << c.typed;
        EXPECT_TRUE (f.exports.isEmpty()) << c.typed;
        ASSERT_EQ (f.told.size(), 1u) << c.typed;
        EXPECT_EQ (f.told[0].title, "Preset not saved.");
        EXPECT_EQ (f.told[0].message, c.message);
        EXPECT_EQ (f.progname(), "Before") << c.typed;
    }
}

TEST (PresetDisks, AWalkReadsNoMoreThanItsBoundHoweverTheFolderIsLinked)
{
    DisksFixture f;

    // A tree far larger than the bound, made of a few links: eight links in
    // "Big" back to "Big" itself give 8^5 folders at the menu's deepest level,
    // each holding ten entries. A real category beside it sorts after it.
    f.write (f.presets.getChildFile ("Init.ksrapreset"), "Init");
    f.write (f.presets.getChildFile ("Big/Deep.ksrapreset"), "Big\\Deep");
    f.write (f.presets.getChildFile ("Vocals/Soft.ksrapreset"), "Vocals\\Soft");
    for (int i = 0; i < 8; ++i)
        link (".", f.presets.getChildFile ("Big/L" + juce::String (i)));
    f.presets.getChildFile ("Big/notes.txt").replaceWithText ("not a preset");

    const auto pattern = juce::String ("*.") + zelk::presetFileExtension;
    juce::PopupMenu menu;
    std::map<int, juce::String> idToPath;
    const auto menuCount = zelk::addPresetFilesToMenu (menu, idToPath, f.presets, pattern, {}, 0, {}, true);
    juce::StringArray collected;
    const auto stepCount = zelk::collectPresetFiles (f.presets, pattern, 0, collected);

    for (const auto& count : { menuCount, stepCount })
    {
        EXPECT_EQ (count.entriesVisited, zelk::maxVisitedPresetEntries) << "the tree holds far more";
        EXPECT_EQ (count.presetsFound, (int) idToPath.size());
    }
    ASSERT_EQ (collected.size(), (int) idToPath.size());
    for (int i = 0; i < collected.size(); ++i)
        EXPECT_EQ (collected[i], idToPath[zelk::firstPresetMenuItemId + i]) << "stepping lists what the menu lists";

    // Level by level: what the bound leaves out lies deepest, and the
    // presets folder's own presets and its categories' are all listed.
    for (const auto* name : { "Init", "Vocals/Soft", "Big/Deep", "Big/L0/Deep", "Big/L7/L7/L7/Deep" })
        EXPECT_TRUE (collected.contains (f.presets.getChildFile (juce::String (name) + ".ksrapreset").getFullPathName())) << name;
    EXPECT_LT (collected.size(), 1 + 1 + 8 * 8 * 8 * 8 * 8 + 8 * 8 * 8 * 8 + 8 * 8 * 8 + 8 * 8 + 8 + 1);

    // A step answers within the same bound, from a preset deep in the tree.
    f.processor.globalParams.setProperty (ids::cycleallpresets, true, nullptr);
    f.processor.params.setProperty (ids::progname, "Vocals\\Soft", nullptr);
    f.section->stepPreset (true);
    EXPECT_EQ (f.progname(), "Init");
}
} // namespace
