#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrahost
{
/** Loads the built Kestra.vst3 through JUCE's VST3 hosting, the way a DAW
    does: the bundle is scanned once and every instance is created from the
    description found there. Message thread only (VST3 wants set-up calls
    there). */
class PluginLoader
{
public:
    /** Scans the bundle; isLoaded() tells whether it held a plug-in. */
    explicit PluginLoader (const juce::File& bundle);

    /** Where the bundle is: the path given (an empty text skips it), else the
        environment variable KESTRA_VST3_PATH, else the bundle of the build
        tree this executable belongs to, else the user's and the system's VST3
        folders. A path to a file inside a bundle stands for the bundle.
        Returns a non-existent file when none is found. */
    [[nodiscard]] static juce::File findBundle (const juce::String& givenPath);

    [[nodiscard]] bool isLoaded() const noexcept { return description != nullptr; }
    [[nodiscard]] const juce::String& getError() const noexcept { return error; }
    [[nodiscard]] const juce::File& getBundle() const noexcept { return bundle; }

    /** The description the scan produced (name, maker, version, category). */
    [[nodiscard]] const juce::PluginDescription& getDescription() const noexcept;

    /** A new instance, initialised for the rate and block size. Null on
        failure, with the reason in errorMessage. */
    [[nodiscard]] std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate,
        int blockSize,
        juce::String& errorMessage);

private:
    juce::File bundle;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    const juce::PluginDescription* description = nullptr;
    juce::String error;
};
} // namespace kestrahost
