#pragma once

#include "framework/state/DataTree.h"
#include "framework/state/PluginProcessor.h"
#include "platform/AlignedBuffer.h"
#include "product/processor/DryRing.h"
#include "product/processor/dsp/BoxFilterCascade.h"
#include "product/processor/dsp/DelayLine.h"
#include "product/processor/dsp/GainRamp.h"
#include "product/processor/dsp/GapHold.h"
#include "product/processor/dsp/GateDebounce.h"
#include "product/processor/dsp/SEventDetector.h"
#include "product/processor/dsp/SegmentPeakLookahead.h"
#include "product/processor/dsp/WaveformHistory.h"
#include "product/processor/dsp/WaveformPoint.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Kestra's audio processor: finds the sibilant "S" events of a voice and
    splits every channel into an S part and a non-S part, each with its own
    level and solo. The main output carries their sum; the extra outputs "NOS"
    and "S" (declared only where hosts route them: AAX, Ableton Live, Bitwig
    Studio, REAPER) carry each part alone.

    The framework base keeps the state tree, the host parameters, the state
    chunk and the presets; this class adds the product's parameters, its
    buses, the signal path (KestraAudioProcessorDsp.cpp) and the visual data
    for the editor (KestraAudioProcessorVisual.cpp).

    Threads: built and destroyed on a host thread; prepare on a host thread or
    inside the audio path (after a fade into bypass), never beside process;
    process on the audio thread, which reads only plain parameter values and
    atomics; onTimer on the message thread. */
class KestraAudioProcessor : public zelk::PluginProcessor
{
public:
    /** The host parameters by index, the host's automation id. */
    enum HostParamIndex : int
    {
        bypassParam = 0,
        sRangeParam = 1,
        levelNonSParam = 2,
        levelSParam = 3,
        soloNonSParam = 4,
        soloSParam = 5,
        windowParam = 6,
        crossfadeParam = 7,
        brightDarkParam = 8,
        quietLoudParam = 9,
        toneNoiseParam = 10,
        sMaxParam = 11,
        sMinParam = 12,
        numHostParams = 13
    };

    KestraAudioProcessor();
    ~KestraAudioProcessor() override;

    //==============================================================================
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** Builds the editor for a processor. The editor library installs it when
        it is linked into the plug-in, so the processor never depends on the
        editor; without one the plug-in has no editor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (KestraAudioProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Keep the reported latency current before the framework's block path
        runs, so that it is right while bypassed as well (the dry path of the
        bypass crossfade and the restart after un-bypassing both use it). */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;

    /** True when the extra outputs "NOS" and "S" were declared at construction. */
    [[nodiscard]] bool hasAuxOutputs() const noexcept { return auxOutputsDeclared; }

    //==============================================================================
    // Figures of the signal path.
    static constexpr double fallbackSampleRate = 44100.0; // Hz, when a host gives none
    /** Hz: 16 × 192 kHz. A higher rate is run as this one, so that the
        longest latency (about 0.27 s) still fits every delay of the audio
        path and all sample counts stay far inside an int. */
    static constexpr double maxSampleRate = 3072000.0;
    static constexpr double sRangeLookaheadMs = 100.0; // S-Range's look-ahead
    static constexpr double crossfadeRingFactor = 1.5; // ring reserve per ms of crossfade
    static constexpr int ringSlack = 32; // samples beyond block + latency
    static constexpr int minLookaheadSegments = 256;
    static constexpr float levelMuteDb = -60.0f; // the level range's minimum: muted
    static constexpr float thresholdScale = 0.01f; // 0..100 thresholds to 0..1
    static constexpr float hysteresisSpan = 0.1f; // "off" = max(on - 0.1, on / 2)
    static constexpr double transportJumpSeconds = 0.01; // a larger jump re-aligns the analyses

    // Histories for the editor's waveform display.
    static constexpr float historySeconds = 4.5f;
    static constexpr float constructionViewSeconds = 3.0f;
    static constexpr float preparedViewSeconds = 4.0f;
    static constexpr int historyPointsPerView = 500;
    static constexpr double publishedWindowSeconds = 3.7; // each blob's span
    static constexpr std::size_t windowPointCapacity = 1000;

    /** The detector's frame for a sample rate: 1024 below 80 kHz, 2048 below
        160 kHz, 4096 above. */
    [[nodiscard]] static int frameSizeFor (double sampleRate) noexcept;

protected:
    //==============================================================================
    // Framework virtuals.
    using zelk::PluginProcessor::process;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void handleGuiEvent (juce::ValueTree event) override;
    void bypassFadeFinished() override;
    void prepareStateForSave (juce::ValueTree& stateToSave) override;
    void aboutToLoadState (juce::ValueTree& newState) override;
    void stateLoaded() override;
    [[nodiscard]] bool canLoadState (const juce::ValueTree& parsedState) override;
    void onTimer() override;

    //==============================================================================
    // Buses: "NOS" and "S" may be added, stereo and inactive, only while the
    // constructor declares them; nothing adds or removes buses later.
    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties) override;

private:
    /** The plain values one block runs with, each clamped to its range (a
        non-finite value gives the default) however it reached the slot. */
    struct BlockParameters
    {
        std::array<float, numHostParams> values {};
        [[nodiscard]] float operator[] (int index) const noexcept { return values[static_cast<std::size_t> (index)]; }
        [[nodiscard]] bool isOn (int index) const noexcept { return values[static_cast<std::size_t> (index)] != 0.0f; }
    };

