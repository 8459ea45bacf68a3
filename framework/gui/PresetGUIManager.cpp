#include "framework/gui/PresetGUIManager.h"

#include "framework/gui/PluginEditor.h"
#include "framework/gui/PresetFiles.h"
#include "framework/gui/PresetSection.h"
#include "framework/state/DataFolder.h"
#include "framework/state/EditorTiming.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/StateIds.h"
#include "platform/DesktopOpener.h"
#include "platform/FileSystemEntries.h"
#include "platform/UserFolders.h"

namespace zelk
{
namespace
{
const char* const saveDialogTitle = "Add preset to menu.";
const char* const exportChooserTitle = "Export current preset to disk.";
const char* const replaceInitTitle = "Replace Init preset?";
const char* const replaceInitMessage = "The Init preset gets automatically loaded when new instances of Kestra are "
                                       "created. Do you want to overwrite the initial settings?";
const char* const replaceTitle = "Replace existing preset?";
const char* const overwriteQuestion = " Do you want to overwrite the file?";
const char* const saveFailedTitle = "Preset not saved.";
const char* const exportFailedTitle = "Preset not exported.";

void askWithMessageBox (const juce::String& title, const juce::String& message, juce::Component* associated,
    std::function<void (int)> answer)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton (" OK ")
                       .withButton ("Cancel")
                       .withAssociatedComponent (associated);
    juce::AlertWindow::showAsync (options, std::move (answer));
}

void tellWithMessageBox (const juce::String& title, const juce::String& message, juce::Component* associated)
{
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (title)
                       .withMessage (message)
                       .withButton (" OK ")
                       .withAssociatedComponent (associated);
    juce::AlertWindow::showAsync (options, nullptr);
}

// Makes the folder with any missing parents. JUCE reports a part of its path
// that is a regular file only as "File exists": that part is named instead.
juce::Result createFolder (const juce::File& folder)
{
    const auto made = folder.createDirectory();
    for (auto part = folder; made.failed() && part.getParentDirectory() != part; part = part.getParentDirectory())
        if (part.existsAsFile())
            return juce::Result::fail (part.getFullPathName() + " is a file, not a folder");
    return made;
}

// The name without a trailing ".<extension>" typed along with it.
juce::String withoutExtension (const juce::String& name, const juce::String& extension)
{
    const auto suffix = "." + extension;
    return extension.isNotEmpty() && name.endsWithIgnoreCase (suffix) ? name.dropLastCharacters (suffix.length()) : name;
}
} // namespace

PresetGUIManager::PresetGUIManager (const juce::ValueTree& stateToUse,
    const juce::String& header,
    const juce::String& extension,
    juce::File folder,
    juce::Identifier loadEventId,
    juce::Identifier exportEventId)
    : state (stateToUse)
    , headerText (header)
    , presetsFolder (std::move (folder))
    , extensions { extension }
    , askForText (&showTextInputDialog)
    , askOkCancel (&askWithMessageBox)
    , tell (&tellWithMessageBox)
{
    loadCallback = [this, loadEventId] (juce::String path) { sendGuiEvent (loadEventId, path); };
    exportCallback = [this, exportEventId] (juce::String path) { return sendGuiEvent (exportEventId, path); };
}

PresetGUIManager::~PresetGUIManager() = default;

juce::Result PresetGUIManager::sendGuiEvent (const juce::Identifier& eventId, const juce::String& path)
{
    auto events = state.getChildWithName (StateIds::guievents);
    if (! events.isValid())
        return juce::Result::fail ("The plug-in took no request");

    // The processor handles the event inside appendChild and removes it; it
    // leaves the reason of a failure on the node, which this handle still holds.
    juce::ValueTree event (eventId);
    event.setProperty (StateIds::filepath, path, nullptr);
    events.appendChild (event, nullptr);

    const auto error = event[StateIds::error].toString();
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::String PresetGUIManager::getPresetFilePattern() const
{
    return extensions.empty() || extensions.front().isEmpty() ? juce::String ("*.*") : "*." + extensions.front();
}

juce::String PresetGUIManager::getImportFilePattern() const
{
    juce::StringArray patterns;
    for (const auto& extension : extensions)
        patterns.add ("*." + extension);
    return patterns.joinIntoString (";");
}

juce::String PresetGUIManager::extensionForSaving() const
{
    return extensions.empty() || extensions.front().isEmpty() ? juce::String ("*") : extensions.front();
}

juce::File PresetGUIManager::fileForName (const juce::String& name) const
{
    const auto extension = extensionForSaving();
    const auto file = presetFileForName (withoutExtension (name.trim(), extension), presetsFolder);
    if (file == juce::File())
        return {};

    // The framework names preset files with the product's extension; a manager
    // for another extension swaps only that last one.
    return extension == presetFileExtension ? file : file.withFileExtension (extension);
}

juce::File PresetGUIManager::proposedExportFile() const
{
    const auto name = presetBaseName (state.getChildWithName (StateIds::params)[StateIds::progname].toString());
    const auto folder = chooserStartFolder();

    // "progname" comes from state files: a name that would lead to another folder proposes none.
    const auto usable = name.isNotEmpty() && name != "." && name != ".." && ! juce::File::isAbsolutePath (name);
    if (! usable)
        return folder;

    // Appended, not swapped: the dot in "Take 1.5" is part of the name.
    const auto extension = extensionForSaving();
    return folder.getChildFile (extension == "*" ? name : name + "." + extension);
}

juce::File PresetGUIManager::chooserStartFolder() const
{
    // The folder comes from the settings file that every instance shares: only
    // an existing absolute folder is taken.
    const auto stored = state.getChildWithName (StateIds::globalparams)[StateIds::lastexportfolder].toString();
    if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);

    // Servers and minimal desktops often have no Documents folder; a chooser
    // opened in a missing folder saves nowhere.
    const auto documents = platform::getUserDocumentsFolder();
    return documents.isDirectory() ? documents : platform::getUserHomeFolder();
}

