#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
class PluginEditor;

/** Mix-in base of components that live inside a PluginEditor (preset
    section, product panels, bound widgets). It finds the enclosing editor
    once and then gives the component that editor's state children, scheme
    colours and undo manager. Every listener callback is empty here; derived
    widgets override the ones they need.

    The class deriving from it must also derive from juce::Component: the
    lookup walks that component's parents. Message thread only. */
class PluginComponent : public juce::ValueTree::Listener
{
public:
    /** `editorToUse` may be null: the first lookup that needs it finds the
        nearest PluginEditor among the component's ancestors. */
    explicit PluginComponent (PluginEditor* editorToUse = nullptr) noexcept;
    ~PluginComponent() override = default;

    /** The editor's state child of that type; invalid without an editor. */
    [[nodiscard]] juce::ValueTree getStateChild (const juce::Identifier& type);

    /** The editor's scheme colour; transparent black without an editor. */
    [[nodiscard]] juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId = {});

    /** The processor's undo manager; null without an editor. */
    [[nodiscard]] juce::UndoManager* getUndoManager();

    /** The cached editor, looked up from the component's parent upwards while
        it is null (a miss is not remembered, so the search repeats once the
        component has been placed inside an editor). */
    PluginEditor* findEditor();

protected:
    /** The enclosing editor (not owned); null until found. */
    PluginEditor* editor = nullptr;
};

/** The scheme colour for any component: walks up from `component` to the
    nearest PluginComponent (whose editor it asks) or PluginEditor.
    Transparent black when there is none or the PluginComponent has no editor. */
[[nodiscard]] juce::Colour findSchemeColour (juce::Component* component,
    const juce::Identifier& id,
    const juce::Identifier& fallbackId = {});
} // namespace zelk
