#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace zelk
{
/** The settings file of the process: JUCE's properties file in its XML form,
    read once through the bounded reader (platform/BoundedXml.h) and saved by
    this class.

    JUCE's own PropertiesFile reads its file again in its constructor, in
    every form it knows and without bounds, and later saves over it whatever
    values it holds, read or not. Here JUCE's part only holds the values in
    memory, guards them with its lock and broadcasts their changes; it never
    touches the disk. The file is read once and its values are taken from
    that one checked copy; they are saved in JUCE's XML form, byte for byte
    what JUCE writes, a delay after the last change and when the object goes.
    (Only what JUCE's file would not read back differs: a value that is XML
    is stored as text when its element would not read back as the same text,
    would take the file past the bounds it is read with, or is one that
    JUCE's one-line writer crashes on (see platform/OneLineXml.h), and a
    value whose text alone is too much is not written; the others stay.)

    Several processes (hosts, or hosts that run plug-ins in processes of their
    own) may hold the file at once, each with its own copy of the values. A
    save therefore writes only what this process changed since it last read
    or saved the file, onto the file as it lies on disk at that moment: under
    a lock that every process takes for it (".<name>.lock" beside it), the
    file is read again through the bounded reader, this process's changed and
    removed keys are laid over it, and the result is written whole
    (platform/SafeFileWrite.h). So no process undoes what another saved;
    what another process saved is seen by the next object made on the file
    (this one keeps its own values). Where no file of ours lies there any
    more (it was removed, or refused and moved aside), all of this process's
    values are written.

    The host's threads never wait for another process's turn: the delayed
    save (on the message thread) and saveWithoutWaiting take the lock only
    when it is free at that moment. A save that could not be made (the lock
    taken, the disk full, the file unreadable for a moment) is tried again
    from the message thread 200 ms later, then twice as long after each
    failure, at most 5 s apart, until it is made. Only save and the last
    save, when the object goes, wait for the lock, at most
    platform::maxFileLockWaitMs.

    What lies at the location when it is read decides where the values live:
    - nothing: they start empty and are saved there;
    - the plug-in's form within the bounds: they are read and saved there;
    - refused content (another form, over the bounds, not XML): it is moved
      aside to "<name>.unreadable" beside it and the values start
      empty; where it cannot be moved they live in memory only;
    - a file that cannot be opened or read now (out of descriptors or
      memory, an I/O error, no permission): it stays as it lies, and the
      values live in memory only, so that nothing saved in that state can
      replace the user's file with values never read from it.

    Hides PropertiesFile's save and saveIfNeeded, which write nothing here:
    hold it as a SettingsFile to save it. */
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Reads the file at `fileLocation`; `fileOptions` as for JUCE (the XML form). */
    SettingsFile (const juce::File& fileLocation, const Options& fileOptions);

    /** Saves pending changes, waiting for another process's turn within the
        bound (nothing can try again later). */
    ~SettingsFile() override;

    /** Writes this process's changes to the location now (see above),
        waiting for another process's turn within the bound; false when that
        fails (the file then stays as it lay, and the changes stay pending
        and are tried again later), while the values live in memory only, or
        when the file cannot be read now. For threads that may wait. */
    bool save();

    /** As save, but only when no other process is taking its turn at this
        moment: never waits for one. For the host's threads. */
    bool saveWithoutWaiting();

    /** save, when something changed since the values were last saved or read. */
    bool saveIfNeeded();

    /** For a key that the values lack: sets the default as setValue does,
        notes it as the default filled in for it, and returns true (false,
        changing nothing, when the values hold the key). A save that would
        take the file past its bounds leaves such a value out first (before
        any value the file on disk holds) while the file on disk lacks its
        key and the value is still the default: the next start fills it in
        again. Any thread. */
    bool fillInDefault (const juce::String& key, const juce::String& value);

    /** False while the values live in memory only. */
    [[nodiscard]] bool savesToLocation() const;

    /** While the values live in memory only, reads the location again as the
        constructor does. When it can be read now, the file's values take
        over (their changes broadcast as any change), what only this process
        holds is added to them, and they are saved there from now on. Returns
        savesToLocation. Any thread. */
    bool rereadIfInMemoryOnly();

protected:
    /** Broadcasts the change (JUCE) and restarts the save countdown. */
    void propertyChanged() override;

private:
    class SaveTimer final : public juce::Timer
    {
    public:
        explicit SaveTimer (SettingsFile& fileToSave)
            : file (fileToSave) {}
        void timerCallback() override { file.saveIfNeededWithoutWaiting(); }

    private:
        SettingsFile& file;
    };

    /** Restarts the save countdown (or saves at once, as the delay says). */
    void scheduleSave();

    /** saveWithoutWaiting, when something changed. */
    void saveIfNeededWithoutWaiting();

    /** A save that waits at most that long for the lock; a failed one is
        tried again later. */
    bool saveWaitingAtMost (int maxLockWaitMs);

    /** The write itself (see above), under getLock(): true when it was made. */
    bool writeChanges (int maxLockWaitMs);

    const juce::File location;
    const bool ignoreCaseOfKeys;
    const int millisecondsBeforeSaving; // as JUCE's: after the last change; 0 at once, below 0 never by itself
    bool inMemoryOnly = true; // under getLock()
    int retryDelayMs = 0; // under getLock(): the pause before the next try of a failed save, in ms; 0 while none failed
    // Under getLock(): the values as this process last read them from the
    // location or saved them there; a save writes what differs from them.
    juce::StringPairArray savedValues;
    juce::StringPairArray filledInDefaults; // under getLock(): the defaults set by fillInDefault
    SaveTimer saveTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace zelk
