#pragma once

#include "framework/gui/PluginComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace zelk
{
class ColourScheme;
class LookNFeel;
class PluginProcessor;
class PresetGUIManager;

/** Stores a host-parameter index on a control as its component property
    "parameterid" (replacing an earlier one), so that the host can ask which
    parameter the control under the mouse stands for. */
void setParameterIdProperty (juce::Component& component, int parameterIndex);

/** The framework's base of the product's editor. Ties the editor to the
    processor's state tree, counts the open editors in "params" "editorsopen",
    keeps the process-wide shared LookNFeel alive while any editor exists,
    owns the colour scheme, the tooltip window and the preset GUI manager,
    groups the undo history into transactions on its timer, and answers the
    host's question which parameter a control stands for.

    Everything runs on the message thread. Tree changes written on another
    thread (a host restoring its state) reach the editor through a posted call
    that holds a weak reference. */
class PluginEditor : public juce::AudioProcessorEditor
    , public juce::Timer
    , public juce::ValueTree::Listener
{
public:
    explicit PluginEditor (PluginProcessor& processorToUse);
    ~PluginEditor() override;

    PluginEditor (const PluginEditor&) = delete;
    PluginEditor& operator= (const PluginEditor&) = delete;

    //==============================================================================
    /** The child of the state root with that type (invalid when missing). */
    [[nodiscard]] juce::ValueTree getStateChild (const juce::Identifier& type) const;

    /** The scheme's colour for `id`, else for `fallbackId`; transparent black
        when neither is set or there is no scheme. */
    [[nodiscard]] juce::Colour getColour (const juce::Identifier& id, const juce::Identifier& fallbackId = {}) const;

    /** "params" "wrappertype": 1 VST, 2 VST3, 3 AU, 5 AAX (JUCE's numbers). */
    [[nodiscard]] int getWrapperType() const;

    /** Format word, processor and platform words and the build date
        (yymmdd), for the about pane, e.g. "vst3 x64 linux 261215". */
    [[nodiscard]] juce::String getBuildInfoText() const;

    /** Opens the preset menu at `target` with the current "progname"; does
        nothing without a preset GUI manager. */
    void showPresetMenu (juce::Component* target);

    /** The processor this editor belongs to. */
    [[nodiscard]] PluginProcessor& getPluginProcessor() const noexcept { return pluginProcessor; }

    //==============================================================================
    // juce::AudioProcessorEditor
    /** The host's question: the "parameterid" of the nearest visible control
        at or above `component`; -1 when there is none or Alt alone is held. */
    int getControlParameterIndex (juce::Component& component) override;

    // juce::Timer: groups the undo history into transactions, then onEditorTimer.
    void timerCallback() override;

    // juce::ValueTree::Listener: "tooltips", "guirate" and "progname".
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    // Own virtual operations.
    /** Removes an overlay shown over the editor; nothing in the base. */
    virtual void hideOverlay() {}
    /** Preset-menu result 10, forwarded by the preset GUI manager; nothing in the base. */
    virtual void handlePresetMenuItem (int result) { juce::ignoreUnused (result); }

protected:
    /** Adds entries to a debug menu; nothing in the base, nothing calls it. */
    virtual void _configureDebugMenu (juce::PopupMenu& menu) { juce::ignoreUnused (menu); }

public:
    /** Called at the end of every editor timer tick; nothing in the base. */
    virtual void onEditorTimer() {}
    /** While true the editor keeps the current undo transaction open. */
    [[nodiscard]] virtual bool isInteracting() { return false; }

    //==============================================================================
    /** The shared look-and-feel while any editor of the process lives, else null. */
    [[nodiscard]] static LookNFeel* getSharedLookNFeel() noexcept;
    /** The number of live editors of the process. */
    [[nodiscard]] static int getSharedLookNFeelUsers() noexcept;

    //==============================================================================
    /** The state root "plugindata" and its "globalparams" child (invalid when
        missing). The editor listens to the root only: JUCE hands a child's
        changes to the root's listeners as well, so one registration delivers
        every change once. */
    juce::ValueTree state;
    juce::ValueTree globalParams;

    /** Made by the product editor; empty in the base. */
    std::unique_ptr<PresetGUIManager> presetGUIManager;
    std::unique_ptr<ColourScheme> colourScheme;
    /** Present exactly while the global setting "tooltips" is on. */
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    /** Milliseconds until the next undo grouping may happen. */
    int undoCountdownMs = undoGroupingMs;

    /** Hears the wheel events of the editor and all its children; each one
        holds off the undo grouping for 250 ms. */
    class MouseWheelCountdown : public juce::MouseListener
    {
    public:
        void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

        /** Milliseconds of wheel rest still needed; negative once rested. */
        double msLeft = 0.0;
    };

    MouseWheelCountdown wheelCountdown;

    /** Undo grouping: at least this long between closings, in ms. */
    static constexpr int undoGroupingMs = 500;
    /** Rest after the last wheel event before a transaction may close, in ms. */
    static constexpr double wheelRestMs = 250.0;
    /** Tooltip delay in ms, and JUCE's double-click time-out in ms from the first editor on. */
    static constexpr int tooltipDelayMs = 1000;
    static constexpr int doubleClickTimeoutMs = 300;

protected:
    /** Copies the scheme's popup-menu and tooltip colours into the
        look-and-feel in effect for the editor. */
    void applyColourScheme();

private:
    void setTooltipsShown (bool shown);
    void restartTimerFromGuiRate();
    void handOverProgramName();

    PluginProcessor& pluginProcessor;
};
} // namespace zelk
