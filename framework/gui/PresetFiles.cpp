#include "framework/gui/PresetFiles.h"

#include <algorithm>

namespace zelk
{
namespace
{
// The entries directly in the folder, sorted for menus, without hidden ones
// (the processor's safe writer leaves a hidden temporary file after a crash).
juce::Array<juce::File> listSorted (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    auto entries = folder.findChildFiles (whatToFind, false, pattern);
    entries.removeIf (&isHiddenFromPresetMenus);
    std::sort (entries.begin(), entries.end(), [] (const juce::File& a, const juce::File& b) { return comparePresetFiles (a, b) < 0; });
    return entries;
}

bool holdsAnItem (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;
    return false;
}

void addSubfolders (juce::PopupMenu& menu, std::map<int, juce::String>& idToPath, const juce::File& folder,
    const juce::String& pattern, const juce::String& tickedFile, int depth, const PresetMenuItemMaker& itemMaker)
{
    for (const auto& subfolder : listSorted (folder, juce::File::findDirectories, "*"))
    {
        juce::PopupMenu submenu;
        addPresetFilesToMenu (submenu, idToPath, subfolder, pattern, tickedFile, depth + 1, itemMaker, true);
        if (holdsAnItem (submenu))
            menu.addSubMenu (presetDisplayName (subfolder), submenu);
    }
}
} // namespace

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
    const auto nameA = presetDisplayName (a);
    const auto nameB = presetDisplayName (b);

    if (nameA != nameB)
    {
        if (nameA == "Init")
            return -1;
        if (nameB == "Init")
            return 1;

        if (const auto byName = nameA.compareIgnoreCase (nameB); byName != 0)
            return byName;
    }

    if (const auto byExtension = a.getFileExtension().compareIgnoreCase (b.getFileExtension()); byExtension != 0)
        return byExtension;

    return a.getFullPathName().compare (b.getFullPathName());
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
        if (! next.exists() && resolved.isDirectory())
        {
            for (const auto& entry : resolved.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            {
                if (entry.getFileName().equalsIgnoreCase (part))
                {
                    next = entry;
                    break;
                }
            }
        }
        resolved = next;
    }
    return resolved;
}

void addPresetFilesToMenu (juce::PopupMenu& menu, std::map<int, juce::String>& idToPath, const juce::File& folder,
    const juce::String& pattern, const juce::String& tickedFile, int depth, const PresetMenuItemMaker& itemMaker,
    bool foldersFirst)
{
    if (idToPath.size() >= (size_t) maxListedPresetFiles || depth > maxPresetFolderDepth)
        return;

    if (depth == 0)
        idToPath.clear();

    if (foldersFirst)
        addSubfolders (menu, idToPath, folder, pattern, tickedFile, depth, itemMaker);

    for (const auto& file : listSorted (folder, juce::File::findFiles, pattern))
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
        addSubfolders (menu, idToPath, folder, pattern, tickedFile, depth, itemMaker);
}

void collectPresetFiles (const juce::File& folder, const juce::String& pattern, int depth, juce::StringArray& paths)
{
    if (paths.size() >= maxListedPresetFiles || depth > maxPresetFolderDepth)
        return;

    for (const auto& subfolder : listSorted (folder, juce::File::findDirectories, "*"))
        collectPresetFiles (subfolder, pattern, depth + 1, paths);

    for (const auto& file : listSorted (folder, juce::File::findFiles, pattern))
        paths.add (file.getFullPathName());
}
} // namespace zelk
