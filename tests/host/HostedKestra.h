#pragma once

#include "tools/hosting/PluginLoader.h"

#include <memory>
#include <vector>

namespace Steinberg::Vst
{
class IComponent;
} // namespace Steinberg::Vst

namespace hosttest
{
/** True when this executable's file name makes the plug-in declare its
    extra outputs: a host it recognises by name (a name that contains
    "reaper", or one that starts with "Bitwig"). The host tests are built
    twice, once under a name of each kind. */
[[nodiscard]] bool hostGetsExtraOutputs();

/** One instance of the built Kestra.vst3, loaded through JUCE's VST3
    hosting as a DAW loads it. Set-up calls on the message thread (the test
    thread). Fails the running test when the bundle cannot be loaded. */
class HostedKestra
{
public:
    explicit HostedKestra (double sampleRate = 44100.0, int blockSize = 512);
    ~HostedKestra();

    HostedKestra (const HostedKestra&) = delete;
    HostedKestra& operator= (const HostedKestra&) = delete;

    [[nodiscard]] bool isLoaded() const noexcept { return instance != nullptr; }
    [[nodiscard]] juce::AudioPluginInstance& plugin() noexcept { return *instance; }

    /** The main input and output with this many channels; the extra outputs
        switched on in stereo when asked for and declared, else off. The
        result is the host's setBusesLayout. */
    bool setLayout (int mainChannels, bool extraOutputsOn = false);

    /** prepareToPlay through the host. */
    void prepare (double sampleRate, int blockSize);

    /** The parameter with this long name (blanks at the ends ignored); fails
        the test and returns null when there is none. */
    [[nodiscard]] juce::AudioProcessorParameter* parameter (const juce::String& name);

    /** Sets a parameter as host automation does, to a normalised value or
        to a plain value converted by the plug-in's own text parsing. */
    void setNormalised (const juce::String& name, float normalised);
    void setPlain (const juce::String& name, double plainValue);

    /** The plain value of the parameter as the plug-in writes it (its text
        read as a number; the bottom of a level, shown as minus infinity,
        reads as -infinity; a switch reads as 1 or 0). */
    [[nodiscard]] double plainValue (const juce::String& name);

    /** Runs the input (as many channels as the main bus) through the plug-in
        in blocks whose sizes cycle through the list, and returns the main
        output, as long as the input. The parts land in nonS and s when the
        extra outputs are on and the pointers are given. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input,
        const std::vector<int>& blockSizes,
        juce::AudioBuffer<float>* nonS = nullptr,
        juce::AudioBuffer<float>* s = nullptr);

    /** One block straight through the host, as the audio thread calls it. */
    void processBlock (juce::AudioBuffer<float>& block);

    /** The latency that the host has been told. */
    [[nodiscard]] int latency() const { return instance->getLatencySamples(); }

    /** Runs the message loop until the host reports this latency, at most
        for the time-out; returns the latency the host reports then. The
        plug-in tells the host through a posted message. */
    int waitForLatency (int expected, int timeoutMs = 3000);

    /** Runs the message loop for a while (the plug-in's timer, posted calls). */
    static void runMessages (int milliseconds);

    /** Runs the message loop until JUCE's host has handed the parameter
        values set on other threads to the plug-in's edit controller, which
        it does on a timer of its own; fails the running test when that never
        comes. */
    static void waitForParameterHandOver();

    /** The plug-in's VST3 component, as the host's client interface gives
        it, for calls that JUCE's host makes in its own way only. */
    [[nodiscard]] Steinberg::Vst::IComponent* component();

    /** The plug-in's state chunk as the host stores it. */
    [[nodiscard]] juce::MemoryBlock getState();

    /** Gives the plug-in these bytes as its component state, wrapped the way
        JUCE's VST3 host wraps a stored state. */
    void setPluginChunk (const juce::MemoryBlock& chunk);

    /** The plug-in's own chunk (its component state) out of a host state. */
    [[nodiscard]] static juce::MemoryBlock pluginChunkOf (const juce::MemoryBlock& hostState);

    /** The plug-in's own chunk out of the component state that its VST3
        component writes (JUCE's client may append data of its own). */
    [[nodiscard]] static juce::MemoryBlock pluginChunkOfComponentState (const juce::MemoryBlock& componentState);

    /** The bundle's loader, scanned once per process. */
    [[nodiscard]] static kestrahost::PluginLoader& loader();

    /** Drops the shared loader; main calls it before JUCE shuts down. */
    static void releaseSharedLoader();

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    int mainChannels = 2;
    bool extraOutputsOn = false;
    juce::MidiBuffer midi;
};
} // namespace hosttest
