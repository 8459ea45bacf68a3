#include "framework/gui/ValueField.h"

namespace zelk
{
namespace
{
/** A field's text editor that lets the rest of the multiple click that opened
    the field go by: those clicks would place the caret or select one word of
    the text. A fresh click (the first of its own sequence) acts as usual, and
    so does everything after it. */
class FieldTextEditor final : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (continuesOpeningClicks && e.getNumberOfClicks() > 1)
            return;

        continuesOpeningClicks = false;
        juce::TextEditor::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! continuesOpeningClicks)
            juce::TextEditor::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! continuesOpeningClicks)
            juce::TextEditor::mouseUp (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! continuesOpeningClicks)
            juce::TextEditor::mouseDoubleClick (e);
    }

private:
    bool continuesOpeningClicks = true; // no click of its own has started yet
};

void copyColourIfSpecified (juce::Label& label, juce::TextEditor& editor, int labelColourId, int editorColourId)
{
    if (label.isColourSpecified (labelColourId) || label.getLookAndFeel().isColourSpecified (labelColourId))
        editor.setColour (editorColourId, label.findColour (labelColourId));
}
} // namespace

juce::TextEditor* ValueField::createEditorComponent()
{
    // As juce::Label makes its editor, in the class above.
    auto* textEditor = new FieldTextEditor (getName());
    textEditor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*textEditor);

    copyColourIfSpecified (*this, *textEditor, textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified (*this, *textEditor, backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified (*this, *textEditor, outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);

    return textEditor;
}

void ValueField::editorShown (juce::TextEditor* textEditor)
{
    // The same whole selection, drawn from the start with the caret at its end.
    if (textEditor != nullptr)
    {
        textEditor->setCaretPosition (0);
        textEditor->setHighlightedRegion ({ 0, textEditor->getTotalNumChars() });
    }

    juce::Label::editorShown (textEditor);
}
} // namespace zelk
