#pragma once

#include "tools/hosting/PluginLoader.h"

#include <utility>
#include <vector>

namespace kestrahost
{
/** What to render and how. */
struct RenderSettings
{
    double sampleRate = 44100.0;
    int blockSize = 512;

    /** Host index and normalised value of every parameter to set before the
        first block; the others keep the values of a new instance. */
    std::vector<std::pair<int, float>> parameters;

    /** True: the outputs are moved back by the latency the plug-in reports
        and are exactly as long as the input (the plug-in's tail is rendered
        on silence). False: the outputs are what the plug-in gives, delayed
        by its latency and longer than the input by it. */
    bool alignToInput = true;

    /** False: the parts are rendered with the solos even where the plug-in
        declares its extra outputs (to compare both ways). */
    bool useExtraOutputs = true;
};

/** The three signals of one render: the main output and the two parts. */
struct RenderResult
{
    juce::AudioBuffer<float> main;
    juce::AudioBuffer<float> nonS; ///< "NOS": the non-S part after its level and solo
    juce::AudioBuffer<float> s; ///< "S": the S part after its level and solo

    int latencySamples = 0; ///< as the plug-in reported it to the host

    /** True when the parts come from the plug-in's extra outputs; false when
        they were rendered as the main output with the solos (see
        OfflineRenderer). */
    bool partsFromExtraOutputs = false;

    juce::StringArray parameterTexts; ///< every parameter as the plug-in showed it
    juce::String error; ///< empty when the render succeeded
    juce::String warning; ///< something the user should know, or empty
};

/** Renders a whole signal through fresh instances of the plug-in, offline
    and block by block, as a DAW's bounce does.

    The plug-in declares its extra outputs "NOS" and "S" only in the hosts
    it recognises. Where it declares them they are switched on and read.
    Elsewhere each part is the main output of a second and a third render
    in which the part's solo is on (the non-S part: "solo non-S" on and
    "solo S" as set; the S part: "solo S" on and "solo non-S" as set), which
    is what the extra outputs carry: they are taken after the level and solo
    gains, and a solo that silences a part silences its output too.

    Message thread only. */
class OfflineRenderer
{
public:
    explicit OfflineRenderer (PluginLoader& pluginLoader) noexcept
        : loader (pluginLoader) {}

    /** Renders the input (one or two channels) with the settings. */
    [[nodiscard]] RenderResult render (const juce::AudioBuffer<float>& input, const RenderSettings& settings);

private:
    struct Pass;

    [[nodiscard]] bool renderPass (const juce::AudioBuffer<float>& input,
        const RenderSettings& settings,
        bool wantExtraOutputs,
        Pass& pass,
        juce::String& error);

    PluginLoader& loader;
};
} // namespace kestrahost
