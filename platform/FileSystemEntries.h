#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace zelk::platform
{
/** What the disk holds at a path, read without opening any file: the preset
    walks and the preset writer decide by it, so that a pipe, a device or a
    link to either is never opened, and a user's links are followed the way
    the system follows them. Any thread. */

/** What lies at a path once symbolic links are followed. */
enum class EntryKind
{
    missing, // nothing, a link that leads nowhere, or a path that cannot be looked at
    regularFile,
    folder,
    other // a pipe, a device, a socket
};

[[nodiscard]] EntryKind entryKindOf (const juce::File& file);

/** One entry of a folder: its name (UTF-8) and what it is, links followed. */
struct FolderEntry
{
    juce::String name;
    EntryKind kind = EntryKind::missing;
    bool isLink = false; // the entry itself is a symbolic link (kind tells where it leads)
};

/** What listFolder found. */
struct FolderListing
{
    std::vector<FolderEntry> entries; // in the order the disk gives them
    int entriesRead = 0; // every entry read, those left out included
    bool complete = false; // false: the folder holds more than was read, or could not be read
};

/** The entries of a folder, "." and ".." aside, reading at most `maxEntries`
    of them. Names that are not UTF-8 are read and counted but left out:
    no path in the plug-ins could name such a file again. A path that is no
    folder gives nothing (it is not opened as a file). The folder is opened
    through openForReading (platform/FileReadCalls.h). */
[[nodiscard]] FolderListing listFolder (const juce::File& folder, int maxEntries);

/** Where a write to `file` must go so that it reaches the file a symbolic
    link points to: the end of the file's chain of links (links to links
    followed, relative ones from the folder the link lies in), in a folder
    path that the system resolved. A file that is no link is itself; a link
    that leads to nothing yet gives where it leads. An invalid File when the
    links go round in a loop, cannot be read, lead into a folder that does
    not exist, or to a name that is not UTF-8. */
[[nodiscard]] juce::File followLinks (const juce::File& file);

/** The longest name, in bytes, that a file or folder directly in `folder`
    may have, as its file system says; `folder` or its nearest existing
    parent is asked. */
[[nodiscard]] int maxNameBytesIn (const juce::File& folder);

/** The longest path, in bytes, that the file system of `folder` takes. */
[[nodiscard]] int maxPathBytesIn (const juce::File& folder);
} // namespace zelk::platform
