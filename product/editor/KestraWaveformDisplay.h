#pragma once

#include "framework/gui/DisplayAxisLinear.h"
#include "framework/gui/GraphDisplay.h"
#include "framework/gui/GraphDragHandle.h"
#include "framework/gui/GraphHandleListener.h"
#include "framework/gui/PluginComponent.h"
#include "product/editor/ValueAxisWaveformDisplay.h"
#include "product/processor/dsp/WaveformPoint.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace zelk
{
class ParameterRange;
class PluginEditor;

/** One filled shape of the waveform display and its colour. */
struct DisplayPath
{
    juce::Path path;
    juce::Colour colour;
};

/** The scrolling picture in the middle of the editor: the last 3.5 s of the
    mono detection signal as a min/max envelope, cut into S and non-S segments
    where the S gate opens or closes, each drawn at its input level and at the
    level it will have at the output. With S-Range on, the S-Min and S-Max lines
    (mirrored about the centre) can be dragged, and value labels beside them
    take typed values.

    It takes its data from the processor's visual data ("vd") whenever the gate
    blob changes, builds its paths then, and from there on only scrolls them
    under a translation at the editor's frame rate. Message thread only: a tree
    write from another thread (a host restoring its state) is taken up through
    a posted call. */
class KestraWaveformDisplay : public GraphDisplay,
                              public PluginComponent,
                              public juce::SettableTooltipClient,
                              public GraphHandleListener
{
public:
    explicit KestraWaveformDisplay (PluginEditor* owner);
    ~KestraWaveformDisplay() override;

    /** Listens to `data` ("vd") for the three blobs; the gate blob, written
        last by the processor, triggers the intake. */
    void setDataSource (const juce::ValueTree& data, const juce::Identifier& input, const juce::Identifier& gate,
        const juce::Identifier& peak);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintBackgroundContents (juce::Graphics& g) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void graphHandleValueChanged (GraphDragHandle* handle, const juce::Point<double>& newValue) override;
    void graphHandleMouseUp (GraphDragHandle* handle, const juce::MouseEvent& event) override;
    void graphHandleDoubleClicked (GraphDragHandle* handle, const juce::MouseEvent& event) override;
    void graphHandleMouseEnter (GraphDragHandle* handle, const juce::MouseEvent& event) override;
    void graphHandleMouseExit (GraphDragHandle* handle, const juce::MouseEvent& event) override;

    /** Output gains of the two parts (linear; 0 while muted or soloed away),
        written by the editor whenever a level or solo changes. */
    float nonSGain = 1.0f;
    float sGain = 1.0f;

    /** The editor's frame clock (ms, the editor's high-resolution clock): the
        editor writes the frame time and repaints while less than
        repaintHoldMs have passed since dataArrivalMs. */
    double frameTimeMs = 0.0;
    double dataArrivalMs = 0.0;

    /** How long the picture keeps scrolling after the last intake, ms. */
    static constexpr double repaintHoldMs = 3500.0;
    /** The shown window, seconds. */
    static constexpr double windowSeconds = 3.5;
    /** Where the newest point sits beyond the right edge when it is due, px. */
    static constexpr float newestPointOvershoot = 10.0f;
    /** Drift between the audio and the frame clock that re-syncs the scroll, ms. */
    static constexpr double clockResyncMs = 150.0;

    // Read by tests and the editor: the axes, the shapes of the last intake
    // and the threshold controls.
    [[nodiscard]] const DisplayAxisLinear& getTimeAxis() const noexcept { return timeAxis; }
    [[nodiscard]] const ValueAxisWaveformDisplay& getLevelAxis() const noexcept { return levelAxis; }
    [[nodiscard]] std::vector<DisplayPath> getPaths() const;
    [[nodiscard]] double getClockOffsetMs() const noexcept { return clockOffsetMs; }
    [[nodiscard]] double getTimestampMs() const noexcept { return timestampMs; }
    [[nodiscard]] GraphDragHandle& getSMinHandle (bool mirror) noexcept { return mirror ? *sMinMirrorHandle : *sMinHandle; }
    [[nodiscard]] GraphDragHandle& getSMaxHandle (bool mirror) noexcept { return mirror ? *sMaxMirrorHandle : *sMaxHandle; }
    [[nodiscard]] juce::Label& getSMinLabel (bool mirror) noexcept { return mirror ? *sMinMirrorLabel : *sMinLabel; }
    [[nodiscard]] juce::Label& getSMaxLabel (bool mirror) noexcept { return mirror ? *sMaxMirrorLabel : *sMaxLabel; }

private:
    void handlePropertyChange (bool fromVisualData, const juce::Identifier& property);
    void takeInData();
    void rebuildPaths();
    void emitSegment (bool sSegment, float peak, float sMaxGain, float sMinGain, bool sRangeOn);
    void appendEnvelopePath (juce::Path& path, float levelFactor);
    void placeThreshold (const juce::Identifier& property);
    void applySRangeSwitch();
    [[nodiscard]] bool isSRangeOn() const;
    [[nodiscard]] double readParam (const juce::Identifier& property, double fallback) const;
    void writeParam (const juce::Identifier& property, double value);
    void commitTypedValue (juce::Label& label, const juce::Identifier& property, const ParameterRange& range);
    [[nodiscard]] static double nowMs() noexcept;

    // Which threshold a handle belongs to, and whether it is the mirror line.
    [[nodiscard]] const juce::Identifier* propertyOfHandle (const GraphDragHandle* handle, bool* isMirror) const noexcept;

    std::unique_ptr<GraphDragHandle> makeHandle (bool isSMax, bool mirror);
    std::unique_ptr<juce::Label> makeLabel (bool isSMax);

    juce::ValueTree visualData;
    juce::ValueTree paramsTree;
    juce::Identifier inputSignalId, gateSignalId, peakSignalId;

    juce::Colour signalUnderColour, signalSColour, signalNonSColour, signalOverSColour, signalOverNonSColour,
        signalSMinColour, signalSMaxColour, signalSMinOverColour, signalSMaxOverColour, signalSUnderColour;

    // Copies of the last three blobs. The display runs on the message thread;
    // the lock keeps the intake and the rebuild apart should that ever change.
    juce::SpinLock dataLock;
    std::vector<WaveformPoint> inputPoints, peakPoints, gatePoints;

    // Working arrays of rebuildPaths, one entry per point; they keep their
    // capacity between intakes.
    std::vector<float> xs, inputMin, inputMax, gateLevels, peakLevels;
    std::vector<juce::Point<float>> upperEnvelope, lowerEnvelope;
    std::vector<float> scratchAmplitudes, scratchUpperY, scratchLowerY;

    double timestampMs = 0.0; // the processor's audio clock of the last data
    double clockOffsetMs = 0.0; // audio clock minus frame clock, re-synced past clockResyncMs

    DisplayAxisLinear timeAxis;
    ValueAxisWaveformDisplay levelAxis;

    mutable juce::SpinLock pathLock; // guards paths
    std::vector<DisplayPath> paths;

    std::unique_ptr<GraphDragHandle> sMinHandle, sMinMirrorHandle, sMaxHandle, sMaxMirrorHandle;
    std::unique_ptr<juce::Label> sMaxLabel, sMaxMirrorLabel, sMinLabel, sMinMirrorLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestraWaveformDisplay)
};
} // namespace zelk
