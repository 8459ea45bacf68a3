#pragma once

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
    processor) and runs the save, import and export flows. Never reads or
    writes a preset file itself. Owned by the PluginEditor; message thread.

    (The class declaration only: its operations live with the preset GUI.) */
class PresetGUIManager : public juce::Component
{
public:
    PresetGUIManager (const juce::ValueTree& state,
        const juce::String& headerText,
        const juce::String& extension,
        juce::File presetsFolder,
        juce::Identifier loadEventId,
        juce::Identifier exportEventId);

    void sendGuiEvent (const juce::Identifier& eventId, const juce::String& path);
    [[nodiscard]] juce::String getPresetFilePattern() const;
    [[nodiscard]] juce::String getImportFilePattern() const;
    void showPresetMenu (juce::Component* target, const juce::String& currentName, const juce::String& tickedFile);
    void presetMenuAction (const int& result);
    void saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& currentName);
    void confirmAndSavePreset (bool cancelled, const juce::String& typedText);
    bool loadPresetFile (const juce::String& path);
    void importChooserFinished (const juce::FileChooser& finishedChooser);
    void exportChooserFinished (const juce::FileChooser& finishedChooser);
    [[nodiscard]] std::unique_ptr<juce::FileChooser> makeExportPresetChooser (juce::File initialFile, juce::String patterns);
    [[nodiscard]] static juce::String makePresetNameTooltip (const char* separator);

    juce::ValueTree state;
    juce::String headerText;
    /** The preset name passed to the last showPresetMenu. */
    juce::String currentName;
    juce::File presetsFolder;
    std::vector<juce::String> extensions;
    std::function<void (juce::String)> loadCallback;
    std::function<void (juce::String)> exportCallback;
    PluginEditor* editor = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;
    std::map<int, juce::String> menuItemPaths;
};
} // namespace zelk
