// The preset menu and the flows around it as a user meets them: the order of
// presets and folders, the save dialog with its questions, import and export,
// and the events the processor receives (it does the file work).

#include "gui/PresetManagerFixture.h"

#include "framework/gui/PresetFiles.h"
#include "framework/state/DataFolder.h"
#include "platform/DesktopOpener.h"
#include "platform/FileSystemEntries.h"
#include "platform/UserFolders.h"

namespace
{
using namespace preset_test;

struct MenuEntry
{
    juce::String text;
    int id = 0; // 0 for a submenu
    bool ticked = false;
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            entries.push_back ({ item.text, item.subMenu != nullptr ? 0 : item.itemID, item.isTicked });
    }
    return entries;
}

const juce::PopupMenu* submenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Each case gives the expected sign of comparing a with b. Init.ksrapreset beats Alpha only
// because its name is exactly "Init". Alpha comes before bass because names are compared ignoring
// case. When two names are equal ignoring case, a vs A gives 1, so the full paths are then
// compared with case counting.
TEST (PresetFiles, OrderPutsInitFirstThenNamesIgnoringCase)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        { "/p/Init.ksrapreset", "/p/Alpha.ksrapreset", -1 },
        { "/p/Alpha.ksrapreset", "/p/Init.ksrapreset", 1 },
        { "/p/Alpha.ksrapreset", "/p/bass.ksrapreset", -1 },
        { "/p/bass.ksrapreset", "/p/init 2.ksrapreset", -1 },
        { "/p/Init.ksrapreset", "/p/init.ksrapreset", -1 }, // only "Init" exactly goes first
        { "/p/a.ksrapreset", "/p/A.ksrapreset", 1 }, // same name ignoring case: by full path
        { "/p/Soft.aaa", "/p/Soft.bbb", -1 }, // then by extension
        { "/p/Drums.old", "/p/Drums", 1 },
        { "/p/x/Soft.ksrapreset", "/p/y/Soft.ksrapreset", -1 }, // same name in two folders
        { "/p/Soft.ksrapreset", "/p/Soft.ksrapreset", 0 },
    };
    for (const auto& c : cases)
    {
        const auto result = zelk::comparePresetFiles (juce::File (c.a), juce::File (c.b));
        // (result > 0) - (result < 0) reduces any comparison result to -1, 0 or 1, so the
        // comparator may return any magnitude.
        EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        // Each case is also checked with its arguments swapped, so the table needs to list only
        // one direction of every pair.
        const auto reverse = zelk::comparePresetFiles (juce::File (c.b), juce::File (c.a));
        EXPECT_EQ ((reverse > 0) - (reverse < 0), -c.sign) << "antisymmetric: " << c.a << " vs " << c.b;
    }
}

// Five presets, one of them in a subfolder; tree.add is given names without the extension, so
// ".ksrapreset" is appended here.
TEST (PresetFiles, MenuListsFoldersFirstWithConsecutiveIds)
{
    PresetTree tree;
    for (const auto* name : { "Vocals/Soft", "Init", "bass", "Alpha", "init 2" })
        tree.add (juce::String (name) + ".ksrapreset");

    juce::PopupMenu menu;
    std::map<int, juce::String> idToPath;
    // The full path of bass is passed as the ticked path, so only that entry may carry a tick.
    const auto ticked = tree.root.getChildFile ("bass.ksrapreset").getFullPathName();
    zelk::addPresetFilesToMenu (menu, idToPath, tree.root, "*.ksrapreset", ticked, 0, {}, true);

    // Ids follow the order the menu shows, counting into a submenu where it appears. The folder
    // Vocals comes first, so its Soft gets the first id, 1024. Then come Init, Alpha, bass and
    // init 2, which get 1025 to 1028.
    const std::vector<std::pair<int, const char*>> expectedIds {
        { 1024, "Vocals/Soft" }, { 1025, "Init" }, { 1026, "Alpha" }, { 1027, "bass" }, { 1028, "init 2" }
    };
    ASSERT_EQ (idToPath.size(), expectedIds.size());
    for (const auto& [id, name] : expectedIds)
        EXPECT_EQ (idToPath[id], tree.root.getChildFile (juce::String (name) + ".ksrapreset").getFullPathName()) << id;

    const auto entries = entriesOf (menu);
    // The entries are the top level only: the folder plus four files, not the Soft inside Vocals.
    ASSERT_EQ (entries.size(), 5u);
    EXPECT_EQ (entries[0].text, "Vocals");
    EXPECT_EQ (entries[0].id, 0);
    EXPECT_EQ (entries[1].text, "Init");
    EXPECT_EQ (entries[2].text, "Alpha");
    EXPECT_EQ (entries[3].text, "bass");
    EXPECT_TRUE (entries[3].ticked);
    EXPECT_FALSE (entries[2].ticked);
    EXPECT_EQ (entries[4].text, "init 2");
    // The submenu's own first item holds the lowest id, so numbering starts inside the folder.
    EXPECT_EQ (entriesOf (*submenuOf (menu, "Vocals")).front().id, 1024);
}

