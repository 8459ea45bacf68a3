#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace zelk
{
/** The name a preset file or folder is shown and sorted by: its file name
    without the extension (a folder "Drums.old" shows as "Drums"). */
[[nodiscard]] juce::String presetDisplayName (const juce::File& file);

/** The order of preset files and folders in menus and when stepping: "Init"
    first, then by name ignoring case, then by extension ignoring case, and
    finally by full path, so that no two different files compare equal.
    Negative when a comes first, 0 only for the same path. */
[[nodiscard]] int comparePresetFiles (const juce::File& a, const juce::File& b);

/** The file below `root` that `file` names, each part of its path below
    `root` matched to an existing entry of the same name when there is one, or
    else to one that differs only in case (so a name typed as on a system that
    ignores case finds its file). Parts without a match stay as given. */
[[nodiscard]] juce::File matchExistingCase (const juce::File& file, const juce::File& root);

/** True for a file or folder that the menus never list: hidden ones, and
    any whose name starts with a dot (the processor's safe writer names its
    temporary files so). It need not exist. */
[[nodiscard]] bool isHiddenFromPresetMenus (const juce::File& file);

/** True for a file or folder name that a stored preset name can lead back
    to. A name holding a '\' cannot: '\' separates folders in stored names,
    so the preset would load under a name that means another file. The menus
    and the steps leave such entries out, as they leave out names that are no
    UTF-8 text. */
[[nodiscard]] bool isNameablePresetEntry (const juce::String& entryName);

/** Adds an item of its own for one preset file: (menu, item id, file, ticked). */
using PresetMenuItemMaker = std::function<void (juce::PopupMenu&, int, const juce::File&, bool)>;

/** Menu item ids of preset files start here, consecutive in the order the
    items are added across all submenus. */
inline constexpr int firstPresetMenuItemId = 1024;
/** Listing stops once this many files are listed, and below this depth. */
inline constexpr int maxListedPresetFiles = 65536;
inline constexpr int maxPresetFolderDepth = 6;
/** The entries (files and folders of any kind, hidden ones included) that
    one walk of the presets folder reads at most, so that a link in it to a
    large tree (the whole disk, say) costs a menu or a step a fraction of a
    second. Walks go level by level: the presets folder's own entries come
    first, then those one folder down, and so on, so what the bound leaves out
    lies deepest. */
inline constexpr int maxVisitedPresetEntries = 50000;

/** What one walk of a presets folder came to, for counting: entries read and
    presets found (before the menu's own bound). */
struct PresetWalkCount
{
    int entriesVisited = 0;
    int presetsFound = 0;
};

/** Adds the preset files matching `pattern` in `folder` to `menu`, with one
    submenu per subfolder (subfolders first when `foldersFirst`; at every
    level below they come first), records each item's full path in
    `idToPath` (cleared at depth 0) and ticks the item whose path is
    `tickedFile`. Folders that hold no preset at any depth are left out;
    hidden files and folders, entries that are not nameable, and anything
    but regular files and folders (links followed) are never listed. The walk
    reads at most maxVisitedPresetEntries entries. Returns what it counted. */
PresetWalkCount addPresetFilesToMenu (juce::PopupMenu& menu, std::map<int, juce::String>& idToPath, const juce::File& folder,
    const juce::String& pattern, const juce::String& tickedFile, int depth, const PresetMenuItemMaker& itemMaker,
    bool foldersFirst);

/** Appends the full paths of the preset files below `folder` in menu order:
    each subfolder's files (depth first, sorted) before the folder's own files
    (sorted). Nothing beyond maxListedPresetFiles paths or below
    maxPresetFolderDepth; what the menu leaves out is left out here too, and
    the walk is bounded as the menu's. Returns what it counted. */
PresetWalkCount collectPresetFiles (const juce::File& folder, const juce::String& pattern, int depth, juce::StringArray& paths);
} // namespace zelk
