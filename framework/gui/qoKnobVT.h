#pragma once

#include "framework/gui/PluginComponent.h"
#include "framework/gui/PropertyBinding.h"
#include "framework/gui/qoKnob.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zelk
{
class ParameterRange;

/** A qoKnob bound to one property of a ValueTree through a ParameterRange:
    turns, wheel steps, typed values and the reset gesture (Alt-click or
    Ctrl+right-click) write the plain value through the processor's undo
    manager, and the knob follows the property whatever changed it (the host,
    an undo, a preset load). The value arc starts at 0 when the range holds it.

    Without a range nothing is written and no popup opens. Typed text that
    is no value in full ("--3", "nan") is no edit (see
    PopupValueEditor::readTypedValue). Message thread. */
class qoKnobVT : public qoKnob
    , public juce::Slider::Listener
    , public PluginComponent
{
public:
    explicit qoKnobVT (const juce::String& name);
    ~qoKnobVT() override;

    void attachWithParamRange (juce::ValueTree treeToUse,
        juce::Identifier property,
        const ParameterRange* rangeToUse,
        juce::UndoManager* undoManagerToUse);

    void sliderValueChanged (juce::Slider* slider) override;
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void labelTextChanged (juce::Label* label) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    bool hasDefault = false; // the reset gesture is enabled
    double defaultValue = 0.0; // plain value written by a reset

    /** A change from outside smaller than this (normalised) leaves the slider
        where it is, so a drag is not disturbed by its own rounded echo. */
    static constexpr double sliderFollowThreshold = 1.0e-4;

protected:
    [[nodiscard]] const ParameterRange* getRange() const noexcept { return binding.getRange(); }

private:
    void showPropertyValue();

    PropertyBinding binding { static_cast<PluginComponent&> (*this) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qoKnobVT)
};
} // namespace zelk
