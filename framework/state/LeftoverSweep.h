#pragma once

#include <juce_core/juce_core.h>

namespace zelk
{
/** The sweep of what writers killed while writing (a host that crashed or
    was killed during a save) left in the folders the plug-in owns: the
    settings file's folder, the registry store's, and the presets folder
    with its subfolders as deep as the preset menus read them, never leaving
    it through a link. A folder the user picked for an export is never
    walked: an export notes its temporary file in the settings file's folder
    (getNoteFolder), and the sweep finds it from there.

    The sweep runs on a worker thread of its own, started by the first
    instance of a process (or the first after all had gone) and ending with
    the sweep: the host's thread never waits for it, and it touches nothing
    but those files (no state tree, no instance). Each instance holds one of
    these objects; the last to go stops a sweep still under way between two
    entries and waits for it, at most maxStopWaitMs. A sweep held in the
    system past that (a disk that does not answer) is left to end on its
    own, and the module stays loaded for the rest of the process so that its
    code cannot go from under it; so does one still running when the
    module's statics go. */
class LeftoverSweep
{
public:
    /** Counts the instance in. Any thread. */
    LeftoverSweep();
    /** The last instance to go stops a sweep still under way (see above). */
    ~LeftoverSweep();

    LeftoverSweep (const LeftoverSweep&) = delete;
    LeftoverSweep& operator= (const LeftoverSweep&) = delete;

    /** Starts a sweep of the owned folders on its worker and returns at once;
        nothing when one is under way already, or no thread can be had. The
        folders are found here, on the calling thread (the first instance's
        start-up on the host's thread). */
    void start();

    /** True while a sweep is under way. Any thread. */
    [[nodiscard]] static bool isRunning();

    /** The folder in which an export notes its temporary file (the settings
        file's); an invalid File when there is none. Any thread. */
    [[nodiscard]] static juce::File getNoteFolder();

    /** How long the last instance waits for a sweep to stop, in ms. */
    static constexpr int maxStopWaitMs = 1000;
};
} // namespace zelk
