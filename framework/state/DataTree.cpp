/*
 * Wraps a juce::ValueTree handle, listens to it for the whole of its own life, sends property
 * writes through an optional undo manager and passes every change on to optional hooks and to
 * callbacks registered per property. setTree points the handle at another tree and keeps this
 * object as its listener. A watched property's callback runs once at registration with the current
 * value, then on each change to that property on the wrapped node itself.
 */
#include "framework/state/DataTree.h"

namespace zelk
{
DataTree::DataTree()
{
    // Registered at once, so the registration is in place when the handle is
    // later pointed at a real tree.
    tree.addListener (this);
}

DataTree::DataTree (const juce::ValueTree& treeToWrap, juce::UndoManager* undoManagerToUse)
    : DataTree()
{
    setTree (treeToWrap, undoManagerToUse);
}

DataTree::~DataTree()
{
    tree.removeListener (this);
}

void DataTree::setTree (const juce::ValueTree& newTree, juce::UndoManager* newUndoManager)
{
    tree = newTree; // assignment carries this handle's listeners over
    tree.addListener (this);
    undoManager = newUndoManager;
}

void DataTree::setTree (const DataTree& other)
{
    setTree (other.tree, other.undoManager);
}

void DataTree::setProperty (const juce::Identifier& name, const juce::var& value)
{
    // A write made while the handle refers to no tree is dropped without notice.
    if (tree.isValid())
        tree.setProperty (name, value, undoManager);
}

void DataTree::watchProperty (juce::Identifier name, std::function<void (const juce::var&)> callback)
{
    // operator[] adds the entry when missing; storing an empty function keeps the entry, but no
    // call is made for it.
    auto& stored = propertyCallbacks[name];
    stored = std::move (callback);
    // With no valid tree the callback still runs, with a void var, so the watcher starts from a
    // defined value.
    if (stored)
        stored (tree.isValid() ? tree.getProperty (name) : juce::var());
}

void DataTree::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // This hook also hears changes made on any descendant of the wrapped tree, not only on the
    // tree itself.
    if (onPropertyChanged)
        onPropertyChanged (changedTree, property);

    // Per-property callbacks are keyed by name only, so a child's property of the same name must
    // not trigger them.
    if (changedTree != tree)
        return;

    if (auto it = propertyCallbacks.find (property); it != propertyCallbacks.end() && it->second)
    {
        auto callback = it->second; // a callback may replace itself
        callback (changedTree.getProperty (property));
    }
}

void DataTree::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (onChildAdded)
        onChildAdded (parent, child);
}

void DataTree::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (onChildRemoved)
        onChildRemoved (parent, child, index);
}
} // namespace zelk
