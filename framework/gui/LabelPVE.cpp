#include "framework/gui/LabelPVE.h"

#include "framework/gui/BorderlessPopup.h"
#include "framework/gui/PopupValueEditor.h"

namespace zelk
{
void LabelPVE::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    // JUCE tells the listeners (the popup value editor among them) only when
    // the text changed; an unchanged text is committed here instead, so that
    // Return always commits, and commits once. A loss of focus arrives here
    // too (the field no longer has the focus then): it commits only a change.
    // So does a click outside the field, which JUCE takes for a Return.
    const bool editing = getCurrentTextEditor() != nullptr;
    const bool changed = editing && textEditor.getText() != getText();
    const bool returnPressed = editing && hasKeyboardFocus (true) && ! isClosingByClick();
    juce::Component::SafePointer<LabelPVE> self (this);

    if (! changed && returnPressed)
        if (auto* owner = findParentComponentOfClass<PopupValueEditor>())
            owner->labelTextChanged (this);

    if (self != nullptr)
        ValueField::textEditorReturnKeyPressed (textEditor);
}

void LabelPVE::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Component::SafePointer<LabelPVE> self (this);
    juce::Label::editorAboutToBeHidden (textEditor);

    if (self == nullptr)
        return;

    if (auto* popup = findParentComponentOfClass<BorderlessPopup>())
        popup->postCommandMessage (BorderlessPopup::closeCommandId);
}
} // namespace zelk
