#pragma once

#include "framework/gui/DragLabel.h"
#include "framework/gui/PluginComponent.h"
#include "framework/gui/PropertyBinding.h"

#include <juce_data_structures/juce_data_structures.h>

namespace zelk
{
class ParameterRange;

/** A DragLabel bound to one property of a ValueTree through a ParameterRange:
    drags, wheel steps, typed values and the reset gesture (Alt-click or
    Ctrl+right-click) write the plain value through the processor's undo
    manager, and the label follows the property whatever changed it.

    Without a range nothing is written and no popup opens. Typed text that
    is no value in full ("--3", "nan") is no edit: the value text comes back
    (see PopupValueEditor::readTypedValue). Message thread. */
class DragLabelVT : public DragLabel
    , public juce::Slider::Listener
    , public PluginComponent
{
public:
    explicit DragLabelVT (const juce::String& name);
    ~DragLabelVT() override;

    /** Binds the widget: shows the property at once (" - " for an invalid
        tree), takes the range's unit, marks and default, and listens to the
        tree. `popupCaption` names the popup editor; empty means `name`. */
    void attachWithParamRange (juce::ValueTree treeToUse,
        juce::Identifier property,
        const ParameterRange* rangeToUse,
        const juce::String& name,
        juce::UndoManager* undoManagerToUse,
        const juce::String& popupCaption);

    /** The range's text, with a thin space and the unit behind it (not behind "off"). */
    [[nodiscard]] juce::String valueToText (float plainValue) const;

    void sliderValueChanged (juce::Slider* slider) override;
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;
    void labelTextChanged (juce::Label* label) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    bool hasDefault = false; // the reset gesture is enabled
    double defaultValue = 0.0; // plain value written by a reset

private:
    void showPropertyValue();

    PropertyBinding binding { static_cast<PluginComponent&> (*this) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragLabelVT)
};
} // namespace zelk
