#pragma once

// What the product editor's commands (KestraGUICommands.cpp) share with the
// rest of the editor: the shortcut word of the tooltips, and the two places
// where its commands meet the desktop's dialogs, which tests answer in the
// user's place.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zelk
{
/** The name of the command modifier in shortcut tooltips: "Ctrl". */
[[nodiscard]] juce::String shortcutModifierName();

/** The manual, in the data folder. */
inline constexpr const char* manualFileName = "Kestra Manual.pdf";

/** The presets/options menu opens under its button and this many pixels of
    the editor to the button's left. */
inline constexpr int presetMenuAreaWidening = 136;

/** Starts a file chooser that the editor owns; `answer` gets the chosen
    files (none when cancelled) on the message thread, or never. */
using FileChooserAnswer = std::function<void (const juce::Array<juce::File>&)>;
using FileChooserLauncher = std::function<void (juce::FileChooser& chooser, int browserFlags, FileChooserAnswer answer)>;
/** Shows an asynchronous message box. */
using MessageBoxShower = std::function<void (const juce::MessageBoxOptions& options)>;

/** Replace the desktop's chooser and message box (for tests: nothing in the
    plug-in calls them); an empty function restores the desktop's. */
void setFileChooserLauncherForTesting (FileChooserLauncher launcher);
void setMessageBoxShowerForTesting (MessageBoxShower shower);
} // namespace zelk
