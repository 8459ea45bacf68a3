/*
 * Keeps a widget registered as listener only on the tree it is bound to, and passes reads, writes,
 * limiting and typed parsing of one property through an optional range. The widget calls bind
 * first; write and resetTo then record through the stored undo manager, and followChange serves
 * the widget's listener callback.
 */
#include "framework/gui/PropertyBinding.h"

#include "framework/gui/MessageThread.h"
#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRange.h"

namespace zelk
{
PropertyBinding::PropertyBinding (juce::ValueTree::Listener& treeListener) noexcept
    : listener (treeListener)
{
}

PropertyBinding::~PropertyBinding()
{
    // Ends the registration, so the widget hears no tree change once its own destructor has run.
    tree.removeListener (&listener);
}

void PropertyBinding::bind (juce::ValueTree treeToUse,
    juce::Identifier property,
    const ParameterRange* rangeToUse,
    juce::UndoManager* undoManagerToUse)
{
    // Must come before the reassignment; otherwise the widget would stay registered on the old
    // tree and keep hearing its changes.
    tree.removeListener (&listener);
    tree = treeToUse;
    propertyId = property;
    range = rangeToUse;
    undoManager = undoManagerToUse;
    tree.addListener (&listener);
}

bool PropertyBinding::isBoundProperty (const juce::ValueTree& changedTree, const juce::Identifier& property) const
{
    // ValueTree equality compares the shared node, not its contents, so a copy with equal contents
    // elsewhere in the state does not match.
    return property == propertyId && changedTree == tree;
}

void PropertyBinding::followChange (const juce::ValueTree& changedTree,
    const juce::Identifier& property,
    juce::Component& widget,
    std::function<void()> show) const
{
    if (! isBoundProperty (changedTree, property))
        return;

    if (isOnMessageThread())
    {
        show();
        return;
    }

    // The SafePointer is tested on the message thread when the posted call runs, so a widget
    // deleted in between drops the call.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (&widget), show = std::move (show)]
        {
            if (self != nullptr)
                show();
        });
}

float PropertyBinding::readValue() const
{
    return static_cast<float> (static_cast<double> (tree.getProperty (propertyId, 0.0)));
}

void PropertyBinding::write (float plainValue)
{
    if (tree.isValid())
        tree.setProperty (propertyId, plainValue, undoManager);
}

float PropertyBinding::limitToRange (float plainValue) const
{
    if (range == nullptr)
        return plainValue;

    // jmin and jmax accept a reversed range: with min 10 and max -10, an input of 15 becomes 10.
    return juce::jlimit (juce::jmin (range->min, range->max), juce::jmax (range->min, range->max), plainValue);
}

std::optional<float> PropertyBinding::readTypedValue (const juce::String& text) const
{
    if (range == nullptr)
        return std::nullopt;

    const auto typed = PopupValueEditor::readTypedValue (*range, text);

    if (! typed.has_value())
        return std::nullopt;

    // With a range of 0 to 1, a typed 2 comes back as 1.
    return limitToRange (*typed);
}

RangeMarks PropertyBinding::normalisedMarks() const
{
    RangeMarks positions;

    if (range != nullptr)
        for (const auto& mark : range->marks)
            positions.push_back ({ range->toNormalised (mark.value), mark.kind });

    return positions;
}

double PropertyBinding::limitedDefault() const
{
    return range != nullptr ? static_cast<double> (limitToRange (range->defaultValue)) : 0.0;
}

void PropertyBinding::resetTo (double defaultValue)
{
    // write skips an invalid tree, so nothing is stored while unbound.
    if (range != nullptr)
        write (limitToRange (static_cast<float> (defaultValue)));
}

bool PropertyBinding::isResetGesture (const juce::ModifierKeys& mods) noexcept
{
    return mods.isAltDown() || (mods.isRightButtonDown() && mods.isCtrlDown());
}
} // namespace zelk
