#pragma once

#include "framework/state/DataTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zelk
{
class PluginProcessor;

/** The editor the host receives: owns the product editor (its only child),
    which keeps its own design size, and shows it at the global GUI scale
    "guiscale" (a percentage shared by all instances). The shell takes the
    scaled size and gives the content a matching scale transform.

    Under three hosts of the VST3 deliverable the shell pins its size to the
    scaled design size (see usesFixedSize).

    Message thread only; a "guiscale" change written on another thread is
    posted to the message thread with a weak reference. */
class ScalablePluginEditor : public juce::AudioProcessorEditor
    , public juce::Timer
{
public:
    ScalablePluginEditor (PluginProcessor* processorToUse, std::unique_ptr<juce::AudioProcessorEditor> contentToOwn);
    ~ScalablePluginEditor() override;

    ScalablePluginEditor (const ScalablePluginEditor&) = delete;
    ScalablePluginEditor& operator= (const ScalablePluginEditor&) = delete;

    // juce::Component: scales the content to fill the shell.
    void resized() override;
    // juce::AudioProcessorEditor: the content's answer.
    int getControlParameterIndex (juce::Component& component) override;
    // juce::Timer: once, 100 ms after construction, applies the scaled size again.
    void timerCallback() override;

    /** The fixed-size rule: the VST3 deliverable under Samplitude, Sequoia
        or Pyramix pins the editor to its scaled design size and reports it as
        host-resizable without a corner resizer. */
    [[nodiscard]] static bool usesFixedSize (juce::AudioProcessor::WrapperType wrapper,
        juce::PluginHostType::HostType host) noexcept;

    /** The scaled design size, rounded: (int) (design × guiScale + 0.5). */
    [[nodiscard]] int getScaledWidth() const noexcept;
    [[nodiscard]] int getScaledHeight() const noexcept;

    /** The host detected when the shell was built. */
    juce::PluginHostType hostType;
    /** "globalparams", watched for "guiscale"; without undo manager. */
    DataTree globalParamsTree;
    /** The product editor. The content may replace it (a rebuild) and may
        change the design size: it then sizes itself to the design size and
        sets the shell's size to the scaled design size. */
    std::unique_ptr<juce::AudioProcessorEditor> content;
    /** The content's design size in its own pixels. */
    int designWidth = 0;
    int designHeight = 0;
    /** The current scale factor; 0 until the first "guiscale" applies. */
    float guiScale = 0.0f;

    /** The one-shot size timer, in ms. */
    static constexpr int settleTimerMs = 100;
    /** Scales accepted from "guiscale" (25 % .. 800 %); others give 100 %. */
    static constexpr float minScale = 0.25f;
    static constexpr float maxScale = 8.0f;

private:
    void guiScaleChanged (const juce::var& value);

    bool building = true; // true while the constructor runs
    void applyFixedSizeRule();
    [[nodiscard]] bool fixedSizeApplies() const noexcept;
};
} // namespace zelk