// Only files matching the pattern, at most six folders deep, are listed. Folders are shown without
// their extension.
TEST (PresetFiles, MenuLeavesOutWhatIsNoPreset)
{
    PresetTree tree;
    tree.add ("Init.ksrapreset");
    tree.add ("readme.txt"); // another extension
    tree.add (".Init.ksrapreset.tmp"); // the safe writer's temporary file
    tree.add (".hidden.ksrapreset");
    tree.root.getChildFile ("Empty/Deeper").createDirectory(); // no file at any depth
    tree.add ("Drums.old/Kick.ksrapreset"); // the folder shows as "Drums"
    tree.add ("Init/Lead.ksrapreset"); // a folder named Init comes first among folders
    tree.add ("A/B/C/D/E/F/Six.ksrapreset"); // depth 6: listed
    tree.add ("A/B/C/D/E/F/G/Seven.ksrapreset"); // depth 7: not

    juce::PopupMenu menu;
    std::map<int, juce::String> idToPath;
    zelk::addPresetFilesToMenu (menu, idToPath, tree.root, "*.ksrapreset", {}, 0, {}, true);

    const auto entries = entriesOf (menu);
    // The four entries are the folders Init, A and Drums, then the file Init. Empty/Deeper, the
    // text file, the dot-named files and the seventh-level preset do not appear.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].text, "Init");
    EXPECT_EQ (entries[0].id, 0) << "the folder named Init";
    EXPECT_EQ (entries[1].text, "A");
    EXPECT_EQ (entries[2].text, "Drums");
    EXPECT_EQ (entries[3].text, "Init");
    // Lead (1024), Six (1025) and Kick (1026) are numbered first in folder order, so the top-level
    // Init file gets 1024 + 3.
    EXPECT_EQ (entries[3].id, 1024 + 3);

    juce::StringArray names;
    for (const auto& [id, path] : idToPath)
        names.add (juce::File (path).getFileNameWithoutExtension());
    // The map iterates by ascending id, so this is the whole menu's order with folders descended
    // into.
    EXPECT_EQ (names, juce::StringArray ({ "Lead", "Six", "Kick", "Init" }));

    // Stepping lists the same files in the same order.
    juce::StringArray paths;
    // collectPresetFiles must produce the same sequence that the menu ids do, so the i-th path
    // equals the path of id 1024 + i.
    zelk::collectPresetFiles (tree.root, "*.ksrapreset", 0, paths);
    ASSERT_EQ (paths.size(), 4);
    for (int i = 0; i < paths.size(); ++i)
        EXPECT_EQ (paths[i], idToPath[1024 + i]);
}

