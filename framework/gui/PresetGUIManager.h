#pragma once

#include "framework/gui/TextInputDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace zelk
{
class PluginEditor;

/** The editor-side half of the preset system: lists the preset files as a
    popup menu, turns the user's choices into GUI events on the state tree
    ("loadprogram" and "exportprogram" under "guievents", handled by the
    processor) and runs the save, import and export flows. It never reads or
    writes a preset file itself. Owned by the PluginEditor; message thread.
    Every asynchronous answer (menu, dialog, chooser, question) checks that
    the manager still exists before it reads a member. */
class PresetGUIManager : public juce::Component
{
public:
    PresetGUIManager (const juce::ValueTree& state,
        const juce::String& headerText,
        const juce::String& extension,
        juce::File presetsFolder,
        juce::Identifier loadEventId,
        juce::Identifier exportEventId);
    ~PresetGUIManager() override;

    /** Appends a node of type eventId with "filepath" = path to "guievents"
        (without undo); the processor handles it before the append returns.
        Fails with the reason the processor left on the node ("error"), or
        when the state has no "guievents" to take the event. */
    juce::Result sendGuiEvent (const juce::Identifier& eventId, const juce::String& path);
    /** "*." and the first extension ("*.*" without one). */
    [[nodiscard]] juce::String getPresetFilePattern() const;
    /** The patterns of every extension, separated by ';'. */
    [[nodiscard]] juce::String getImportFilePattern() const;

    /** Builds and shows the preset menu asynchronously at target (below the
        whole preset section when target lies in one); the file at tickedFile
        gets a tick. */
    void showPresetMenu (juce::Component* target, const juce::String& currentName, const juce::String& tickedFile);
    /** The menu that showPresetMenu shows: the header, the preset files, then
        save, import, export and the presets folder. Refills menuItemPaths. */
    [[nodiscard]] juce::PopupMenu buildPresetMenu (const juce::String& tickedFile);
    /** Carries out a menu result: a preset file (1024 and above), save (1),
        import (2), export (3), the presets folder (9), the editor's item (10). */
    void presetMenuAction (const int& result);

    /** Asks for a name (the current one proposed) and saves the current state
        under it in the presets folder. `editor` must be set. */
    void saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& currentName);
    /** The rest of the save flow, with the dialog's answer. A name whose
        preset the menu would never list, that the file system cannot hold, or
        that names something other than a preset file is refused with a word
        why, before any question. "progname" changes only when the file is
        written: with the name a load of that file would give it. */
    void confirmAndSavePreset (bool cancelled, const juce::String& typedText, juce::UndoManager* undoManager);

    /** Sends the load event for a file with one of the extensions; false (and
        nothing sent) for a missing file or another extension. */
    bool loadPresetFile (const juce::String& path);
    void importChooserFinished (const juce::FileChooser& finishedChooser);
    void exportChooserFinished (const juce::FileChooser& finishedChooser);
    /** What the choosers' answers come to: the chosen files. */
    void importFilesChosen (const juce::Array<juce::File>& files);
    /** Exports to the chosen file, given the preset extension when it was
        typed without; a file that only then turns out to exist is replaced
        only when the user agrees. A failed write is told and leaves
        "lastexportfolder" as it was. */
    void exportFilesChosen (const juce::Array<juce::File>& files);
    [[nodiscard]] std::unique_ptr<juce::FileChooser> makeExportPresetChooser (juce::File initialFile, juce::String patterns);

    /** The save dialog's prompt up to the word Category, then `separator`. */
    [[nodiscard]] static juce::String makePresetNameTooltip (const char* separator);
    /** The whole prompt of the save dialog. */
    [[nodiscard]] static juce::String makeSavePrompt();

    /** The preset file a typed or stored name stands for: below the presets
        folder ('\' or '/' between folders), with the extension appended unless
        the name already ends with it. Invalid for an empty name or one that
        leads outside the folder. */
    [[nodiscard]] juce::File fileForName (const juce::String& name) const;
    /** The proposed file of an export: the last part of "progname" with the
        preset extension, so that the chooser's own overwrite question is
        asked about the file that is written, in chooserStartFolder. */
    [[nodiscard]] juce::File proposedExportFile() const;
    /** Where the import and export choosers open: the last export folder
        when it is an existing absolute folder, else the documents folder when
        it exists, else the home folder. */
    [[nodiscard]] juce::File chooserStartFolder() const;

    juce::ValueTree state; // the processor's state root "plugindata"
    juce::String headerText; // section header above the preset entries; none when empty
    /** The preset name passed to the last showPresetMenu; the editor keeps it
        in step with "progname". */
    juce::String currentName;
    juce::File presetsFolder;
    std::vector<juce::String> extensions; // without the dot; the first is the one saving uses
    std::function<void (juce::String)> loadCallback;
    /** Writes the state to the path (the export event); the result says why
        nothing was written. */
    std::function<juce::Result (juce::String)> exportCallback;
    PluginEditor* editor = nullptr; // not owned; set by showPresetMenu or the caller of the save flow
    std::unique_ptr<juce::FileChooser> chooser; // the running import or export chooser
    std::map<int, juce::String> menuItemPaths; // menu item id to the full path of its file

    /** How the flows ask and tell the user; tests answer in their place. The
        text dialog gets (title, prompt, initial text, owner, answer); the
        question (title, message, associated component, answer: 1 for OK, 0
        Cancel); the message (title, message, associated component). */
    using TextAsker = std::function<void (const juce::String&, const juce::String&, const juce::String&, juce::Component*,
        TextInputCallback)>;
    using QuestionAsker = std::function<void (const juce::String&, const juce::String&, juce::Component*, std::function<void (int)>)>;
    using Teller = std::function<void (const juce::String&, const juce::String&, juce::Component*)>;
    TextAsker askForText;
    QuestionAsker askOkCancel;
    Teller tell;

    // Menu item ids.
    static constexpr int saveItemId = 1;
    static constexpr int importItemId = 2;
    static constexpr int exportItemId = 3;
    static constexpr int openFolderItemId = 9;
    static constexpr int editorItemId = 10;

private:
    /** Names the state and writes it to the file; a failed write puts the
        name from before back and tells why. */
    void saveToFile (const juce::File& file, const juce::String& name, juce::UndoManager* undoManager);
    void exportToFile (const juce::File& file);
    /** The message of a write that failed: the file's full path and why. */
    [[nodiscard]] static juce::String cannotWriteMessage (const juce::File& file, const juce::String& reason);
    /** Why no preset can be saved under the name: empty when one can. */
    [[nodiscard]] juce::String whyNameIsRefused (const juce::String& name) const;
    /** Why the file system cannot hold the file's name (or a folder's on its
        way, or its path): empty when it can. */
    [[nodiscard]] juce::String whyNameIsTooLong (const juce::String& quoted, const juce::File& file) const;
    [[nodiscard]] juce::String extensionForSaving() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetGUIManager)
};
} // namespace zelk
