#include "framework/gui/qoKnobVT.h"

#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRange.h"

#include <cmath>

namespace zelk
{
qoKnobVT::qoKnobVT (const juce::String& knobName)
    : qoKnob (knobName)
{
    addListener (this);
}

qoKnobVT::~qoKnobVT()
{
    // The knob listens to its label's popup: the popup goes first.
    dismissPopup();
    tree.removeListener (this);
    removeListener (this);
}

void qoKnobVT::attachWithParamRange (juce::ValueTree treeToUse, juce::Identifier property, const ParameterRange* rangeToUse, juce::UndoManager* undoManagerToUse)
{
    tree.removeListener (this);
    range = rangeToUse;
    tree = treeToUse;
    propertyId = property;
    undoManager = undoManagerToUse;

    marks.clear();
    hasDefault = false;
    name = getName().trimCharactersAtEnd (":");

    if (range != nullptr)
    {
        unit = range->getUnit (0.0f);
        showPropertyValue();

        const auto low = juce::jmin (range->min, range->max);
        const auto high = juce::jmax (range->min, range->max);

        if (low <= 0.0f && 0.0f <= high)
            zeroPosition = range->toNormalised (0.0f);

        for (const auto& mark : range->marks)
            marks.push_back ({ range->toNormalised (mark.value), mark.kind });

        hasDefault = true;
        defaultValue = static_cast<double> (limitToRange (range->defaultValue));
    }

    tree.addListener (this);
    repaint();
}

float qoKnobVT::limitToRange (float plainValue) const
{
    if (range == nullptr)
        return plainValue;

    return juce::jlimit (juce::jmin (range->min, range->max), juce::jmax (range->min, range->max), plainValue);
}

void qoKnobVT::sliderValueChanged (juce::Slider* slider)
{
    if (slider != this || range == nullptr || ! tree.isValid())
        return;

    tree.setProperty (propertyId, range->fromNormalised (static_cast<float> (getValue())), undoManager);
}

void qoKnobVT::showPropertyValue()
{
    if (range == nullptr)
        return;

    const auto v = static_cast<float> (static_cast<double> (tree.getProperty (propertyId, 0.0)));

    if (range->isUnitValueDependent())
    {
        unit = range->getUnit (v);
        repaint();
    }

    const auto position = static_cast<double> (range->toNormalised (v));

    if (std::isfinite (position) && std::abs (position - getValue()) > sliderFollowThreshold)
        setValue (position, juce::dontSendNotification);

    valueText = range->valueToText (v);
    valueLabel.setText (valueText, juce::dontSendNotification);
}

void qoKnobVT::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (property == propertyId && changedTree == tree)
        showPropertyValue();
}

void qoKnobVT::labelTextChanged (juce::Label* label)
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

    if (tree.isValid())
        tree.setProperty (propertyId, v, undoManager);

    valueLabel.setText (range->valueToText (v), juce::dontSendNotification);
}

void qoKnobVT::mouseDown (const juce::MouseEvent& e)
{
    const bool resetGesture = e.mods.isAltDown() || (e.mods.isRightButtonDown() && e.mods.isCtrlDown());

    if (hasDefault && resetGesture)
    {
        if (tree.isValid() && range != nullptr)
            tree.setProperty (propertyId, limitToRange (static_cast<float> (defaultValue)), undoManager);
        return;
    }

    qoKnob::mouseDown (e);
}

void qoKnobVT::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (range == nullptr || ! canOpenPopup())
        return;

    const auto v = static_cast<float> (static_cast<double> (tree.getProperty (propertyId, 0.0)));
    openPopup (name + " " + range->getUnit (0.0f), PopupValueEditor::editTextFor (*range, v), valueLabel.getBounds(), this);
    mouseExit (e);
}
} // namespace zelk