// Saving turns a typed name into a file below the presets folder, or refuses it with a message.
TEST (PresetSaveFlow, NamesBecomeFilesInThePresetsFolder)
{
    ManagerFixture f;
    // The stored name and the manager's current name are both "Init", and the dialog must open
    // with that text.
    f.processor.params.setProperty (ids::progname, "Init", nullptr);
    f.manager->currentName = "Init";

    f.manager->presetMenuAction (zelk::PresetGUIManager::saveItemId);
    EXPECT_EQ (f.dialogTitle, "Add preset to menu.");
    EXPECT_EQ (f.dialogPrompt, "Edit the preset name here. Create preset subfolders by adding path separators (\"Category\\Presetname\").");
    EXPECT_EQ (f.dialogInitial, "Init");
    EXPECT_EQ (f.dialogOwner, f.editor.get());
    // This first dialog is left unanswered; each case below goes through the fixture's save
    // instead.
    f.pendingText = nullptr;

    // Every name saved is one that the menu lists and that a load of its
    // file would store as "progname"; every other name is refused with a
    // word why (an empty one is as good as cancelling).
    const juce::String hidden = "\" starts a name with a dot, which hides it from the presets menu.";
    // Names as long as the disk of the presets folder takes them, in bytes:
    // a letter like 'é' takes two.
    const auto limit = zelk::platform::maxNameBytesIn (f.tree.root);
    // ".ksrapreset" takes 11 bytes, so this name plus its extension fills exactly limit bytes.
    const auto longest = juce::String::repeatedString ("x", limit - 11); // with ".ksrapreset"
    const juce::String e (juce::CharPointer_UTF8 ("\xc3\xa9"));
    // Each letter takes two bytes, so half the room in letters fits. With a limit of 255, for
    // instance, that is 122 letters, 244 bytes, and 255 with the extension.
    const auto accented = juce::String::repeatedString (e, (limit - 11) / 2);
    // This builds the expected refusal text. folder chooses the wording for a folder part that is
    // too long, which gets no extension, over a file name, which does.
    const auto tooLong = [&] (const juce::String& name, int bytes, bool folder)
    {
        return "\"" + name + (folder ? "\" holds a folder name that takes " : "\" is too long for a file name: with its extension it takes ")
               + juce::String (bytes) + " bytes, and the disk of the presets folder takes at most " + juce::String (limit) + ".";
    };

    struct Case
    {
        juce::String typed;
        juce::String file; // below the presets folder; empty: nothing saved
        juce::String progname; // afterwards
        juce::String refusal; // the message, when refused
    };
    // The cases run in order and progname carries over. From "  Pad  " on, every case that saves
    // nothing expects "Pad", the last name saved. Backslash and slash both make folders, and the
    // stored name always uses backslashes. A typed ".ksrapreset" is not doubled, while the dot in
    // "Take 1.5" stays part of the name. accented + e counts the accented bytes plus 2 for the
    // extra letter and 11 for the extension, hence + 13. longest plus twelve y's as a folder is
    // limit - 11 + 12 = limit + 1 bytes.
    const Case cases[] = {
        { "My Preset", "My Preset.ksrapreset", "My Preset", {} },
        { "Vocals\\Soft", "Vocals/Soft.ksrapreset", "Vocals\\Soft", {} }, // a new subfolder
        { "Vocals/Airy", "Vocals/Airy.ksrapreset", "Vocals\\Airy", {} }, // stored as loads store it
        { "Take 1.5", "Take 1.5.ksrapreset", "Take 1.5", {} }, // the dot keeps its tail
        { "Lead.ksrapreset", "Lead.ksrapreset", "Lead", {} }, // the extension typed along
        { "A\\B\\C\\D\\E\\F\\Six", "A/B/C/D/E/F/Six.ksrapreset", "A\\B\\C\\D\\E\\F\\Six", {} }, // as deep as the menu lists
        { longest, longest + ".ksrapreset", longest, {} }, // the longest name the disk holds
        { "Long\\" + accented, "Long/" + accented + ".ksrapreset", "Long\\" + accented, {} },
        { "  Pad  ", "Pad.ksrapreset", "Pad", {} },
        { "", "", "Pad", {} },
        { "   ", "", "Pad", {} },
        { "..\\Outside", "", "Pad", "\"..\\Outside\" leads outside the presets folder." },
        { "Vocals\\..\\..\\Outside", "", "Pad", "\"Vocals\\..\\..\\Outside\" leads outside the presets folder." },
        { "/tmp/Absolute", "", "Pad", "\"/tmp/Absolute\" leads outside the presets folder." },
        { "Vocals\\", "", "Pad", "\"Vocals\\\" has no name after its last folder separator." },
        { "Vocals/", "", "Pad", "\"Vocals/\" has no name after its last folder separator." },
        { ".Soft", "", "Pad", "\".Soft" + hidden },
        { ".", "", "Pad", "\"." + hidden },
        { ".Vocals\\Soft", "", "Pad", "\".Vocals\\Soft" + hidden },
        { "A\\B\\C\\D\\E\\F\\G\\Seven", "", "Pad",
            "\"A\\B\\C\\D\\E\\F\\G\\Seven\" lies 7 folders deep; the presets menu lists at most 6." },
        { longest + "y", "", "Pad", tooLong (longest + "y", limit + 1, false) },
        { accented + e, "", "Pad", tooLong (accented + e, (int) accented.getNumBytesAsUTF8() + 13, false) },
        { longest + "yyyyyyyyyyyy\\Soft", "", "Pad", tooLong (longest + "yyyyyyyyyyyy\\Soft", limit + 1, true) },
    };
    // Every path written is gathered, to be compared afterwards with what the menu lists.
    juce::StringArray saved;
    for (const auto& c : cases)
    {
        // Events and messages are cleared per case, so each case checks only its own.
        f.exports.clear();
        f.told.clear();
        f.save (c.typed);
        // No case names a file that already exists, so no replace question is ever asked here.
        EXPECT_TRUE (f.questionTitle.isEmpty()) << c.typed << ": a new file needs no question";
        if (c.file.isEmpty())
        {
            EXPECT_TRUE (f.exports.isEmpty()) << c.typed;
        }
        else
        {
            const auto expected = f.tree.root.getChildFile (c.file);
            // Exactly one export event with the full path reaches the processor, which writes the
            // file itself.
            ASSERT_EQ (f.exports, juce::StringArray (expected.getFullPathName())) << c.typed;
            EXPECT_TRUE (expected.existsAsFile()) << "the processor wrote " << c.file;
            saved.add (expected.getFullPathName());
        }
        EXPECT_EQ (f.progname(), c.progname) << c.typed;

        if (c.refusal.isEmpty())
        {
            EXPECT_TRUE (f.told.empty()) << c.typed;
        }
        else
        {
            ASSERT_EQ (f.told.size(), 1u) << c.typed;
            EXPECT_EQ (f.told[0].title, "Preset not saved.");
            EXPECT_EQ (f.told[0].message, c.refusal);
            EXPECT_EQ (f.toldOwner, f.editor.get());
        }
    }
    // None of the ".." cases wrote next to the presets folder.
    EXPECT_FALSE (f.tree.root.getParentDirectory().getChildFile ("Outside.ksrapreset").exists());

    juce::PopupMenu menu;
    std::map<int, juce::String> idToPath;
    zelk::addPresetFilesToMenu (menu, idToPath, f.tree.root, "*.ksrapreset", {}, 0, {}, true);
    juce::StringArray listed;
    for (const auto& [id, path] : idToPath)
        listed.add (path);
    // Both lists are sorted the same way, case counting, so they are compared as sets.
    saved.sort (false);
    listed.sort (false);
    EXPECT_EQ (listed, saved) << "nothing else was written, and all of it is listed";

    // Cancelling changes nothing.
    f.exports.clear();
    f.save ("Other", true);
    EXPECT_TRUE (f.exports.isEmpty());
    EXPECT_EQ (f.progname(), "Pad");
}