//==============================================================================
void PresetGUIManager::showPresetMenu (juce::Component* target, const juce::String& name, const juce::String& tickedFile)
{
    currentName = name;
    if (target == nullptr)
        return;

    editor = dynamic_cast<PluginEditor*> (target);
    if (editor == nullptr)
        editor = target->findParentComponentOfClass<PluginEditor>();

    auto menu = buildPresetMenu (tickedFile);

    auto* section = dynamic_cast<PresetSection*> (target);
    if (section == nullptr)
        section = target->findParentComponentOfClass<PresetSection>();
    auto* areaComponent = section != nullptr ? static_cast<juce::Component*> (section) : target;
    const auto screenArea = areaComponent->getScreenBounds();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (target)
                             .withTargetScreenArea (screenArea)
                             .withMinimumWidth (target->getLocalArea (nullptr, screenArea).getWidth())
                             .withMaximumNumColumns (1);

    juce::Component::SafePointer<PresetGUIManager> self (this);
    menu.showMenuAsync (options, [self] (int result) {
        if (self != nullptr && result != 0)
            self->presetMenuAction (result);
    });
}

juce::PopupMenu PresetGUIManager::buildPresetMenu (const juce::String& tickedFile)
{
    juce::PopupMenu menu;
    if (headerText.isNotEmpty())
        menu.addSectionHeader (headerText);

    addPresetFilesToMenu (menu, menuItemPaths, presetsFolder, getPresetFilePattern(), tickedFile, 0, {}, true);
    menu.addSeparator();
    menu.addItem (saveItemId, "save current preset..");
    menu.addItem (importItemId, "import preset..");
    menu.addItem (exportItemId, "export current preset..");
    menu.addItem (openFolderItemId, "manage presets in file manager..");
    return menu;
}

void PresetGUIManager::presetMenuAction (const int& result)
{
    if (result >= firstPresetMenuItemId)
    {
        // An id from an older menu finds nothing and sends nothing.
        const auto found = menuItemPaths.find (result);
        if (found != menuItemPaths.end() && loadCallback)
            loadCallback (found->second);
        return;
    }

    switch (result)
    {
        case saveItemId:
            if (editor != nullptr)
                saveCurrentProgramFlow (&editor->getPluginProcessor().undoManager, currentName);
            break;

        case importItemId:
        {
            const auto pattern = getImportFilePattern();
            chooser = std::make_unique<juce::FileChooser> ("Import a preset file (" + pattern + ")", chooserStartFolder(), pattern);
            juce::Component::SafePointer<PresetGUIManager> self (this);
            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                [self] (const juce::FileChooser& finished) {
                    if (self != nullptr)
                        self->importChooserFinished (finished);
                });
            break;
        }

        case exportItemId:
        {
            chooser = makeExportPresetChooser (proposedExportFile(), getPresetFilePattern());
            juce::Component::SafePointer<PresetGUIManager> self (this);
            chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting,
                [self] (const juce::FileChooser& finished) {
                    if (self != nullptr)
                        self->exportChooserFinished (finished);
                });
            break;
        }

        case openFolderItemId:
            platform::openWithDesktop (presetsFolder.getFullPathName());
            break;

        case editorItemId:
            if (editor != nullptr)
                editor->handlePresetMenuItem (result);
            break;

        default:
            break;
    }
}

//==============================================================================
juce::String PresetGUIManager::makePresetNameTooltip (const char* separator)
{
    return juce::String ("Edit the preset name here. Create preset subfolders by adding path separators (\"Category")
           + separator;
}

