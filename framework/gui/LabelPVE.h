#pragma once

#include "framework/gui/ValueField.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** The value field of the popup value editor. Return commits exactly once,
    even when the text was not changed; hiding the field's text editor (after
    Return, Escape or a loss of focus) closes the popup around it once the
    posted close command arrives. Message thread. */
class LabelPVE : public ValueField
{
public:
    using ValueField::ValueField;

    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;

protected:
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelPVE)
};
} // namespace zelk
