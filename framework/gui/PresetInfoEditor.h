#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
/** The preset description editor shown in a call-out box by the preset
    strip: a multi-line text editor whose every change is written to
    "params" "presetdesc" with the undo manager. Message thread. */
class PresetInfoEditor : public juce::Component
    , public juce::TextEditor::Listener
{
public:
    PresetInfoEditor (const juce::ValueTree& params, juce::UndoManager* undoManager);
    ~PresetInfoEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The editor's background, its text (typed and already there, and the
        caret) and its highlight. */
    void setColours (juce::Colour background, juce::Colour text, juce::Colour highlight);

    void textEditorTextChanged (juce::TextEditor& editor) override;

    juce::ValueTree params;
    juce::UndoManager* undoManager = nullptr; // not owned
    juce::TextEditor textEditor { "preset info editor" };

    static constexpr int defaultWidth = 300;
    static constexpr int defaultHeight = 180;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoEditor)
};
} // namespace zelk