// Here each part of the name fits, but the whole path is longer than the disk of the presets
// folder accepts.
TEST (PresetSaveFlow, APathTooLongForTheDiskIsRefused)
{
    ManagerFixture f;

    // A presets folder far down (a data folder moved there), where a name
    // whose every part fits still makes a path the disk cannot take.
    auto deep = f.tree.root;
    const auto part = juce::String::repeatedString ("d", 200);
    // 200-byte parts are appended until the folder's path reaches 3800 bytes. The name adds two
    // more parts plus the extension.
    while (deep.getFullPathName().getNumBytesAsUTF8() < 3800)
        deep = deep.getChildFile (part);
    ASSERT_TRUE (deep.createDirectory());
    // The manager is pointed at the deep folder, so the save resolves names below it.
    f.manager->presetsFolder = deep;
    f.processor.params.setProperty (ids::progname, "Before", nullptr);

    const auto name = part + "\\" + part;
    const auto file = deep.getChildFile (part + "/" + part + ".ksrapreset");
    // The refusal counts the path's UTF-8 bytes plus one, and the expected text repeats that
    // count.
    const auto bytes = (int) file.getFullPathName().getNumBytesAsUTF8() + 1;
    // This guards the premise: if the disk took this path, the test would check nothing.
    ASSERT_GT (bytes, zelk::platform::maxPathBytesIn (deep));

    f.save (name);
    ASSERT_EQ (f.told.size(), 1u);
    EXPECT_EQ (f.told[0].message, "\"" + name + "\" is too long: its file's path takes " + juce::String (bytes)
                                      + " bytes, and the disk of the presets folder takes at most "
                                      + juce::String (zelk::platform::maxPathBytesIn (deep)) + ".");
    EXPECT_TRUE (f.exports.isEmpty());
    EXPECT_EQ (f.progname(), "Before");
}

