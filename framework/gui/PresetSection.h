#pragma once

#include "framework/gui/IconButtonVT.h"
#include "framework/gui/LabelLeftEllipses.h"
#include "framework/gui/PluginComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk
{
class PluginEditor;

/** The preset strip, 280 × 20: a description button marked "i" at the left,
    the current preset's name in the middle (click: the preset menu;
    double-click: rename, with undo) and previous/next buttons at the right
    that step through the preset files. Message thread; "progname" and
    "presetdesc" written on another thread reach it through posted calls. */
class PresetSection : public juce::Component
    , public PluginComponent
{
public:
    explicit PresetSection (PluginEditor* editor);
    ~PresetSection() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Opens the description editor in a call-out box at the button. */
    void showPresetDescription (juce::Component* button);
    /** Loads the next (or previous) preset file of the current preset's
        folder, or of the whole presets tree with "cycleallpresets" on,
        wrapping around; nothing when the current preset is not among them. */
    void stepPreset (bool forward);

    juce::ValueTree params; // "params"; the section listens to it

    juce::TextButton descriptionButton { "new button" };
    juce::Label infoLabel { "new label", "i" };
    LabelLeftEllipses nameLabel { "preset name", "Preset Name" };
    IconButtonVT nextButton { "next preset" };
    IconButtonVT prevButton { "prev preset" };

    static constexpr int defaultWidth = 280;
    static constexpr int defaultHeight = 20;

private:
    void setDescriptionTooltip();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSection)
};
} // namespace zelk
