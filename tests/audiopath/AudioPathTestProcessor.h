/*
 * Provides a zelk::PluginProcessor test double whose behaviour each test sets through public
 * fields. prepare records its arguments and reports latencyToReport as the latency. Both process
 * overloads count the call and hand the buffer to an optional hook for that precision, and the end
 * of a bypass fade is counted. TestBypassParameter holds a plain float that setBypass flips.
 * getBypassParameter exposes it only when the constructor asked for one. FixedPlayHead gives tests
 * a host position they can fill in or withhold.
 */
#pragma once

// A PluginProcessor with hooks in place of the product: each test says what
// `process` does, which latency `prepare` reports, and whether the processor
// has a bypass parameter.

#include "framework/state/BlockSplitter.h"
#include "framework/state/BypassCrossfade.h"
#include "framework/state/PluginProcessor.h"

#include <functional>
#include <vector>

namespace audiopath_test
{
/** A bypass switch the test flips directly (no host, no tree). */
class TestBypassParameter final : public juce::AudioProcessorParameter
{
public:
    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int) const override { return "bypass"; }
    juce::String getLabel() const override { return {}; }
    // Parses the text as a float with no clamping to 0–1.
    float getValueForText (const juce::String& text) const override { return text.getFloatValue(); }

private:
    float value = 0.0f;
};

class AudioPathTestProcessor final : public zelk::PluginProcessor
{
public:
    // With false, getBypassParameter returns null, but the parameter object is still created, so
    // setBypass keeps working.
    explicit AudioPathTestProcessor (bool withBypassParameter = true)
        : PluginProcessor (1), hasBypass (withBypassParameter)
    {
    }

    //==============================================================================
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    bool supportsDoublePrecisionProcessing() const override { return true; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return hasBypass ? bypass.get() : nullptr; }

    // true becomes 1.0 and false becomes 0.0.
    void setBypass (bool on) { bypass->setValue (on ? 1.0f : 0.0f); }

    //==============================================================================
    struct PrepareCall
    {
        double sampleRate;
        int blockSize;
    };

    std::vector<PrepareCall> prepareCalls;
    int latencyToReport = 0; // set by prepare, in samples
    int processCalls = 0;
    int fadeFinishedCalls = 0;
    std::function<void (juce::AudioBuffer<float>&, juce::MidiBuffer&)> onProcessFloat;
    std::function<void (juce::AudioBuffer<double>&, juce::MidiBuffer&)> onProcessDouble;

    /** The splitter's answer for the piece being processed (call from a process hook). */
    bool readPosition (juce::AudioPlayHead::CurrentPositionInfo& info) const
    {
        return blockSplitter->getPosition (*this, info);
    }

    [[nodiscard]] const zelk::BlockSplitter& getSplitter() const { return *blockSplitter; }
    [[nodiscard]] const zelk::BypassCrossfade& getCrossfade() const { return *bypassCrossfade; }

protected:
    void prepare (double sampleRate, int maximumBlockSize) override
    {
        prepareCalls.push_back ({ sampleRate, maximumBlockSize });
        // The latency is read only here, so latencyToReport must be set before prepareToPlay for
        // it to take effect.
        setLatencySamples (latencyToReport);
    }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++processCalls;
        // With no hook set, the buffer passes through untouched but the call is still counted.
        if (onProcessFloat)
            onProcessFloat (buffer, midi);
    }

    void process (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override
    {
        ++processCalls;
        if (onProcessDouble)
            onProcessDouble (buffer, midi);
    }

    // Lets tests check how many fades have completed.
    void bypassFadeFinished() override { ++fadeFinishedCalls; }

private:
    const bool hasBypass;
    std::unique_ptr<TestBypassParameter> bypass = std::make_unique<TestBypassParameter>();
};

/** A host transport that reports a fixed position (or none). */
class FixedPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        // Returning an empty optional is how tests model a host without a transport.
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};
} // namespace audiopath_test
