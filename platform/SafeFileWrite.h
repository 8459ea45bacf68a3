#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

namespace zelk::platform
{
/** The one way the plug-ins write a file: the settings file, the registry
    store, the "Init" preset, a saved preset and an export. Any thread.

    JUCE's own writers (XmlElement::writeTo, File::replaceWithData) rename a
    temporary file over the target even when a short write cut it (their
    buffered stream drops the short count unseen), and when the rename fails
    they fall back to a copy that deletes the target first and does not check
    its own writes: a full, failing or network disk then leaves the user a cut
    or an empty file, reported as saved.

    Here the content goes to a hidden temporary file beside the target, whole
    (a short write is continued; a write that fails fails the save, with the
    reason), is flushed to the disk (fsync; a file system that cannot flush
    leaves that to the system), takes the mode of the file it replaces (0600
    stays 0600; a new file gets 0644 less the umask, as JUCE gave it; on a
    file system without modes, such as FAT, it keeps the mode the disk gives
    it), and is renamed over the target in one step (rename(2)); the folder
    is then flushed too. So a reader, another process or the next start
    after a crash sees either the old file or the new one, whole. On every
    failure the temporary file is removed and the target is left byte for
    byte as it was, and the result says why in words for the user (the
    preset editor shows it).

    A target that is a symbolic link is written where the link points (dotfile
    managers keep ~/.config as links, and shared preset folders are linked in);
    the link stays. Only a regular file is ever replaced: a folder, a pipe or a
    device in the target's place is refused before anything is written. The
    temporary file's name holds nothing of the target's (so any name the folder
    can hold can be written) but the writing process's id, by which the
    start-up of a later instance tells the files of writers killed while
    writing from those of writers still at work (removeAbandonedTemporaryFiles).

    A file written into a folder that no sweep reads (an export into any
    folder the user picks) is written with a `noteFolder` that one does: the
    temporary file's path is noted there first, in a file of its own named
    as the temporary file but ending in ".export", which goes again when the
    write ends, however it ends. So the temporary file of a writer killed in
    the middle is found from the note, and its folder is never walked. A
    note that cannot be written does not stop the write. */
[[nodiscard]] juce::Result writeFileSafely (const juce::File& file, const void* data, std::size_t numBytes, const juce::File& noteFolder = {});

/** Removes the temporary files that writers killed while writing left in
    `folder` and in its subfolders down to `depth` levels below it, read level
    by level, at most maxSweptEntries entries in all. The walk never leaves
    the folder's tree: links to folders are not followed (one to / would
    have it read the whole system), and hidden folders are left out. Only
    regular files named as temporary files of the plug-ins are ever removed:
    - those of writeFileSafely, once no process of the id in their name lives
      and they have rested writerGraceSeconds (a process of another pid
      namespace or machine writing into a shared folder may carry an id that
      means nothing here);
    - the temporary files of earlier versions, which carry no id: this
      writer's own earlier form, and JUCE's "<name>_temp<hex>.<extension>"
      beside each file of `folder` itself that `earlierTargetNames` names
      ("Kestra.settings"), once they have rested earlierFormGraceSeconds,
      far longer than any write takes;
    - a temporary file that a note in the walk names (see writeFileSafely),
      wherever it lies, on the same terms as the first, and the note with it
      once it is gone (a note names nothing but a file of its own name's form).
    Any thread. Once `*stopRequested` is true it stops before the next entry
    (a sweep that the plug-in's end cuts short). Returns how many files
    (temporary files and notes) were removed. */
int removeAbandonedTemporaryFiles (const juce::File& folder,
    int depth,
    const juce::StringArray& earlierTargetNames = {},
    const std::atomic<bool>* stopRequested = nullptr);

/** The entries one sweep reads at most, as a walk of the presets folder. */
inline constexpr int maxSweptEntries = 50000;
/** How long a temporary file whose writer is gone rests before it is removed, in seconds. */
inline constexpr int writerGraceSeconds = 60;
/** How long a temporary file without a writer's id rests before it is removed, in seconds. */
inline constexpr int earlierFormGraceSeconds = 3600;
} // namespace zelk::platform
