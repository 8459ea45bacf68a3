#include "framework/gui/PresetFiles.h"

#include "framework/state/DataFolder.h"
#include "platform/FileSystemEntries.h"

#include <algorithm>
#include <vector>

namespace zelk
{
namespace
{
/** What the menu order compares, taken from a file once: a sort compares
    each file many times, and taking the names apart each time would cost a
    large folder most of its listing time. */
struct SortKey
{
    explicit SortKey (const juce::File& f)
        : file (f)
        , name (presetDisplayName (f))
        , extension (f.getFileExtension())
    {
    }

    juce::File file;
    juce::String name, extension;
};

int compareSortKeys (const SortKey& a, const SortKey& b)
{
    if (a.name != b.name)
    {
        if (a.name == "Init")
            return -1;
        if (b.name == "Init")
            return 1;

        if (const auto byName = a.name.compareIgnoreCase (b.name); byName != 0)
            return byName;
    }

    if (const auto byExtension = a.extension.compareIgnoreCase (b.extension); byExtension != 0)
        return byExtension;

    return a.file.getFullPathName().compare (b.file.getFullPathName());
}

/** The files in menu order. */
std::vector<juce::File> sortedForMenus (std::vector<juce::File> files)
{
    std::vector<SortKey> keys;
    keys.reserve (files.size());
    for (const auto& file : files)
        keys.emplace_back (file);

    std::sort (keys.begin(), keys.end(), [] (const SortKey& a, const SortKey& b)
        { return compareSortKeys (a, b) < 0; });

    for (std::size_t i = 0; i < keys.size(); ++i)
        files[i] = keys[i].file;
    return files;
}

/** One folder of a walk: its presets and its subfolders, each sorted for
    menus. */
struct WalkedFolder
{
    juce::File folder;
    int depth = 0;
    std::vector<juce::File> presets;
    std::vector<std::size_t> subfolders; // indices into the walk's folders
};

/** The preset files below a folder, read level by level within
    maxVisitedPresetEntries entries and maxPresetFolderDepth. Only regular
    files that match the pattern are presets; only folders are entered (links
    followed either way); hidden and unnameable entries are left out (the
    processor's safe writer leaves a hidden temporary file after a crash). */
class PresetFolderWalk
{
public:
    PresetFolderWalk (const juce::File& root, const juce::String& pattern, int rootDepth)
        : wildcards (juce::StringArray::fromTokens (pattern, ";,", "\"'"))
    {
        wildcards.trim();
        wildcards.removeEmptyStrings();

        if (rootDepth > maxPresetFolderDepth)
            return;

        folders.push_back ({ root, rootDepth, {}, {} });

        // Appending as it goes: the folders are read in the order they were
        // found, a level at a time.
        for (std::size_t i = 0; i < folders.size() && count.entriesVisited < maxVisitedPresetEntries; ++i)
            read (i);
    }

    std::vector<WalkedFolder> folders; // [0] is the root, when it is walked at all
    PresetWalkCount count;

private:
    void read (std::size_t index)
    {
        const auto folder = folders[index].folder;
        const auto depth = folders[index].depth;
        const auto listing = platform::listFolder (folder, maxVisitedPresetEntries - count.entriesVisited);
        count.entriesVisited += listing.entriesRead;

        std::vector<juce::File> presets, subfolders;

        for (const auto& entry : listing.entries)
        {
            auto child = folder.getChildFile (entry.name);

            if (isHiddenFromPresetMenus (child) || ! isNameablePresetEntry (entry.name))
                continue;

            if (entry.kind == platform::EntryKind::regularFile && matches (entry.name))
                presets.push_back (std::move (child));
            else if (entry.kind == platform::EntryKind::folder && depth < maxPresetFolderDepth)
                subfolders.push_back (std::move (child));
        }

        count.presetsFound += (int) presets.size();
        folders[index].presets = sortedForMenus (std::move (presets));

        for (auto& subfolder : sortedForMenus (std::move (subfolders)))
        {
            folders[index].subfolders.push_back (folders.size());
            folders.push_back ({ std::move (subfolder), depth + 1, {}, {} });
        }
    }

