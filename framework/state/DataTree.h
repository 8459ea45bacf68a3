#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

namespace zelk
{
/** Holds one ValueTree handle with the undo manager to write it with, and
    turns the tree's listener calls into std::function callbacks: three general
    ones and one per watched property of the wrapped tree itself.

    Callbacks run synchronously on the thread that changes the tree; callers
    keep what they touch safe for it. Never copied. */
class DataTree : public juce::ValueTree::Listener
{
public:
    DataTree();
    DataTree (const juce::ValueTree& treeToWrap, juce::UndoManager* undoManagerToUse);
    ~DataTree() override;

    DataTree (const DataTree&) = delete;
    DataTree& operator= (const DataTree&) = delete;

    /** Points the handle at another tree (listeners move with it) and replaces
        the undo manager; callbacks and watched properties stay. */
    void setTree (const juce::ValueTree& newTree, juce::UndoManager* newUndoManager);
    void setTree (const DataTree& other);

    /** A plain handle to the wrapped tree (it shares the data, carries no listeners). */
    [[nodiscard]] juce::ValueTree getTree() const { return tree; }

    /** Writes through the undo manager; does nothing on an invalid tree. */
    void setProperty (const juce::Identifier& name, const juce::var& value);

    /** Stores the callback for the property, replacing an earlier one, and calls
        it at once with the current value (void when the tree lacks it). */
    void watchProperty (juce::Identifier name, std::function<void (const juce::var&)> callback);

    /** Any property change in the tree or its descendants. */
    std::function<void (juce::ValueTree&, juce::Identifier)> onPropertyChanged;
    /** A child added anywhere in the tree; look at the parent to tell where. */
    std::function<void (juce::ValueTree&, juce::ValueTree&)> onChildAdded;
    /** A child removed anywhere in the tree, with the index it had. */
    std::function<void (juce::ValueTree&, juce::ValueTree&, int)> onChildRemoved;

    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    juce::ValueTree tree;
    juce::UndoManager* undoManager = nullptr; // not owned; may be null (writes bypass undo)
    std::map<juce::Identifier, std::function<void (const juce::var&)>> propertyCallbacks;
};
} // namespace zelk
