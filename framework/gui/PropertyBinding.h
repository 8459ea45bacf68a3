#pragma once

#include "framework/state/RangeMarks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace zelk
{
class ParameterRange;

/** One property of a ValueTree seen through a ParameterRange, as the bound
    value widgets (DragLabelVT, qoKnobVT) use it: it reads the plain value,
    writes it through the processor's undo manager, limits values to the range
    and reads typed text. The widget is the tree's listener; the binding moves
    that registration along with the tree and ends it when it goes, so a
    widget holding it as a member never hears from a tree after its own
    destructor has run. Message thread, except followChange. */
class PropertyBinding
{
public:
    /** `treeListener` (not owned) must outlive the binding. */
    explicit PropertyBinding (juce::ValueTree::Listener& treeListener) noexcept;
    ~PropertyBinding();

    /** Takes the tree, property, range and undo manager (none owned; the range
        outlives the widget) and moves the listener to the new tree. */
    void bind (juce::ValueTree treeToUse,
        juce::Identifier property,
        const ParameterRange* rangeToUse,
        juce::UndoManager* undoManagerToUse);

    [[nodiscard]] const ParameterRange* getRange() const noexcept { return range; }
    [[nodiscard]] bool isTreeValid() const noexcept { return tree.isValid(); }
    [[nodiscard]] bool hasProperty() const noexcept { return ! propertyId.isNull(); }

    /** True for a change of the bound property in the bound tree. */
    [[nodiscard]] bool isBoundProperty (const juce::ValueTree& changedTree, const juce::Identifier& property) const;

    /** For a change of the bound property, heard on any thread: on the message
        thread `show` runs at once. Any other thread (a host restoring its
        state, even while it holds the message manager's lock) must not touch
        `widget`, so `show` is posted to the message thread and runs there only
        while `widget` still exists; it reads the property when it runs, so a
        burst of writes ends on the last value. Other changes are ignored. */
    void followChange (const juce::ValueTree& changedTree,
        const juce::Identifier& property,
        juce::Component& widget,
        std::function<void()> show) const;

    /** The property's plain value (0 when the tree does not hold it). */
    [[nodiscard]] float readValue() const;

    /** Writes the plain value as one undo step; nothing for an invalid tree. */
    void write (float plainValue);

    /** The value limited to the range (either way round); unchanged without a range. */
    [[nodiscard]] float limitToRange (float plainValue) const;

    /** A typed text read through the range and limited to it; empty without a
        range and for a text that is no edit (see PopupValueEditor::readTypedValue). */
    [[nodiscard]] std::optional<float> readTypedValue (const juce::String& text) const;

    /** The range's marks as normalised positions; none without a range. */
    [[nodiscard]] RangeMarks normalisedMarks() const;

    /** The range's default limited to the range; 0 without a range. */
    [[nodiscard]] double limitedDefault() const;

    /** Writes `defaultValue` (limited to the range) as one undo step; nothing
        without a range or for an invalid tree. */
    void resetTo (double defaultValue);

    /** Alt-click or Ctrl+right-click: the gesture that resets a bound widget. */
    [[nodiscard]] static bool isResetGesture (const juce::ModifierKeys& mods) noexcept;

private:
    juce::ValueTree::Listener& listener;
    juce::ValueTree tree;
    juce::Identifier propertyId;
    const ParameterRange* range = nullptr; // not owned; outlives the widget
    juce::UndoManager* undoManager = nullptr; // not owned

    JUCE_DECLARE_NON_COPYABLE (PropertyBinding)
};
} // namespace zelk
