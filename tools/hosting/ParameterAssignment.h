#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kestrahost
{
/** One host parameter set to a value, as a user writes it: "name=value",
    the name as the plug-in gives it to the host (case and blanks at either
    end do not matter) and the value in plain units ("-6", "-6 dB", "12.5ms",
    "on"/"off" for switches, "-inf" for the bottom of a level). The plug-in
    itself converts the number to the host's normalised value, so the value
    means exactly what it means in a DAW's generic editor. */
class ParameterAssignment
{
public:
    int index = -1; ///< host index of the parameter
    float normalised = 0.0f; ///< the value as the host sends it, 0..1

    /** Resolves the text against the plug-in's parameters. Empty, with the
        reason in error, when the name matches no parameter, the value does
        not parse, carries another unit, or lies outside the parameter's
        range. Message thread (the plug-in converts the text). */
    [[nodiscard]] static std::optional<ParameterAssignment> parse (juce::AudioProcessor& plugin,
        const juce::String& text,
        juce::String& error);

    /** The host index of the parameter with this name (ignoring case and blanks
        at either end), or -1. */
    [[nodiscard]] static int findParameter (juce::AudioProcessor& plugin, const juce::String& name);

    /** "name = text unit" for the parameter's current value, as the plug-in
        writes it. */
    [[nodiscard]] static juce::String describe (juce::AudioProcessorParameter& parameter);
};
} // namespace kestrahost
