// PluginEditor: the one call into the preset GUI that needs its code.

#include "framework/gui/PluginEditor.h"

#include "framework/gui/PresetGUIManager.h"
#include "framework/state/StateIds.h"

namespace zelk
{
void PluginEditor::showPresetMenu (juce::Component* target)
{
    if (presetGUIManager == nullptr)
        return;

    const auto currentName = getStateChild (StateIds::params)[StateIds::progname].toString();
    presetGUIManager->showPresetMenu (target, currentName, {}); // no ticked file
}
} // namespace zelk
