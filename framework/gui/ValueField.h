#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** The label of a typed value: its text editor opens with the whole text
    selected however it was opened (a click, a double-click, the Tab key, a
    popup), so what the user types replaces the value. Without this the later
    clicks of the multiple click that opened the field reach the new editor:
    the second click of a double-click on "-70" selects "70" only, and "-86"
    typed then reads "--86". The caret stands after the selected text, where
    it hides none of it (at the start it covers most of a minus sign).
    Otherwise a juce::Label. Message thread. */
class ValueField : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor* textEditor) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueField)
};
} // namespace zelk
