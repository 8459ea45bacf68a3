/*
 * Keeps a DragLabel in step with one ValueTree property, through a PropertyBinding and a
 * ParameterRange. attachWithParamRange binds first and then takes the unit, caption, marks and
 * default from the range. Drags, typed text and the reset gesture write plain values through the
 * binding. Tree changes come back through valueTreePropertyChanged into showPropertyValue, which
 * sets the slider position and the value text. The slider works in normalised positions while the
 * binding and the texts work in plain values, so every path converts through the range.
 */
#include "framework/gui/DragLabelVT.h"

#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRange.h"

#include <cmath>

namespace zelk
{
DragLabelVT::DragLabelVT (const juce::String& name)
    : DragLabel (name)
{
    // The widget is its own slider and label listener, so drags reach sliderValueChanged; the
    // destructor removes it again.
    addListener (this);
}

DragLabelVT::~DragLabelVT()
{
    // The popup commits into this widget: it goes first. The binding leaves
    // the tree as it goes.
    dismissPopup();
    removeListener (this);
}

void DragLabelVT::attachWithParamRange (juce::ValueTree treeToUse,
    juce::Identifier property,
    const ParameterRange* rangeToUse,
    const juce::String& name,
    juce::UndoManager* undoManagerToUse,
    const juce::String& popupCaption)
{
    // Binding comes first: every later step reads the range back from the binding, not from
    // rangeToUse.
    binding.bind (treeToUse, property, rangeToUse, undoManagerToUse);
    const auto* range = binding.getRange();

    // The unit is taken at plain value 0; showPropertyValue replaces it with the current value's
    // unit for ranges whose unit depends on the value.
    unit = range != nullptr ? range->getUnit (0.0f) : juce::String();
    nameWidth = 0;
    resized();
    caption = popupCaption.isNotEmpty() ? popupCaption : name;
    nameLabel.setText (name, juce::dontSendNotification);

    // An invalid tree has no value to show, so the placeholder text stands in.
    if (binding.isTreeValid())
        showPropertyValue();
    else
        setValueText (" - ");

    marks = binding.normalisedMarks();
    // The reset gesture is enabled only with a range, because the default value comes from it.
    hasDefault = range != nullptr;

    if (hasDefault)
        defaultValue = binding.limitedDefault();

    repaint();
}

juce::String DragLabelVT::valueToText (float plainValue) const
{
    const auto* range = binding.getRange();

    if (range == nullptr)
        return {};

    auto text = range->valueToText (plainValue);

    // A range text of exactly "off" gets no unit; any other text, e.g. "3.0", gets the separator
    // and the unit appended.
    if (text != "off" && unit.isNotEmpty())
        text << unitSeparator() << unit;

    return text;
}

void DragLabelVT::sliderValueChanged (juce::Slider* slider)
{
    const auto* range = binding.getRange();

    if (slider != this || range == nullptr)
        return;

    // getValue() is the normalised slider position; the range turns it into the plain value that
    // is written or shown.
    const auto plain = range->fromNormalised (static_cast<float> (getValue()));

    if (binding.hasProperty())
    {
        // The text follows through the tree listener.
        binding.write (plain);
        return;
    }

    // Without a property, the slider is set to the position the plain value maps back to, so the
    // knob matches the shown value; dontSendNotification keeps this from calling
    // sliderValueChanged again.
    setValue (static_cast<double> (range->toNormalised (plain)), juce::dontSendNotification);
    setValueText (valueToText (plain));
}

void DragLabelVT::showPropertyValue()
{
    const auto* range = binding.getRange();

    if (range == nullptr)
        return;

    const auto v = binding.readValue();

    if (range->isUnitValueDependent())
        unit = range->getUnit (v);

    const auto position = range->toNormalised (v);

    // A non-finite position leaves the slider where it was, while the text below still updates.
    if (std::isfinite (position))
        setValue (static_cast<double> (position), juce::dontSendNotification);

    if (binding.isTreeValid())
        setValueText (valueToText (v));
}

void DragLabelVT::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    binding.followChange (changedTree, property, *this, [this] { showPropertyValue(); });
}

void DragLabelVT::labelTextChanged (juce::Label* label)
{
    const auto* range = binding.getRange();

    if (label != &valueLabel || range == nullptr)
        return;

    // An empty result means the text did not parse in full as a value.
    const auto typed = binding.readTypedValue (valueLabel.getText());

    // Text that is no value in full ("--3", "nan") is no edit: the old text comes back.
    if (! typed.has_value())
    {
        valueLabel.setText (valueText, juce::dontSendNotification);
        return;
    }

    const auto v = *typed;
    // The label first shows the range's bare text, without the unit, before the value text is set.
    valueLabel.setText (range->valueToText (v), juce::dontSendNotification);

    if (binding.isTreeValid())
    {
        setValueText (valueToText (v));
        binding.write (v);
    }
    else
    {
        // Without a valid tree, the slider is moved with an asynchronous notification, so
        // sliderValueChanged runs later for this value.
        setValue (static_cast<double> (range->toNormalised (v)), juce::sendNotificationAsync);
        setValueText (valueToText (v));
    }
}

void DragLabelVT::mouseDown (const juce::MouseEvent& e)
{
    // A reset consumes the click: the base mouseDown is skipped, so no drag starts from it.
    if (hasDefault && PropertyBinding::isResetGesture (e.mods))
    {
        binding.resetTo (defaultValue);
        return;
    }

    DragLabel::mouseDown (e);
}

void DragLabelVT::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto* range = binding.getRange();

    // Without a range a typed text could not be read back.
    if (range == nullptr || ! canOpenPopup())
        return;

    // The popup opens with an edit text made from the property's current plain value; the unit in
    // the caption is taken at 0.
    openPopup (caption + " " + range->getUnit (0.0f), PopupValueEditor::editTextFor (*range, binding.readValue()));
    mouseExit (e);
}
} // namespace zelk
