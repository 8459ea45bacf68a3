// The product editor's commands that are not plain control bindings: the
// keyboard shortcuts, the presets/options menu with its import and export,
// the about overlay and the manual.
//
// Message thread. Menus, choosers and message boxes answer later (JUCE runs a
// menu item's action after the menu has closed): every answer finds the
// editor through a weak reference first and does nothing once it has gone.

#include "product/editor/KestraGUI.h"
#include "product/editor/KestraGUICommands.h"

#include "framework/gui/PresetFiles.h"
#include "framework/gui/PresetGUIManager.h"
#include "framework/state/DataFolder.h"
#include "framework/state/StateIds.h"
#include "platform/DesktopOpener.h"
#include "product/editor/GUIBlocker.h"
#include "product/editor/GlobalSettingsPane.h"
#include "product/editor/KestraSlider.h"
#include "product/editor/PathButton.h"

namespace zelk
{
namespace
{
FileChooserLauncher& injectedLauncher()
{
    static FileChooserLauncher launcher;
    return launcher;
}

MessageBoxShower& injectedShower()
{
    static MessageBoxShower shower;
    return shower;
}
} // namespace

juce::String shortcutModifierName()
{
    return "Ctrl";
}

void setFileChooserLauncherForTesting (FileChooserLauncher launcher)
{
    injectedLauncher() = std::move (launcher);
}

void setMessageBoxShowerForTesting (MessageBoxShower shower)
{
    injectedShower() = std::move (shower);
}
} // namespace zelk

namespace
{
namespace StateIds = zelk::StateIds;
using SafeEditor = juce::Component::SafePointer<KestraGUI>;

const char* const manualMissingTitle = "Manual pdf file not found.";
const char* const manualMissingMessage = "Please run the Kestra installer again to re-install the manual to the right location.";

void launchChooser (juce::FileChooser& chooser, int flags, zelk::FileChooserAnswer answer)
{
    if (const auto& launcher = zelk::injectedLauncher())
    {
        launcher (chooser, flags, std::move (answer));
        return;
    }

    chooser.launchAsync (flags, [answer = std::move (answer)] (const juce::FileChooser& finished) { answer (finished.getResults()); });
}

void showMessageBox (const juce::MessageBoxOptions& options)
{
    if (const auto& shower = zelk::injectedShower())
    {
        shower (options);
        return;
    }

    juce::AlertWindow::showAsync (options, nullptr);
}

/** A menu action that runs only while the editor still exists. */
std::function<void()> whileEditorExists (KestraGUI& editor, std::function<void (KestraGUI&)> action)
{
    return [safe = SafeEditor (&editor), action = std::move (action)]
    {
        if (auto* e = safe.getComponent())
            action (*e);
    };
}
} // namespace

//==============================================================================
bool KestraGUI::keyPressed (const juce::KeyPress& key)
{
    // Modifiers compare exactly: Shift+Z or Alt+Ctrl+Z are no shortcut.
    const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };
    const juce::ModifierKeys commandShift { juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier };

    if (key == juce::KeyPress ('z', command, 0))
    {
        if (undoButton != nullptr && undoButton->onClick)
            undoButton->onClick();
        return true;
    }

    if (key == juce::KeyPress ('z', commandShift, 0) || key == juce::KeyPress ('y', command, 0))
    {
        if (redoButton != nullptr && redoButton->onClick)
            redoButton->onClick();
        return true;
    }

    // The arrows move the S level (finer with Ctrl) wherever the mouse is.
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        return levelSSlider != nullptr && levelSSlider->keyPressed (key);

    return false;
}

//==============================================================================
void KestraGUI::showGlobalSettings()
{
    if (aboutPane == nullptr)
        return;

    if (overlayBlocker == nullptr)
        overlayBlocker = std::make_unique<zelk::GUIBlocker>();

    addAndMakeVisible (*overlayBlocker);
    overlayBlocker->toFront (false);
    overlayBlocker->setBounds (getLocalBounds());

    // The pane may have taken itself out of the editor when it closed.
    addAndMakeVisible (*aboutPane);
    aboutPane->centreWithSize (aboutPane->getWidth(), aboutPane->getHeight());
    aboutPane->toFront (true);

    // Runs inside the blocker's mouse-up, which keeps its own copy of this
    // function: the pane leaves first and the blocker goes last.
    overlayBlocker->onClick = [safe = SafeEditor (this)]
    {
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;

        if (editor->aboutPane != nullptr && editor->aboutPane->isVisible())
            editor->aboutPane->close();
        else
            editor->hideOverlay();
    };
}

//==============================================================================
juce::Rectangle<int> KestraGUI::getPresetMenuArea() const
{
    if (presetMenuButton == nullptr)
        return {};

    const auto button = presetMenuButton->getBounds();
    return button.withLeft (button.getX() - zelk::presetMenuAreaWidening);
}