juce::String PresetGUIManager::makeSavePrompt()
{
    return makePresetNameTooltip ("\\") + "Presetname\").";
}

void PresetGUIManager::saveCurrentProgramFlow (juce::UndoManager* undoManager, const juce::String& name)
{
    if (editor == nullptr || ! askForText)
        return;

    juce::Component::SafePointer<PresetGUIManager> self (this);
    askForText (saveDialogTitle, makeSavePrompt(), name, editor, [self, undoManager] (bool cancelled, const juce::String& text) {
        if (self != nullptr)
            self->confirmAndSavePreset (cancelled, text, undoManager);
    });
}

void PresetGUIManager::confirmAndSavePreset (bool cancelled, const juce::String& typedText, juce::UndoManager* undoManager)
{
    // An empty name is no name: as good as cancelling.
    const auto typed = withoutExtension (typedText.trim(), extensionForSaving());
    if (cancelled || typed.isEmpty())
        return;

    if (const auto refusal = whyNameIsRefused (typed); refusal.isNotEmpty())
    {
        tell (saveFailedTitle, refusal, editor);
        return;
    }

    // A name that differs from an existing file only in case means that file,
    // as it would where names ignore case, and it is stored as a load of that
    // file stores it ('\' between folders, the file's own case), so that the
    // host shows the same program name after a save as after loading the file.
    const auto file = matchExistingCase (fileForName (typed), presetsFolder);
    const auto name = presetNameForFile (file, presetsFolder);

    // The name is written only when the file is: a question answered with
    // Cancel leaves the preset's name as it was.
    if (! file.exists())
    {
        saveToFile (file, name, undoManager);
        return;
    }

    const bool isInit = file.getFileNameWithoutExtension().equalsIgnoreCase (initPresetName);
    const juce::String title = isInit ? replaceInitTitle : replaceTitle;
    const juce::String message = isInit ? juce::String (replaceInitMessage) : "\"" + name + "\" already exists in the presets folder." + overwriteQuestion;

    juce::Component::SafePointer<PresetGUIManager> self (this);
    askOkCancel (title, message, editor, [self, file, name, undoManager] (int answer) {
        if (self != nullptr && answer == 1)
            self->saveToFile (file, name, undoManager);
    });
}

juce::String PresetGUIManager::whyNameIsRefused (const juce::String& name) const
{
    const auto quoted = "\"" + name + "\"";

    if (presetsFolder == juce::File())
        return "The presets folder could not be created.";

    if (name.endsWithChar (presetNameSeparator) || name.endsWithChar ('/'))
        return quoted + " has no name after its last folder separator.";

    const auto file = fileForName (name);
    if (file == juce::File())
        return quoted + " leads outside the presets folder.";

    // The menu lists neither hidden entries nor anything below its depth: a
    // preset saved there could never be loaded from it.
    int folders = 0;
    for (auto part = file; part != presetsFolder; part = part.getParentDirectory())
    {
        if (isHiddenFromPresetMenus (part))
            return quoted + " starts a name with a dot, which hides it from the presets menu.";
        if (part != file)
            ++folders;
    }

    if (folders > maxPresetFolderDepth)
        return quoted + " lies " + juce::String (folders) + " folders deep; the presets menu lists at most "
               + juce::String (maxPresetFolderDepth) + ".";

    if (const auto tooLong = whyNameIsTooLong (quoted, file); tooLong.isNotEmpty())
        return tooLong;

    // Only a preset file is ever replaced (the writer refuses anything else):
    // the question is not asked about what cannot be saved over.
    switch (platform::entryKindOf (matchExistingCase (file, presetsFolder)))
    {
        case platform::EntryKind::folder:
            return quoted + " is the name of a folder in the presets folder.";
        case platform::EntryKind::other:
            return quoted + " names a device or a pipe in the presets folder, not a preset file.";
        case platform::EntryKind::missing:
        case platform::EntryKind::regularFile:
            break;
    }

    return {};
}

juce::String PresetGUIManager::whyNameIsTooLong (const juce::String& quoted, const juce::File& file) const
{
    // Asked of the file system that the presets folder lies on. The writer's
    // temporary file has a short name of its own, so it takes none of these
    // bytes.
    const auto disk = " bytes, and the disk of the presets folder takes at most ";
    for (auto part = file; part != presetsFolder; part = part.getParentDirectory())
    {
        const auto bytes = (int) part.getFileName().getNumBytesAsUTF8();
        const auto limit = platform::maxNameBytesIn (part.getParentDirectory());
        if (bytes > limit)
            return quoted + (part == file ? " is too long for a file name: with its extension it takes " : " holds a folder name that takes ")
                   + juce::String (bytes) + disk + juce::String (limit) + ".";
    }

    const auto pathBytes = (int) file.getFullPathName().getNumBytesAsUTF8() + 1; // with the terminating zero
    const auto pathLimit = platform::maxPathBytesIn (presetsFolder);
    if (pathBytes > pathLimit)
        return quoted + " is too long: its file's path takes " + juce::String (pathBytes) + disk + juce::String (pathLimit) + ".";

    return {};
}

