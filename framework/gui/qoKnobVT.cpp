/*
 * Binds the knob to one ValueTree property through a PropertyBinding and a ParameterRange. User
 * changes to the slider travel through sliderValueChanged, and typed text through
 * labelTextChanged, into binding.write as plain values. Tree changes come back through
 * valueTreePropertyChanged to showPropertyValue, which moves the slider without notifying, so they
 * do not write again. attachWithParamRange must run before any writes take place; until then no
 * range is set, and the handlers return early.
 */
#include "framework/gui/qoKnobVT.h"

#include "framework/gui/PopupValueEditor.h"
#include "framework/state/ParameterRange.h"

#include <cmath>

namespace zelk
{
qoKnobVT::qoKnobVT (const juce::String& knobName)
    : qoKnob (knobName)
{
    // Listens to its own slider, so drags and wheel steps reach sliderValueChanged.
    addListener (this);
}

qoKnobVT::~qoKnobVT()
{
    // The knob listens to its label's popup: the popup goes first. The
    // binding leaves the tree as it goes.
    dismissPopup();
    removeListener (this);
}

void qoKnobVT::attachWithParamRange (juce::ValueTree treeToUse, juce::Identifier property, const ParameterRange* rangeToUse, juce::UndoManager* undoManagerToUse)
{
    binding.bind (treeToUse, property, rangeToUse, undoManagerToUse);
    const auto* range = binding.getRange();

    marks.clear();
    hasDefault = false;
    // A trailing colon is dropped from the component name: "Gain:" becomes "Gain".
    name = getName().trimCharactersAtEnd (":");

    if (range != nullptr)
    {
        unit = range->getUnit (0.0f);
        showPropertyValue();

        const auto low = juce::jmin (range->min, range->max);
        const auto high = juce::jmax (range->min, range->max);

        // The bounds are sorted so that reversed ranges are handled too. A range that does not
        // contain 0 leaves zeroPosition as it was.
        if (low <= 0.0f && 0.0f <= high)
            zeroPosition = range->toNormalised (0.0f);

        marks = binding.normalisedMarks();
        hasDefault = true;
        defaultValue = binding.limitedDefault();
    }

    repaint();
}

void qoKnobVT::sliderValueChanged (juce::Slider* slider)
{
    const auto* range = binding.getRange();

    if (slider != this || range == nullptr)
        return;

    binding.write (range->fromNormalised (static_cast<float> (getValue())));
}

void qoKnobVT::showPropertyValue()
{
    const auto* range = binding.getRange();

    if (range == nullptr)
        return;

    const auto v = binding.readValue();

    if (range->isUnitValueDependent())
    {
        unit = range->getUnit (v);
        repaint();
    }

    const auto position = static_cast<double> (range->toNormalised (v));

    if (std::isfinite (position) && std::abs (position - getValue()) > sliderFollowThreshold)
        setValue (position, juce::dontSendNotification);

    // The text is kept so that a rejected entry can restore it.
    valueText = range->valueToText (v);
    valueLabel.setText (valueText, juce::dontSendNotification);
}

void qoKnobVT::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    binding.followChange (changedTree, property, *this, [this] { showPropertyValue(); });
}

void qoKnobVT::labelTextChanged (juce::Label* label)
{
    const auto* range = binding.getRange();

    if (label != &valueLabel || range == nullptr)
        return;

    const auto typed = binding.readTypedValue (valueLabel.getText());

    // Text that is no value in full ("--3", "nan") is no edit: the old text comes back.
    if (! typed.has_value())
    {
        valueLabel.setText (valueText, juce::dontSendNotification);
        return;
    }

    binding.write (*typed);
    // The label shows the range's own formatting of the accepted value, not the raw text that was
    // typed.
    valueLabel.setText (range->valueToText (*typed), juce::dontSendNotification);
}

void qoKnobVT::mouseDown (const juce::MouseEvent& e)
{
    if (hasDefault && PropertyBinding::isResetGesture (e.mods))
    {
        binding.resetTo (defaultValue);
        // Returning here skips qoKnob::mouseDown, so no drag begins from a reset click.
        return;
    }

    qoKnob::mouseDown (e);
}

void qoKnobVT::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto* range = binding.getRange();

    if (range == nullptr || ! canOpenPopup())
        return;

    // Passing this as the listener lets popup edits arrive in labelTextChanged; the popup covers
    // the value label rather than the whole knob.
    openPopup (name + " " + range->getUnit (0.0f), PopupValueEditor::editTextFor (*range, binding.readValue()), valueLabel.getBounds(), this);
    // Clears the hover, so the handle returns to its normal size while the popup is open.
    mouseExit (e);
}
} // namespace zelk
