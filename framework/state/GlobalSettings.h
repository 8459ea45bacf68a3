#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "framework/state/SettingsFile.h"

#include <memory>

namespace zelk
{
/** The per-instance mirror between the process-wide settings file and the
    instance's "globalparams" child. The file's values are copied into the
    tree (as text); every tree change that differs from the file is written
    into the file, which broadcasts it to every other instance and saves
    itself 3000 ms after the last change. Editors and the processor only ever
    touch "globalparams", never the file.

    The file object exists once per process: the first GlobalSettings opens
    it, the last one closes it (writing pending changes at once, waiting
    for another process's turn within a bound). While a
    file that could not be read leaves the values in memory only, every new
    GlobalSettings reads it again. Construction and destruction hold the
    message-manager lock, so instances built on host threads are safe
    against the message thread. The file's changes reach the tree only from
    startFollowingFile on: the broadcasts come on the message thread, and
    until its start-up is done an instance's tree belongs to the thread
    building it. */
class GlobalSettings : public juce::ChangeListener
    , public juce::ValueTree::Listener
{
public:
    /** `stateRoot` must already hold its "globalparams" child. Every value of
        the file is in the tree when the constructor returns. */
    explicit GlobalSettings (const juce::ValueTree& stateRoot);
    ~GlobalSettings() override;

    GlobalSettings (const GlobalSettings&) = delete;
    GlobalSettings& operator= (const GlobalSettings&) = delete;

    /** From now on the file's changes reach this tree (on the message
        thread), and the file is copied into it once more now. For an instance
        whose start-up is done. Any thread; takes the message-manager lock. */
    void startFollowingFile();

    /** From now on the file's changes no longer reach this tree (the tree's
        own changes still reach the file). For an instance being destroyed:
        afterwards the message thread writes nothing into its tree. Any thread;
        takes the message-manager lock. */
    void stopFollowingFile();

    /** Saves the file's pending changes now rather than after the delay:
        for a value that must reach the disk together with a file written
        beside it ("initpresetcreated" with the "Init" preset). Never waits
        for another process's turn with the file: false when the save could
        not be made now, and it is then tried again shortly (SettingsFile).
        Any thread. */
    bool saveFileNow();

    /** For a key that the tree lacks at start-up: the tree and the file take
        the default, which the file leaves unsaved where it has no room for
        it (see SettingsFile::fillInDefault). The thread building the
        instance, holding the message-manager lock. */
    void fillInDefault (const juce::Identifier& key, const juce::var& value);

    /** False while the file's values live in memory only: the file could not
        be read, so what it holds ("initpresetcreated", say) is not known.
        Any thread. */
    [[nodiscard]] bool fileWasRead() const;

    /** True for the instance that opened the process's file object: the
        first of the process, or the first after all others had gone. */
    [[nodiscard]] bool openedTheFile() const noexcept { return openedFile; }

    /** Message thread (the file's change broadcast): copies the file into the tree. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The thread that writes "globalparams": writes a differing value into the file. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    void copyFileIntoTree();

    juce::ValueTree globalParams;
    bool openedFile = false;
};

/** Where the settings file lies: "Kestra.settings" in "Varnholt"/"Kestra" of the
    user's application-data folder (the default place of the data folder). */
[[nodiscard]] juce::File getSettingsFileLocation();

/** A new settings-file object with the framework's options (XML, saved 3000 ms
    after the last change; JUCE's process lock unused, the object takes turns
    with other processes itself) at getSettingsFileLocation; it reads the
    file at once. Refused content is moved aside to
    "Kestra.settings.unreadable"; a file that cannot be read now is left as
    it lies and the values live in memory only (see SettingsFile). */
[[nodiscard]] std::unique_ptr<SettingsFile> getSettingsFile();
} // namespace zelk
