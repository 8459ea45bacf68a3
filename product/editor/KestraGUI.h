#pragma once

#include "framework/gui/PluginEditor.h"
#include "framework/state/DataTree.h"
#include "framework/state/ParameterRange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class KestraAudioProcessor;

namespace zelk
{
class DragLabelVT;
class ExpertDrawer;
class GUIBlocker;
class KestraKnob;
class KestraSlider;
class KestraSoloButton;
class KestraWaveformDisplay;
class GlobalSettingsPane;
class PathButton;
} // namespace zelk

/** Kestra's editor: the window content a user sees. It lays out a fixed set
    of controls on a canvas 550 pixels wide and 260 high (340 while the
    expert view is open; the scaling shell scales the canvas as a whole),
    binds each control to its state property with the processor's undo
    manager, keeps the waveform display and the detector meters moving once
    per display frame, and rebuilds itself when the colour scheme changes.

    Split by concern: construction, bindings and tree callbacks here
    (KestraGUI.cpp), layout and painting in KestraGUILayout.cpp, the
    commands and menus in their own file.

    Message thread only. What a host thread writes into the state while the
    editor is open (a state restore writes "params" and "vd") reaches the
    controls through a posted call that checks the editor still exists. */
class KestraGUI : public zelk::PluginEditor
    , public juce::ChangeListener
{
public:
    explicit KestraGUI (KestraAudioProcessor* owner);
    ~KestraGUI() override;

    KestraGUI (const KestraGUI&) = delete;
    KestraGUI& operator= (const KestraGUI&) = delete;

    /** The editor a host receives: a new KestraGUI inside the scaling shell. */
    [[nodiscard]] static juce::AudioProcessorEditor* createPluginEditor (KestraAudioProcessor& owner);

    //==============================================================================
    // juce::Component (layout and painting: KestraGUILayout.cpp)
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // zelk::PluginEditor
    void hideOverlay() override;

    // juce::ValueTree::Listener: "guicolorscheme", "guiscale" and "expertsettings"
    // of "globalparams", after the base's own handling.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // juce::ChangeListener: the processor's undo manager.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    /** Shows the about pane over the translucent blocker. */
    void showGlobalSettings();
    /** Opens the presets/options menu at its button. */
    void _presetMenu();
    /** Opens the manual in the data folder, or says that it is missing. */
    void openManual();
    /** The presets/options menu that _presetMenu shows; its preset files'
        ids and paths go into idToPath. Empty without a preset manager. */
    [[nodiscard]] juce::PopupMenu buildOptionsMenu (std::map<int, juce::String>& idToPath);
    /** Where that menu opens, in editor pixels: its button widened to the left. */
    [[nodiscard]] juce::Rectangle<int> getPresetMenuArea() const;
    /** The menu's save, import and export flows. */
    void savePresetFromMenu();
    void importPreset();
    void exportPreset();

    /** One display frame: hands the frame time to the waveform display,
        repaints it while its data is fresh, and lets the meters fall. Called
        by the vertical-blank attachment; public for tests and benchmarks. */
    void frameCallback();

    /** Display gain of a level row: 0 while the other part is soloed or the
        level is at its minimum, else the level's gain. */
    [[nodiscard]] static float displayGain (double levelDb, bool otherSoloOn) noexcept;

    /** The dB scale between the level sliders, top to bottom: values and texts. */
    static constexpr std::array<float, 7> dbScaleValues { 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -24.0f, -60.0f };

    /** The dB scale's label boxes in editor pixels, in the order of dbScaleValues. */
    [[nodiscard]] std::array<juce::Rectangle<float>, 7> getDbScaleBoxes() const;
    [[nodiscard]] static juce::String dbScaleText (float value);

    /** The wrench silhouette of the expert button, in path units. */
    [[nodiscard]] static juce::Path makeExpertIconPath();

    /** The processor this editor belongs to. */
    [[nodiscard]] KestraAudioProcessor& getProcessor() const noexcept { return kestraProcessor; }

    //==============================================================================
    /** Keeps the product's look-and-feel, shared by every editor of the
        process, alive and installed as the desktop default: the first editor
        makes it, the last one hands the desktop back to the framework's.
        Declared first so that it goes after every child that draws with it. */
    struct SharedLookAndFeelUse
    {
        SharedLookAndFeelUse();
        ~SharedLookAndFeelUse();
        SharedLookAndFeelUse (const SharedLookAndFeelUse&) = delete;
        SharedLookAndFeelUse& operator= (const SharedLookAndFeelUse&) = delete;
    };
    SharedLookAndFeelUse lookAndFeelUse;

    // The controls; each one's own tree listeners go with it.
#if __has_include("product/editor/GlobalSettingsPane.h")
    std::unique_ptr<zelk::GlobalSettingsPane> aboutPane;
#endif
    std::unique_ptr<zelk::GUIBlocker> overlayBlocker;
    zelk::DataTree paramsTree; ///< "params", written with the processor's undo manager
    zelk::DataTree visualDataTree; ///< "vd", without undo manager

    std::unique_ptr<juce::TextButton> aboutButton;
    std::unique_ptr<juce::Label> productTitle;
    /** Hold the undo and redo actions for the keyboard shortcuts and follow
        the undo manager's state; never placed (zero-sized). */
    std::unique_ptr<juce::TextButton> undoButton, redoButton;
    std::array<std::unique_ptr<zelk::PathButton>, 3> sizeButtons; ///< S, M, L
    std::unique_ptr<zelk::PathButton> presetMenuButton;
    std::unique_ptr<zelk::KestraSlider> levelNonSSlider, levelSSlider;
    std::unique_ptr<juce::Label> levelNonSLabel, levelSLabel;
    std::unique_ptr<zelk::KestraSoloButton> soloNonSButton, soloSButton;
    std::unique_ptr<zelk::PathButton> expertButton;
    std::unique_ptr<juce::Label> windowCaption, crossfadeCaption;
    std::unique_ptr<zelk::KestraKnob> windowKnob, crossfadeKnob;
    std::unique_ptr<zelk::DragLabelVT> windowValueLabel, crossfadeValueLabel;
    std::unique_ptr<juce::Label> toneNoiseLeftLabel, toneNoiseRightLabel, toneNoiseValueLabel;
    std::unique_ptr<juce::Label> brightDarkTopLabel, brightDarkBottomLabel, brightDarkValueLabel;
    std::unique_ptr<juce::Label> quietLoudLeftLabel, quietLoudRightLabel, quietLoudValueLabel;
    std::unique_ptr<zelk::KestraSlider> quietLoudSlider, brightDarkSlider, toneNoiseSlider;
    std::unique_ptr<zelk::KestraWaveformDisplay> waveformDisplay;
    std::unique_ptr<zelk::ExpertDrawer> expertDrawer;
    std::unique_ptr<zelk::PathButton> sRangeButton;
    double lastFrameMs = 0.0; ///< time of the latest display frame, ms of the editor clock
    std::unique_ptr<juce::VBlankAttachment> vblank;
    std::unique_ptr<juce::FileChooser> fileChooser; ///< the open import or export chooser

    /** Canvas size in editor pixels. */
    static constexpr int canvasWidth = 550;
    static constexpr int canvasHeight = 260;
    static constexpr int expertCanvasHeight = 340;
    /** GUI scales of the size buttons S, M and L, percent. */
    static constexpr std::array<double, 3> sizeButtonScales { 85.0, 120.0, 150.0 };

private:
    class EditorRebuildMessage;

    void buildLevelRow (bool sPart);
    void buildSoloButton (bool sPart);
    void buildKnob (bool crossfade);
    void buildThresholdRow (int row);
    void buildSizeButtons();
    void buildSRangeButton();
    void updateUndoButtons();
    void updateDisplayGain (bool sPart);
    void applyExpertSettings (const juce::var& value);
    void applyGuiScale (const juce::var& value);

    /** Watches a property of a tree; the callback always runs on the message
        thread with the value the property has then (a write from another
        thread is posted, and dropped when the editor has gone). */
    void watchOnMessageThread (zelk::DataTree& tree, const juce::Identifier& property, std::function<void (const juce::var&)> callback);

    /** A value field's text edit: the range's reading of the text written to
        the property with undo, unless the text holds no finite number (the
        field then shows the value again). */
    void commitFieldText (juce::Label& field, const juce::Identifier& property, const zelk::ParameterRange& range);

    /** Every value field, so that an edit in progress can be dropped before
        the editor goes. */
    [[nodiscard]] std::vector<juce::Label*> getValueFields() const;

    KestraAudioProcessor& kestraProcessor;
    juce::UndoManager& undoManager;
    juce::Colour panelColour, dbLabelColour; // looked up once; a scheme change rebuilds the editor
    /** True while the constructor runs (on the thread that builds the editor);
        read by the tree watchers on any thread. */
    std::atomic<bool> building { true };
};