    /** A level parameter's gain, converted again only when the value's bits
        change (most blocks run with the values of the block before). */
    struct RememberedGain
    {
        [[nodiscard]] float gainFor (float decibels) noexcept;

        std::uint32_t bits = 0x7fc00000u; // a NaN, which no clamped value is
        float gain = 0.0f;
    };

    /** The sample counts that follow from the time parameters at the current rate. */
    struct Timings
    {
        int crossfade = 0; // c
        int window = 0; // d
        int lookahead = 0; // W, 0 while S-Range is off
        int latency = 0; // F/2 + c/2 + h + d + W + c
    };

    void createParameters();
    void declareAuxOutputs();
    [[nodiscard]] float readParameter (int index) const noexcept;
    [[nodiscard]] BlockParameters readParameters() const noexcept;
    /** Reads the crossfade, window and S-Range parameters only. */
    [[nodiscard]] Timings timingsFor (const BlockParameters& parameters) const noexcept;
    /** Applies the time parameters to the DSP objects; returns the latency in samples. */
    int updateTimings();
    int updateTimings (const BlockParameters& parameters);
    void keepLatencyCurrent() noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int offset, int numSamples, const BlockParameters& parameters, int numMainChannels);
    void syncFramePhase (int numSamples);
    void copyToAuxOutputs (juce::AudioBuffer<float>& buffer, int offset, int numSamples, int numMainChannels) noexcept;
    void publishWindows();

    //==============================================================================
    // Signal path: audio thread, and prepare.
    int blockSize = 512; // samples, as last prepared
    double sampleRate = fallbackSampleRate; // Hz, as last prepared
    bool ready = false; // prepare found the memory it needed
    bool preparingInAudioPath = false; // prepare called by the audio path (after a fade into bypass)
    /** Seconds: time of the first sample of the next block; stamps the
        histories. Written by the audio thread, read by the timer. */
    std::atomic<double> audioClock { 0.0 };
    juce::AudioPlayHead::CurrentPositionInfo cachedPosition;
    double expectedTime = 0.0; // seconds: where the next block starts if the transport runs on
    bool resyncPending = true;

    bool auxOutputsDeclared = false;
    bool addingAuxOutputs = false; // construction thread, only while declaring them
    float savedWaveformZoom = 1.0f; // the zoom kept across a preset load

    std::array<RememberedGain, numHostParams> levelGains; // by parameter index
    zelk::platform::AlignedBuffer<float> gateBuffer; // the S gate, one value per sample
    zelk::platform::AlignedBuffer<float> complementBuffer; // the non-S gate
    std::array<zelk::platform::AlignedBuffer<float>, 2> sPartChannels;

    zelk::SEventDetector detector;
    zelk::DelayLine lineUpDelay; // detection signal: F/2 + h, to meet the analyses
    zelk::GateDebounce debounce;
    zelk::DelayLine windowDelay; // detection signal: d, to meet the debounced gate
    zelk::GapHold gapHold;
    zelk::BoxFilterCascade gateFilter;
    zelk::BoxFilterCascade complementFilter;
    zelk::SegmentPeakLookahead peakLookahead;
    zelk::platform::AlignedBuffer<float> peakBuffer; // the S-event peak, one value per sample
    zelk::DelayLine gateLookahead; // W while S-Range is on
    zelk::DelayLine signalLookahead; // W while S-Range is on

    // Waveform histories: appended by the audio thread, copied by the timer.
    std::unique_ptr<zelk::WaveformHistory> peakHistory;
    std::unique_ptr<zelk::WaveformHistory> inputHistory;
    std::unique_ptr<zelk::WaveformHistory> gateHistory;
    std::vector<zelk::WaveformPoint> windowPoints; // message thread; reused for every copy

    std::array<DryRing, 2> dryRings;
    zelk::GainRamp sRamp;
    zelk::GainRamp nonSRamp;

    //==============================================================================
    // State tree handles, without undo manager: construction and message thread.
    zelk::DataTree paramsData;
    zelk::DataTree visualData;
    zelk::DataTree globalData; // keeps expertSettings in step with "globalparams"
    /** "globalparams" "expertsettings": written by the tree listener on the
        thread that changes it, read by the audio thread. */
    std::atomic<bool> expertSettings { false };

    juce::PluginHostType::HostType hostType = juce::PluginHostType::UnknownHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestraAudioProcessor)
};
