/*
 * Edits the preset description: the text editor starts with "presetdesc" from params, and every
 * text change writes the whole text back to that property through the undo manager. setColours
 * recolours the editor, and paint takes the focus outline from the colour scheme on each repaint.
 */
#include "framework/gui/PresetInfoEditor.h"

#include "framework/gui/ColourIds.h"
#include "framework/gui/PluginComponent.h"
#include "framework/state/StateIds.h"

namespace zelk
{
PresetInfoEditor::PresetInfoEditor (const juce::ValueTree& paramsToEdit, juce::UndoManager* undoManagerToUse)
    : params (paramsToEdit)
    , undoManager (undoManagerToUse)
{
    textEditor.setMultiLine (true, true);
    textEditor.setReturnKeyStartsNewLine (true);
    textEditor.setScrollbarsShown (true);
    textEditor.setCaretVisible (true);
    textEditor.setPopupMenuEnabled (true);
    // Passing false sends no change message, so loading the stored text does not call
    // textEditorTextChanged and write it straight back.
    textEditor.setText (params[StateIds::presetdesc].toString(), false);
    textEditor.addListener (this);
    addAndMakeVisible (textEditor);
    setSize (defaultWidth, defaultHeight);
}

PresetInfoEditor::~PresetInfoEditor()
{
    textEditor.removeListener (this);
}

void PresetInfoEditor::paint (juce::Graphics& g)
{
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, findSchemeColour (this, ColourIds::selectionmain));
    g.fillAll (findSchemeColour (this, ColourIds::popupbackground));
}

void PresetInfoEditor::resized()
{
    textEditor.setBounds (getLocalBounds());
}

void PresetInfoEditor::setColours (juce::Colour background, juce::Colour text, juce::Colour highlight)
{
    textEditor.setColour (juce::TextEditor::backgroundColourId, background);
    textEditor.setColour (juce::TextEditor::textColourId, text);
    textEditor.setColour (juce::TextEditor::highlightedTextColourId, text);
    textEditor.setColour (juce::CaretComponent::caretColourId, text);
    // The text colour id covers only text typed later; this recolours the text already in the
    // editor.
    textEditor.applyColourToAllText (text, true);
    textEditor.setColour (juce::TextEditor::highlightColourId, highlight);
}

void PresetInfoEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    // Writes the full text on each change, so "presetdesc" always holds what the editor shows.
    params.setProperty (StateIds::presetdesc, editor.getText(), undoManager);
}
} // namespace zelk