    bool matches (const juce::String& name) const
    {
        const auto ignoreCase = ! juce::File::areFileNamesCaseSensitive();
        return std::any_of (wildcards.begin(), wildcards.end(), [&] (const juce::String& w)
            { return name.matchesWildcard (w, ignoreCase); });
    }

    juce::StringArray wildcards;
};

bool holdsAnItem (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
}

void addWalkedFolderToMenu (juce::PopupMenu& menu, std::map<int, juce::String>& idToPath, const PresetFolderWalk& walk,
    std::size_t index, const juce::String& tickedFile, const PresetMenuItemMaker& itemMaker, bool foldersFirst)
{
    // Checked as each folder is entered, as the menu always has been.
    if (idToPath.size() >= (size_t) maxListedPresetFiles)
        return;

    const auto& walked = walk.folders[index];

    const auto addSubfolders = [&]
    {
        for (const auto subfolder : walked.subfolders)
        {
            juce::PopupMenu submenu;
            addWalkedFolderToMenu (submenu, idToPath, walk, subfolder, tickedFile, itemMaker, true);
            if (holdsAnItem (submenu))
                menu.addSubMenu (presetDisplayName (walk.folders[subfolder].folder), submenu);
        }
    };

    if (foldersFirst)
        addSubfolders();

    for (const auto& file : walked.presets)
    {
        const auto id = firstPresetMenuItemId + (int) idToPath.size();
        const auto path = file.getFullPathName();
        const auto ticked = path == tickedFile;

        if (itemMaker)
            itemMaker (menu, id, file, ticked);
        else
            menu.addItem (id, presetDisplayName (file), true, ticked);

        idToPath[id] = path;
    }

    if (! foldersFirst)
        addSubfolders();
}

void collectWalkedFolder (const PresetFolderWalk& walk, std::size_t index, juce::StringArray& paths)
{
    if (paths.size() >= maxListedPresetFiles)
        return;

    const auto& walked = walk.folders[index];
    for (const auto subfolder : walked.subfolders)
        collectWalkedFolder (walk, subfolder, paths);

    for (const auto& file : walked.presets)
        paths.add (file.getFullPathName());
}
} // namespace

bool isNameablePresetEntry (const juce::String& entryName)
{
    return ! entryName.containsChar (presetNameSeparator);
}

bool isHiddenFromPresetMenus (const juce::File& file)
{
    return file.getFileName().startsWithChar ('.') || file.isHidden();
}

juce::String presetDisplayName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

int comparePresetFiles (const juce::File& a, const juce::File& b)
{
    return compareSortKeys (SortKey (a), SortKey (b));
}

juce::File matchExistingCase (const juce::File& file, const juce::File& root)
{
    if (! file.isAChildOf (root))
        return file;

    auto parts = juce::StringArray::fromTokens (file.getRelativePathFrom (root), juce::File::getSeparatorString(), {});
    auto resolved = root;
    for (const auto& part : parts)
    {
        auto next = resolved.getChildFile (part);
        if (! next.exists())
        {
            // Of several that differ only in case, the same one every time.
            juce::String match;
            for (const auto& entry : platform::listFolder (resolved, maxVisitedPresetEntries).entries)
                if (entry.name.equalsIgnoreCase (part) && (match.isEmpty() || entry.name < match))
                    match = entry.name;

            if (match.isNotEmpty())
                next = resolved.getChildFile (match);
        }
        resolved = next;
    }
    return resolved;
}

PresetWalkCount addPresetFilesToMenu (juce::PopupMenu& menu, std::map<int, juce::String>& idToPath, const juce::File& folder,
    const juce::String& pattern, const juce::String& tickedFile, int depth, const PresetMenuItemMaker& itemMaker,
    bool foldersFirst)
{
    if (depth == 0)
        idToPath.clear();

    const PresetFolderWalk walk (folder, pattern, depth);
    if (! walk.folders.empty())
        addWalkedFolderToMenu (menu, idToPath, walk, 0, tickedFile, itemMaker, foldersFirst);
    return walk.count;
}

PresetWalkCount collectPresetFiles (const juce::File& folder, const juce::String& pattern, int depth, juce::StringArray& paths)
{
    const PresetFolderWalk walk (folder, pattern, depth);
    if (! walk.folders.empty())
        collectWalkedFolder (walk, 0, paths);
    return walk.count;
}
} // namespace zelk
