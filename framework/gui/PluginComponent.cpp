/*
 * Connects mix-in components to their enclosing PluginEditor. Each accessor goes through
 * findEditor, which caches the editor once found, and forwards to it, returning an empty value or
 * null when there is none. findSchemeColour gives the same colour lookup to any component by
 * walking its parents.
 */
#include "framework/gui/PluginComponent.h"

#include "framework/gui/PluginEditor.h"
#include "framework/state/PluginProcessor.h"

namespace zelk
{
PluginComponent::PluginComponent (PluginEditor* editorToUse) noexcept
    : editor (editorToUse)
{
}

PluginEditor* PluginComponent::findEditor()
{
    // The cross-cast fails, and the lookup stays null, when the derived class is not also a
    // juce::Component.
    if (editor == nullptr)
        if (auto* component = dynamic_cast<juce::Component*> (this))
            editor = component->findParentComponentOfClass<PluginEditor>();

    return editor;
}

juce::ValueTree PluginComponent::getStateChild (const juce::Identifier& type)
{
    if (auto* e = findEditor())
        return e->getStateChild (type);

    return {};
}

juce::Colour PluginComponent::getColour (const juce::Identifier& id, const juce::Identifier& fallbackId)
{
    if (auto* e = findEditor())
        return e->getColour (id, fallbackId);

    return {};
}

juce::UndoManager* PluginComponent::getUndoManager()
{
    if (auto* e = findEditor())
        return &e->getPluginProcessor().undoManager;

    return nullptr;
}

//==============================================================================
juce::Colour findSchemeColour (juce::Component* component, const juce::Identifier& id, const juce::Identifier& fallbackId)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
    {
        // The first PluginComponent met decides the answer, even when it has no editor; the walk
        // does not go past it.
        if (auto* pluginComponent = dynamic_cast<PluginComponent*> (c))
        {
            if (auto* editor = pluginComponent->findEditor())
                return editor->getColour (id, fallbackId);

            return {};
        }

        if (auto* editor = dynamic_cast<PluginEditor*> (c))
            return editor->getColour (id, fallbackId);
    }

    return {};
}
} // namespace zelk
