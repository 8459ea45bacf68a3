#include "framework/gui/DragLabelVT.h"

#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRange.h"

#include <cmath>

namespace zelk
{
DragLabelVT::DragLabelVT (const juce::String& name)
    : DragLabel (name)
{
    addListener (this);
}

DragLabelVT::~DragLabelVT()
{
    // The popup commits into this widget: it goes first.
    dismissPopup();
    tree.removeListener (this);
    removeListener (this);
}

void DragLabelVT::attachWithParamRange (juce::ValueTree treeToUse,
    juce::Identifier property,
    const ParameterRange* rangeToUse,
    const juce::String& name,
    juce::UndoManager* undoManagerToUse,
    const juce::String& popupCaption)
{
    tree.removeListener (this);
    tree = treeToUse;
    propertyId = property;
    range = rangeToUse;
    undoManager = undoManagerToUse;

    unit = range != nullptr ? range->getUnit (0.0f) : juce::String();
    nameWidth = 0;
    resized();
    caption = popupCaption.isNotEmpty() ? popupCaption : name;
    nameLabel.setText (name, juce::dontSendNotification);

    if (tree.isValid())
        showPropertyValue();
    else
        setValueText (" - ");

    marks.clear();
    hasDefault = false;

    if (range != nullptr)
    {
        for (const auto& mark : range->marks)
            marks.push_back ({ range->toNormalised (mark.value), mark.kind });

        hasDefault = true;
        defaultValue = static_cast<double> (limitToRange (range->defaultValue));
    }

    tree.addListener (this);
    repaint();
}

float DragLabelVT::limitToRange (float plainValue) const
{
    if (range == nullptr)
        return plainValue;

    return juce::jlimit (juce::jmin (range->min, range->max), juce::jmax (range->min, range->max), plainValue);
}

juce::String DragLabelVT::valueToText (float plainValue) const
{
    if (range == nullptr)
        return {};

    auto text = range->valueToText (plainValue);

    if (text != "off" && unit.isNotEmpty())
        text << unitSeparator() << unit;

    return text;
}

void DragLabelVT::sliderValueChanged (juce::Slider* slider)
{
    if (slider != this || range == nullptr)
        return;

    const auto plain = range->fromNormalised (static_cast<float> (getValue()));

    if (! propertyId.isNull())
    {
        // The text follows through the tree listener.
        if (tree.isValid())
            tree.setProperty (propertyId, plain, undoManager);
        return;
    }

    setValue (static_cast<double> (range->toNormalised (plain)), juce::dontSendNotification);
    setValueText (valueToText (plain));
}

void DragLabelVT::showPropertyValue()
{
    if (range == nullptr)
        return;

    const auto v = static_cast<float> (static_cast<double> (tree.getProperty (propertyId, 0.0)));

    if (range->isUnitValueDependent())
        unit = range->getUnit (v);

    const auto position = range->toNormalised (v);

    if (std::isfinite (position))
        setValue (static_cast<double> (position), juce::dontSendNotification);

    if (tree.isValid())
        setValueText (valueToText (v));
}

void DragLabelVT::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (property == propertyId && changedTree == tree)
        showPropertyValue();
}

void DragLabelVT::labelTextChanged (juce::Label* label)
{
    if (label != &valueLabel || range == nullptr)
        return;

    const auto typed = PopupValueEditor::readTypedValue (*range, valueLabel.getText());

    // "nan", "inf" or a number beyond float are no edit: the old text comes back.
    if (! typed.has_value())
    {
        valueLabel.setText (valueText, juce::dontSendNotification);
        return;
    }

    const auto v = limitToRange (*typed);
    valueLabel.setText (range->valueToText (v), juce::dontSendNotification);

    if (tree.isValid())
    {
        setValueText (valueToText (v));
        tree.setProperty (propertyId, v, undoManager);
    }
    else
    {
        setValue (static_cast<double> (range->toNormalised (v)), juce::sendNotificationAsync);
        setValueText (valueToText (v));
    }
}

void DragLabelVT::mouseDown (const juce::MouseEvent& e)
{
    const bool resetGesture = e.mods.isAltDown() || (e.mods.isRightButtonDown() && e.mods.isCtrlDown());

    if (hasDefault && resetGesture)
    {
        if (tree.isValid() && range != nullptr)
            tree.setProperty (propertyId, limitToRange (static_cast<float> (defaultValue)), undoManager);
        return;
    }

    DragLabel::mouseDown (e);
}

void DragLabelVT::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Without a range a typed text could not be read back.
    if (range == nullptr || ! canOpenPopup())
        return;

    const auto v = static_cast<float> (static_cast<double> (tree.getProperty (propertyId, 0.0)));
    openPopup (caption + " " + range->getUnit (0.0f), PopupValueEditor::editTextFor (*range, v));
    mouseExit (e);
}
} // namespace zelk
