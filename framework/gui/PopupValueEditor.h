#pragma once

#include "framework/gui/BorderlessPopup.h"
#include "framework/gui/LabelPVE.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zelk
{
class ParameterRange;

/** The small value editor of the value widgets: a caption over an editable
    value field, in a rounded frame. The committed text goes to the target
    label (with notification, so the widget that listens to that label parses
    and writes it), or, without a target label, to the listener.

    The target and the listener belong to the widget that opened the popup; the
    widget calls dismiss() when it goes, so a commit never reaches a widget
    that is gone. Message thread. */
class PopupValueEditor : public juce::Component
    , public BorderlessPopupListener
    , public juce::TextEditor::Listener
    , public juce::Label::Listener
{
public:
    static constexpr int defaultWidth = 120;
    static constexpr int defaultHeight = 40;

    PopupValueEditor (juce::Label* targetLabel);
    ~PopupValueEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Commits the value field's text (the field only). */
    void labelTextChanged (juce::Label* label) override;
    void borderlessPopupClosed (BorderlessPopup& popup) override;

    void setColours (juce::Colour background, juce::Colour text);

    /** Called instead when there is no target label; may be null. */
    void setListener (juce::Label::Listener* newListener) noexcept { listener = newListener; }

    /** Forgets the target and the listener, so nothing is committed any more,
        and closes the popup. The opening widget calls it when it goes. */
    void dismiss();

    /** The text a value editor starts with for a plain value: a named value's
        name when one sits at the value's position, else the display text, or
        the more precise edit text when the display text would not read back
        within 1e-5. */
    [[nodiscard]] static juce::String editTextFor (const ParameterRange& range, float plainValue);

    /** A typed text read through the range, not yet limited to it. The text
        must be a value in full, with blanks around it: a number (a sign,
        digits, one point, an exponent), an infinity ("-inf", "-∞", "inf"),
        which is the range's lower or upper end as is a number no float holds
        ("1e40"), or one of the range's named values; the range's unit may
        follow. Anything else ("--30", "- 30", "30-", "1..5", "abc", "nan",
        an empty text) is a slip, no edit: the result is empty and the widget
        shows its old text again. Every value widget of the editor reads
        typed text with it. */
    [[nodiscard]] static std::optional<float> readTypedValue (const ParameterRange& range, const juce::String& text);
    /** readTypedValue, limited to the range's bounds. */
    [[nodiscard]] static std::optional<float> readTypedValueInRange (const ParameterRange& range, const juce::String& text);

    juce::Label caption;
    LabelPVE valueField;

private:
    juce::Component::SafePointer<juce::Label> targetLabel; // the widget's label; may be null
    bool hasTargetLabel = false; // a target was given (even if it has gone since)
    juce::Label::Listener* listener = nullptr; // cleared by dismiss()
    juce::Colour backgroundColour { juce::Colours::white };
    juce::Colour textColour { juce::Colours::black };
    juce::Path outline; // rebuilt by resized

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupValueEditor)
};

/** Opens a popup value editor centred on `targetArea` (in the coordinates of
    `editor`, the juce::AudioProcessorEditor that hosts it), with the text
    selected for typing. The popup owns the returned editor. Null (nothing
    opens) without an editor. */
PopupValueEditor* openPopupValueEditor (const juce::String& caption,
    const juce::String& text,
    juce::Rectangle<int> targetArea,
    juce::Component* editor,
    juce::Label::Listener* listener,
    juce::Label* targetLabel);
} // namespace zelk
