#pragma once

#include <juce_core/juce_core.h>

namespace kestrasnapshot
{
/** The command line of kestra-snapshot, parsed. */
struct SnapshotOptions
{
    juce::String outputPath; ///< the PNG to write
    juce::String inputPath; ///< empty: the voice-like demo
    juce::String pluginPath; ///< empty: searched for
    juce::StringArray assignments; ///< "name=value", in the order given
    double guiScalePercent = 120.0; ///< "guiscale" in the settings file
    bool expertView = false; ///< "expertsettings" in the settings file
    double playSeconds = 3.0; ///< real-time playback before the picture
    bool help = false;

    static constexpr double minScale = 25.0;
    static constexpr double maxScale = 800.0;
    static constexpr double minSeconds = 0.0;
    static constexpr double maxSeconds = 60.0;

    /** Parses the arguments (without the program name). False, with the
        reason in error, for a command line that makes no sense. */
    [[nodiscard]] bool parse (const juce::StringArray& args, juce::String& error);

    /** The text of --help. */
    [[nodiscard]] static juce::String helpText();
};
} // namespace kestrasnapshot
