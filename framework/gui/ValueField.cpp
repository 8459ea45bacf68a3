#include "framework/gui/ValueField.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

/** Gives the keyboard focus to the editor when no component has it. */
void focusEditor (juce::Component* pluginEditor)
{
    if (pluginEditor != nullptr && juce::Component::getCurrentlyFocusedComponent() == nullptr)
        pluginEditor->grabKeyboardFocus();
}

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

void ValueField::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    closeByKey (textEditor, false);
}

void ValueField::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    closeByKey (textEditor, true);
}

void ValueField::closeByKey (juce::TextEditor& textEditor, bool escape)
{
    // JUCE comes here for a key typed into the field, and also for a click
    // elsewhere and for a loss of focus: then the text editor has lost the
    // focus, or the click decides.
    const bool typedHere = ! closingByClick && textEditor.hasKeyboardFocus (false);
    const juce::Component::SafePointer<juce::Component> pluginEditor (findParentComponentOfClass<juce::AudioProcessorEditor>());

    if (escape)
        juce::Label::textEditorEscapeKeyPressed (textEditor);
    else
        juce::Label::textEditorReturnKeyPressed (textEditor);

    if (typedHere)
        focusEditor (pluginEditor.getComponent());
}

void ValueField::inputAttemptWhenModal()
{
    // The click is delivered once the field has closed, and a click into an
    // editor gives that editor the focus: the focus is the click's to give.
    const juce::Component::SafePointer<ValueField> self (this);
    closingByClick = true;
    juce::Label::inputAttemptWhenModal();

    if (self != nullptr)
        self->closingByClick = false;
}
} // namespace zelk