juce::PopupMenu KestraGUI::buildOptionsMenu (std::map<int, juce::String>& idToPath)
{
    juce::PopupMenu menu;
    idToPath.clear();

    if (presetGUIManager == nullptr)
        return menu;

    const auto tooltipsOn = static_cast<bool> (globalParams.getProperty (StateIds::tooltips));
    const auto progname = getStateChild (StateIds::params)[StateIds::progname].toString();
    const auto pattern = presetGUIManager->getPresetFilePattern();
    const auto presetsFolder = zelk::getPresetsFolder();

    // The current preset's file, found as stored names are found on a system
    // that ignores case.
    const auto current = zelk::presetFileForName (progname, presetsFolder);
    const auto ticked = current == juce::File() ? juce::String() : zelk::matchExistingCase (current, presetsFolder).getFullPathName();

    // The top level lists its presets first and the category folders after them.
    zelk::addPresetFilesToMenu (menu, idToPath, presetsFolder, pattern, ticked, 0, {}, false);

    menu.addSeparator();
    menu.addItem ("save current preset..", whileEditorExists (*this, [] (KestraGUI& e) { e.savePresetFromMenu(); }));
    menu.addItem ("import preset..", whileEditorExists (*this, [] (KestraGUI& e) { e.importPreset(); }));
    menu.addItem ("export current preset..", whileEditorExists (*this, [] (KestraGUI& e) { e.exportPreset(); }));
    menu.addSeparator();
    menu.addItem ("show tooltips", true, tooltipsOn, whileEditorExists (*this, [] (KestraGUI& e) {
        // A global setting: every instance follows through the settings file.
        const auto on = static_cast<bool> (e.globalParams.getProperty (StateIds::tooltips));
        e.globalParams.setProperty (StateIds::tooltips, ! on, &e.undoManager);
    }));
    menu.addItem ("about Kestra", whileEditorExists (*this, [] (KestraGUI& e) { e.showGlobalSettings(); }));
    menu.addItem ("view manual..", whileEditorExists (*this, [] (KestraGUI& e) { e.openManual(); }));
    return menu;
}

void KestraGUI::_presetMenu()
{
    if (presetGUIManager == nullptr || presetMenuButton == nullptr)
        return;

    std::map<int, juce::String> idToPath;
    auto menu = buildOptionsMenu (idToPath);

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (presetMenuButton.get())
                             .withTargetScreenArea (localAreaToGlobal (getPresetMenuArea()));

    // Items with their own action answer -1 here; only preset ids are in the map.
    menu.showMenuAsync (options, [safe = SafeEditor (this), paths = std::move (idToPath)] (int result)
        {
            auto* editor = safe.getComponent();
            const auto chosen = paths.find (result);

            if (editor != nullptr && chosen != paths.end() && editor->presetGUIManager != nullptr)
                editor->presetGUIManager->loadPresetFile (chosen->second);
        });
}

void KestraGUI::savePresetFromMenu()
{
    if (presetGUIManager == nullptr)
        return;

    presetGUIManager->editor = presetMenuButton != nullptr ? presetMenuButton->findParentComponentOfClass<zelk::PluginEditor>() : this;
    presetGUIManager->saveCurrentProgramFlow (&undoManager, getStateChild (StateIds::params)[StateIds::progname].toString());
}

void KestraGUI::importPreset()
{
    if (presetGUIManager == nullptr)
        return;

    const auto pattern = presetGUIManager->getPresetFilePattern();
    fileChooser = std::make_unique<juce::FileChooser> ("Import a preset file (" + pattern + ")", presetGUIManager->chooserStartFolder(), pattern);

    // Loaded where it lies: nothing is copied into the presets folder.
    launchChooser (*fileChooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = SafeEditor (this)] (const juce::Array<juce::File>& files)
        {
            if (auto* editor = safe.getComponent(); editor != nullptr && editor->presetGUIManager != nullptr)
                editor->presetGUIManager->importFilesChosen (files);
        });
}

void KestraGUI::exportPreset()
{
    if (presetGUIManager == nullptr)
        return;

    // The preset's own name in the last export folder, else in Documents.
    fileChooser = presetGUIManager->makeExportPresetChooser (presetGUIManager->proposedExportFile(), presetGUIManager->getPresetFilePattern());

    // The manager sends the export event (the processor writes the file),
    // gives a name typed without it the preset extension (asking before it
    // replaces a file of that name), tells a failed write and remembers the
    // folder for the next export; a cancelled chooser changes nothing. Its
    // questions and messages belong to this editor.
    presetGUIManager->editor = this;
    launchChooser (*fileChooser,
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = SafeEditor (this)] (const juce::Array<juce::File>& files)
        {
            if (auto* editor = safe.getComponent(); editor != nullptr && editor->presetGUIManager != nullptr)
                editor->presetGUIManager->exportFilesChosen (files);
        });
}

//==============================================================================
void KestraGUI::openManual()
{
    const auto dataFolder = zelk::getDataFolder();
    const auto manual = dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile (zelk::manualFileName);

    // Opened by the desktop's viewer, the path handed over as one argument.
    if (manual != juce::File() && manual.existsAsFile())
    {
        zelk::platform::openWithDesktop (manual.getFullPathName());
        return;
    }

    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (juce::MessageBoxIconType::WarningIcon)
                        .withTitle (manualMissingTitle)
                        .withMessage (manualMissingMessage)
                        .withButton (" OK ")
                        .withAssociatedComponent (this));
}
