#pragma once

#include <juce_core/juce_core.h>

namespace kestrarender
{
/** The command line of kestra-render, parsed. */
struct RenderOptions
{
    enum class Mode
    {
        render,
        makeDemo,
        listParameters,
        help
    };

    Mode mode = Mode::render;
    juce::String inputPath;
    juce::String outputPrefix; ///< empty: the input's path without its extension
    juce::StringArray assignments; ///< "name=value", in the order given
    juce::String pluginPath; ///< empty: searched for
    juce::String demoPath;
    bool alignToInput = true;
    int blockSize = 512;
    int bitsPerSample = 32;
    double demoSampleRate = 44100.0;
    int demoChannels = 1;

    /** Parses the arguments (without the program name). False, with the
        reason in error, for a command line that makes no sense. */
    [[nodiscard]] bool parse (const juce::StringArray& args, juce::String& error);

    /** The text of --help. */
    [[nodiscard]] static juce::String helpText();
};
} // namespace kestrarender