void PresetGUIManager::saveToFile (const juce::File& file, const juce::String& name, juce::UndoManager* undoManager)
{
    // Written before the file, so that the file holds its own name;
    // "presetundotimestamp" marks the undo step that holds the name.
    auto params = state.getChildWithName (StateIds::params);
    const juce::var prognameBefore = params[StateIds::progname];
    const juce::var stampBefore = params[StateIds::presetundotimestamp];
    params.setProperty (StateIds::progname, name, undoManager);
    const auto stamp = undoManager != nullptr ? EditorTiming::currentUndoTransactionTime (*undoManager) : juce::int64 { 0 };
    params.setProperty (StateIds::presetundotimestamp, stamp, undoManager);

    auto written = createFolder (file.getParentDirectory());
    if (written.wasOk())
        written = exportCallback ? exportCallback (file.getFullPathName()) : juce::Result::fail ("Nothing writes presets");

    if (written.wasOk())
        return;

    // No preset carries the new name: the one from before comes back, unless
    // something else has named the state since.
    if (params[StateIds::progname].toString() == name)
    {
        params.setProperty (StateIds::progname, prognameBefore, undoManager);
        params.setProperty (StateIds::presetundotimestamp, stampBefore, undoManager);
    }

    tell (saveFailedTitle, cannotWriteMessage (file, written.getErrorMessage()), editor);
}

juce::String PresetGUIManager::cannotWriteMessage (const juce::File& file, const juce::String& reason)
{
    return "Could not write " + file.getFullPathName() + ".\n" + reason + ".";
}

//==============================================================================
bool PresetGUIManager::loadPresetFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    if (! file.existsAsFile())
        return false;

    const auto extension = file.getFileExtension().trimCharactersAtStart (".");
    for (const auto& accepted : extensions)
    {
        if (extension.equalsIgnoreCase (accepted))
        {
            if (loadCallback)
                loadCallback (path);
            return true;
        }
    }
    return false;
}

void PresetGUIManager::importChooserFinished (const juce::FileChooser& finishedChooser)
{
    importFilesChosen (finishedChooser.getResults());
}

void PresetGUIManager::exportChooserFinished (const juce::FileChooser& finishedChooser)
{
    exportFilesChosen (finishedChooser.getResults());
}

void PresetGUIManager::importFilesChosen (const juce::Array<juce::File>& files)
{
    // The file is loaded where it lies; nothing is copied.
    if (files.size() == 1)
        loadPresetFile (files.getReference (0).getFullPathName());
}

void PresetGUIManager::exportFilesChosen (const juce::Array<juce::File>& files)
{
    if (files.size() != 1)
        return;

    // A chooser without the extension (JUCE's own browser, or a desktop
    // chooser given a name typed without it) returns the name as typed and
    // asked its overwrite question about that name, not about the file that
    // is written: the question is asked here.
    auto file = files.getReference (0);
    const auto extension = extensionForSaving();
    if (extension == "*" || file.hasFileExtension (extension))
    {
        exportToFile (file);
        return;
    }

    file = juce::File (file.getFullPathName() + "." + extension);
    if (! file.existsAsFile())
    {
        exportToFile (file);
        return;
    }

    const auto message = "\"" + file.getFileName() + "\" already exists in " + file.getParentDirectory().getFullPathName() + "."
                         + overwriteQuestion;
    juce::Component::SafePointer<PresetGUIManager> self (this);
    askOkCancel (replaceTitle, message, editor, [self, file] (int answer) {
        if (self != nullptr && answer == 1)
            self->exportToFile (file);
    });
}

void PresetGUIManager::exportToFile (const juce::File& file)
{
    if (! exportCallback)
        return;

    if (const auto written = exportCallback (file.getFullPathName()); written.failed())
    {
        tell (exportFailedTitle, cannotWriteMessage (file, written.getErrorMessage()), editor);
        return;
    }

    // Remembered only once something lies there to come back to.
    auto globalParams = state.getChildWithName (StateIds::globalparams);
    if (globalParams.isValid())
        globalParams.setProperty (StateIds::lastexportfolder, file.getParentDirectory().getFullPathName(), nullptr);
}

std::unique_ptr<juce::FileChooser> PresetGUIManager::makeExportPresetChooser (juce::File initialFile, juce::String patterns)
{
    return std::make_unique<juce::FileChooser> (exportChooserTitle, initialFile, patterns.isEmpty() ? juce::String ("*") : patterns, true);
}
} // namespace zelk