// Names matching an existing file ignoring case ask first. A file named init in any folder gets
// the Init question, and the message quotes the existing file's own spelling.
TEST (PresetSaveFlow, AnExistingNameAsksBeforeItIsReplaced)
{
    ManagerFixture f;
    f.tree.add ("Init.ksrapreset");
    f.tree.add ("bass.ksrapreset");
    f.tree.add ("Sub/init.ksrapreset");

    const juce::String initMessage = "The Init preset gets automatically loaded when new instances of Kestra are created. "
                                     "Do you want to overwrite the initial settings?";
    struct Case
    {
        const char* typed;
        const char* title;
        juce::String message;
        const char* file;
        const char* progname; // once saved: as a load of the file names it
    };
    // "INIT" replaces Init.ksrapreset and stores "Init", the name as the file on disk has it.
    // "BASS" is told about "bass" for the same reason.
    const Case cases[] = {
        { "INIT", "Replace Init preset?", initMessage, "Init.ksrapreset", "Init" },
        { "Sub\\init", "Replace Init preset?", initMessage, "Sub/init.ksrapreset", "Sub\\init" },
        { "bass", "Replace existing preset?", "\"bass\" already exists in the presets folder. Do you want to overwrite the file?", "bass.ksrapreset", "bass" },
        { "BASS", "Replace existing preset?", "\"bass\" already exists in the presets folder. Do you want to overwrite the file?", "bass.ksrapreset", "bass" },
    };
    for (const auto& c : cases)
    {
        // Answer 1 confirms the replace and 0 declines it. Each round starts with the name
        // "Before", no undo history and no exports.
        for (const int answer : { 0, 1 })
        {
            f.processor.params.setProperty (ids::progname, "Before", nullptr);
            f.processor.undoManager.clearUndoHistory();
            f.exports.clear();
            f.save (c.typed);
            EXPECT_EQ (f.questionTitle, c.title) << c.typed;
            EXPECT_EQ (f.questionMessage, c.message) << c.typed;
            EXPECT_EQ (f.progname(), "Before") << c.typed << ": nothing is named before the answer";
            EXPECT_TRUE (f.exports.isEmpty()) << "nothing written before the answer";

            ASSERT_TRUE (f.pendingQuestion != nullptr);
            // The question's callback is what writes the file, so nothing may happen before it
            // runs.
            f.pendingQuestion (answer);
            if (answer == 1)
            {
                EXPECT_EQ (f.exports, juce::StringArray (f.tree.root.getChildFile (c.file).getFullPathName())) << c.typed;
                EXPECT_EQ (f.progname(), c.progname) << c.typed;
                // The save's rename is a single undoable step.
                EXPECT_TRUE (f.processor.undoManager.undo());
                EXPECT_EQ (f.progname(), "Before") << c.typed << ": one undo step takes the save's name back";
            }
            else
            {
                EXPECT_TRUE (f.exports.isEmpty()) << c.typed << ": cancelled";
                EXPECT_EQ (f.progname(), "Before") << c.typed << ": cancelled";
                // A declined replace leaves no undo step behind.
                EXPECT_FALSE (f.processor.undoManager.canUndo()) << c.typed << ": cancelled";
            }
        }
    }
}

