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

    When the field closes by a key typed into it (Return, Escape), the
    keyboard focus goes to its plug-in editor, so that the editor's own keys
    (undo, redo) work at once: JUCE leaves it with no component, and the keys
    then reach none of the editor's. A field closed by a click elsewhere
    leaves the focus to the click (JUCE delivers it once the field has
    closed), and one closed because the focus went to another window leaves
    it there. Otherwise a juce::Label. Message thread. */
class ValueField : public juce::Label
{
public:
    using juce::Label::Label;

    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& textEditor) override;
    void inputAttemptWhenModal() override;

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorShown (juce::TextEditor* textEditor) override;

    /** True while a click outside the open field is closing it (JUCE takes
        the click for a Return). */
    [[nodiscard]] bool isClosingByClick() const noexcept { return closingByClick; }

private:
    /** Runs JUCE's handling of Return or Escape, then hands the focus on
        when the key was typed into the field. */
    void closeByKey (juce::TextEditor& textEditor, bool escape);

    bool closingByClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueField)
};
} // namespace zelk
