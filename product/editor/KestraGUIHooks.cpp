// The editor's entry points into its commands and menus: the presets/options
// button, the about button and the keyboard. They open the framework's preset
// menu and the about pane; the product's full menu and its shortcuts take
// these entry points over.

#include "product/editor/KestraGUI.h"

#include "product/editor/GUIBlocker.h"
#include "product/editor/PathButton.h"

#if __has_include("product/editor/GlobalSettingsPane.h")
    #include "product/editor/GlobalSettingsPane.h"
#endif

void KestraGUI::_presetMenu()
{
#if __has_include("framework/gui/PresetGUIManager.cpp")
    showPresetMenu (presetMenuButton.get());
#endif
}

void KestraGUI::showGlobalSettings()
{
#if __has_include("product/editor/GlobalSettingsPane.h")
    if (aboutPane == nullptr)
        return;

    hideOverlay();
    overlayBlocker = std::make_unique<zelk::GUIBlocker>();
    overlayBlocker->setBounds (getLocalBounds());
    // The blocker's click runs inside the blocker: close it afterwards.
    overlayBlocker->onClick = [safe = juce::Component::SafePointer<KestraGUI> (this)]
    {
        juce::MessageManager::callAsync ([safe]
            {
                if (auto* editor = safe.getComponent())
                {
                    editor->aboutPane->setVisible (false);
                    editor->hideOverlay();
                }
            });
    };
    addAndMakeVisible (*overlayBlocker);
    aboutPane->setVisible (true);
    aboutPane->toFront (false);
#endif
}

bool KestraGUI::keyPressed (const juce::KeyPress& key)
{
    return zelk::PluginEditor::keyPressed (key);
}