// Callbacks that outlive their manager must not write or rename.
TEST (PresetSaveFlow, AnswersAfterTheManagerHasGoneDoNothing)
{
    ManagerFixture f;
    f.tree.add ("bass.ksrapreset");

    f.manager->presetMenuAction (zelk::PresetGUIManager::saveItemId);
    // The text dialog's callback is kept, then a save of the existing bass leaves a replace
    // question whose callback is kept too.
    auto lateText = std::move (f.pendingText);
    f.save ("bass");
    auto lateQuestion = std::move (f.pendingQuestion);

    // Destroying the manager is the only change before both late callbacks run.
    f.manager = nullptr;
    f.exports.clear();
    const auto before = f.progname();
    lateText (false, "Another");
    lateQuestion (1);
    EXPECT_TRUE (f.exports.isEmpty());
    EXPECT_EQ (f.progname(), before);

    // Without an editor the save item does nothing.
    zelk::PresetGUIManager lonely (f.processor.state, {}, "ksrapreset", f.tree.root, ids::loadprogram, ids::exportprogram);
    bool asked = false;
    lonely.askForText = [&] (auto&&...) { asked = true; };
    lonely.presetMenuAction (zelk::PresetGUIManager::saveItemId);
    EXPECT_FALSE (asked);
}

// Export, the chooser's start folder, import, loading from menu ids and opening the folder.
TEST (PresetMenuActions, LoadImportExportAndTheFolder)
{
    ManagerFixture f;
    const auto soft = f.tree.add ("Vocals/Soft.ksrapreset");
    f.processor.params.setProperty (ids::progname, "Vocals\\Soft", nullptr);
    f.exports.clear();

    // Export writes the state where the user chose, with the extension.
    const auto exportFolder = f.tree.root.getParentDirectory().getChildFile ("Exports");
    exportFolder.createDirectory();
    // The chosen name has no extension, and the dot in "Take 1.5" is not taken for one, so
    // ".ksrapreset" is appended.
    f.manager->exportFilesChosen ({ exportFolder.getChildFile ("Take 1.5") });
    const auto exported = exportFolder.getChildFile ("Take 1.5.ksrapreset");
    EXPECT_EQ (f.exports, juce::StringArray (exported.getFullPathName()));
    EXPECT_TRUE (exported.existsAsFile());
    EXPECT_EQ (f.processor.globalParams[ids::lastexportfolder].toString(), exportFolder.getFullPathName());
    // The proposal combines the remembered folder with Soft, the last part of "Vocals\\Soft".
    EXPECT_EQ (f.manager->proposedExportFile(), exportFolder.getChildFile ("Soft.ksrapreset"))
        << "the last folder, the name's last part with the extension the file gets";

    // The choosers open in a folder that exists: the remembered one, else
    // Documents, else the home folder.
    const auto home = zelk::platform::getUserHomeFolder();
    const auto documents = zelk::platform::getUserDocumentsFolder();
    // The Documents folder is deleted below, which must only touch the tests' home.
    ASSERT_TRUE (documents.isAChildOf (home)) << "the tests' own home";
    for (const bool documentsExist : { true, false })
    {
        if (documentsExist)
            documents.createDirectory();
        else
            documents.deleteRecursively();

        // A relative path, a missing folder and an empty value all fall back to the same start
        // folder.
        const auto start = documentsExist ? documents : home;
        for (const auto* stored : { "relative/folder", "/no/such/folder", "" })
        {
            f.processor.globalParams.setProperty (ids::lastexportfolder, stored, nullptr);
            EXPECT_EQ (f.manager->chooserStartFolder(), start) << stored;
            EXPECT_EQ (f.manager->proposedExportFile(), start.getChildFile ("Soft.ksrapreset")) << stored;
        }
    }
    // A stored name that would lead to another folder proposes none; a path
    // proposes its last part.
    for (const auto* stored : { "..", ".", "Vocals\\.." })
    {
        f.processor.params.setProperty (ids::progname, stored, nullptr);
        EXPECT_EQ (f.manager->proposedExportFile(), home) << stored;
    }
    // Only the last part of an absolute name is kept, so the proposal stays in the start folder.
    f.processor.params.setProperty (ids::progname, "/etc/passwd", nullptr);
    EXPECT_EQ (f.manager->proposedExportFile(), home.getChildFile ("passwd.ksrapreset"));

    f.exports.clear();
    // An empty choice, as from a cancelled chooser, exports nothing.
    f.manager->exportFilesChosen ({});
    EXPECT_TRUE (f.exports.isEmpty());

    // Import loads a preset where it lies; other files are refused.
    f.manager->importFilesChosen ({ exported });
    EXPECT_EQ (f.loads, juce::StringArray (exported.getFullPathName()));
    f.loads.clear();
    const auto text = f.tree.add ("notes.txt");
    // A non-preset, two files at once and a missing file are each refused, so none reaches loads.
    f.manager->importFilesChosen ({ text });
    f.manager->importFilesChosen ({ exported, soft });
    f.manager->importFilesChosen ({ f.tree.root.getChildFile ("missing.ksrapreset") });
    EXPECT_TRUE (f.loads.isEmpty());

    // A menu item loads its file; the processor follows with "progname".
    f.manager->menuItemPaths.clear();
    juce::PopupMenu menu;
    zelk::addPresetFilesToMenu (menu, f.manager->menuItemPaths, f.tree.root, "*.ksrapreset", {}, 0, {}, true);
    f.processor.params.setProperty (ids::progname, "Something", nullptr);
    f.manager->presetMenuAction (1024);
    EXPECT_EQ (f.loads, juce::StringArray (soft.getFullPathName()));
    // Neither 4000 nor 7 is in the map or is a fixed item id, so both are ignored.
    f.manager->presetMenuAction (4000); // from an older menu
    f.manager->presetMenuAction (7);
    EXPECT_EQ (f.loads.size(), 1);

    // The folder opens with the desktop's opener, as one argument.
    juce::StringArray opened;
    // The opener is replaced to capture its argument, and it is reset right after so later code
    // uses the real one.
    zelk::platform::setDesktopOpenerForTesting ([&] (const juce::String& target) { opened.add (target); return true; });
    f.manager->presetMenuAction (zelk::PresetGUIManager::openFolderItemId);
    zelk::platform::setDesktopOpenerForTesting ({});
    EXPECT_EQ (opened, juce::StringArray (f.tree.root.getFullPathName()));
}

TEST (PresetMenuActions, TheMenuShowsTheFixedItemsAfterThePresets)
{
    ManagerFixture f;
    f.tree.add ("Init.ksrapreset");
    f.tree.add ("Vocals/Soft.ksrapreset");
    f.manager->headerText = "Presets";

    // The header comes first, then the presets, a separator and the fixed items. Init is 1025
    // because Soft in Vocals takes 1024.
    const auto menu = f.manager->buildPresetMenu (f.tree.root.getChildFile ("Init.ksrapreset").getFullPathName());
    std::vector<std::pair<juce::String, int>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text, it.getItem().itemID);

    const std::vector<std::pair<juce::String, int>> expected {
        { "Presets", 0 }, { "Vocals", 0 }, { "Init", 1025 }, { "--", 0 },
        { "save current preset..", 1 }, { "import preset..", 2 }, { "export current preset..", 3 },
        { "manage presets in file manager..", 9 },
    };
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].first, expected[i].first) << i;
        // Ids of 0 mark the header and the folder, whose ids are not checked.
        if (expected[i].second != 0)
        {
            EXPECT_EQ (items[i].second, expected[i].second) << i;
        }
    }

    // Opening it at a control records the editor and the name.
    auto target = std::make_unique<juce::Component>();
    f.editor->setSize (550, 260);
    f.editor->addAndMakeVisible (*target);
    target->setBounds (10, 10, 100, 20);
    // With the editor cleared, showPresetMenu has to find it from the target's parents.
    f.manager->editor = nullptr;
    f.manager->showPresetMenu (target.get(), "Init", {});
    EXPECT_EQ (f.manager->currentName, "Init");
    EXPECT_EQ (f.manager->editor, f.editor.get());
    // The menu stays open after this call, so it is closed before the components go away.
    juce::PopupMenu::dismissAllActiveMenus();
}
} // namespace
