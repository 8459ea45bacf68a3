// kestra-render: runs a WAV file through the built Kestra.vst3 outside a DAW
// and writes the main output and the two parts. --help explains it all.

#include "tools/hosting/AudioFile.h"
#include "tools/hosting/CommandLine.h"
#include "tools/hosting/OfflineRenderer.h"
#include "tools/hosting/ParameterAssignment.h"
#include "tools/hosting/PluginLoader.h"
#include "tools/hosting/VoiceDemo.h"
#include "tools/render/RenderOptions.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
// Exit codes: exitUsage is returned only for a command line that parse refuses, and exitFailure
// for any failure while working.
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
// The demo is always written as 24-bit; --bits applies only to the rendered outputs.
constexpr int demoBits = 24;

// JUCE's VST3 host cuts a parameter's text to the length asked for, 0 included.
constexpr int wholeText = 1024;

/** JUCE's log on stderr, less one message that every run would print: on
    Linux a VST3 plug-in without an open editor runs JUCE's messages on a
    thread of its own, tells the host about its latency from there, and
    JUCE's host asserts that it is not on its message thread (and copes). */
class ToolLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        // Matching on the source location in the text filters out only the assertion raised from
        // that one place, while every other JUCE message still reaches stderr.
        if (! message.contains ("juce_VST3PluginFormat.cpp:3635"))
            std::cerr << "kestra-render: JUCE: " << message << "\n";
    }
};

// Returns exitFailure so that callers can write return fail (...) in one step.
int fail (const juce::String& message)
{
    std::cerr << "kestra-render: " << message << "\n";
    return exitFailure;
}

juce::String peakText (const juce::AudioBuffer<float>& buffer)
{
    // getMagnitude covers every channel; a buffer with no samples counts as peak 0.
    const auto peak = buffer.getNumSamples() > 0 ? buffer.getMagnitude (0, buffer.getNumSamples()) : 0.0f;
    // For example, a peak of 0.5 prints as "peak -6.0 dBFS", and an all-zero buffer prints as
    // "silent" rather than minus infinity.
    return peak > 0.0f ? "peak " + juce::String (juce::Decibels::gainToDecibels (peak), 1) + " dBFS" : juce::String ("silent");
}

juce::String channelsText (int n)
{
    // Any count other than 1 prints as stereo.
    return n == 1 ? "mono" : "stereo";
}

/** The loader for the bundle the options name or the search finds. */
std::unique_ptr<kestrahost::PluginLoader> openPlugin (const kestrarender::RenderOptions& options, juce::String& error)
{
    // An empty pluginPath makes findBundle search its fallbacks; the loader scans the bundle when
    // it is constructed.
    const auto bundle = kestrahost::PluginLoader::findBundle (options.pluginPath);
    auto loader = std::make_unique<kestrahost::PluginLoader> (bundle);

    if (! loader->isLoaded())
    {
        error = loader->getError() + " (build the target Kestra_VST3, or give --plugin PATH)";
        return nullptr;
    }

    // The plug-in's name, version and maker are printed as soon as the scan succeeds, before any
    // instance exists.
    const auto& d = loader->getDescription();
    std::cout << d.name << " " << d.version << " (" << d.manufacturerName << ") from "
              << loader->getBundle().getFullPathName() << "\n";
    return loader;
}

int makeDemo (const kestrarender::RenderOptions& options)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.demoPath);
    const auto demo = kestrahost::VoiceDemo::render (options.demoSampleRate, options.demoChannels);
    juce::String error;

    // The path is resolved against the working directory above, so a relative --make-demo name
    // lands there.
    if (! kestrahost::writeWavFile (file, demo, options.demoSampleRate, demoBits, error))
        return fail (error);

    std::cout << "wrote " << file.getFullPathName() << ": " << kestrahost::VoiceDemo::lengthSeconds << " s, "
              << channelsText (options.demoChannels) << ", " << options.demoSampleRate << " Hz, a "
              << kestrahost::VoiceDemo::toneHz << " Hz vowel with " << kestrahost::VoiceDemo::getBursts().size()
              << " noise bursts at";

    // Prints each burst as its start and end, for example " 0.55-0.71 s".
    for (const auto& b : kestrahost::VoiceDemo::getBursts())
        std::cout << " " << b.start << "-" << b.start + b.length << " s";

    std::cout << "\n";
    return exitOk;
}

int listParameters (const kestrarender::RenderOptions& options)
{
    juce::String error;
    auto loader = openPlugin (options, error);

    if (loader == nullptr)
        return fail (error);

    // The rate is fixed because there is no input file here; only the parameters' values and texts
    // of a new instance are read.
    auto instance = loader->createInstance (44100.0, options.blockSize, error);

    if (instance == nullptr)
        return fail (error);

    std::cout << "parameters (name = value of a new instance, range):\n";

    for (auto* p : instance->getParameters())
    {
        const auto unit = p->getLabel().isNotEmpty() ? " " + p->getLabel() : juce::String();
        // A parameter with exactly two steps is shown as a switch; any other shows its texts at
        // normalised 0 and 1, asked for at full length so they are not cut.
        const auto range = p->getNumSteps() == 2 ? juce::String ("on | off")
                                                 : p->getText (0.0f, wholeText) + " .. " + p->getText (1.0f, wholeText) + unit;
        std::cout << "  " << kestrahost::ParameterAssignment::describe (*p) << "   (" << range << ")\n";
    }

    return exitOk;
}

int render (const kestrarender::RenderOptions& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inputFile = cwd.getChildFile (options.inputPath);
    kestrahost::AudioFileData input;
    juce::String error;

    // The input is read before the bundle is scanned, so a bad file fails first.
    if (! kestrahost::readAudioFile (inputFile, input, error))
        return fail (error);

    auto loader = openPlugin (options, error);

    if (loader == nullptr)
        return fail (error);

    std::cout << "input: " << inputFile.getFullPathName() << ", " << channelsText (input.samples.getNumChannels())
              << ", " << input.sampleRate << " Hz, " << input.samples.getNumSamples() << " samples\n";

    kestrahost::RenderSettings settings;
    settings.sampleRate = input.sampleRate;
    settings.blockSize = options.blockSize;
    settings.alignToInput = options.alignToInput;

    {
        // The names and values are resolved by an instance of the plug-in itself.
        auto probe = loader->createInstance (input.sampleRate, options.blockSize, error);

        if (probe == nullptr)
            return fail (error);

        // The assignments are parsed in command-line order and the first bad one aborts; the probe
        // lives only in this block, so it is gone before the renderer runs.
        for (const auto& text : options.assignments)
        {
            const auto assignment = kestrahost::ParameterAssignment::parse (*probe, text, error);

            if (! assignment.has_value())
                return fail (error);

            settings.parameters.emplace_back (assignment->index, assignment->normalised);
        }
    }

    kestrahost::OfflineRenderer renderer (*loader);
    const auto result = renderer.render (input.samples, settings);

    // A non-empty error is the only failure signal; the buffers are not looked at.
    if (result.error.isNotEmpty())
        return fail (result.error);

    std::cout << "parameters:\n";
    for (const auto& line : result.parameterTexts)
        std::cout << "  " << line << "\n";

    // For example, 1328 samples at 44100 Hz print as 30.11 ms.
    const auto latencyMs = 1000.0 * result.latencySamples / input.sampleRate;
    std::cout << "latency reported by the plug-in: " << result.latencySamples << " samples ("
              << juce::String (latencyMs, 2) << " ms); outputs "
              << (options.alignToInput ? "aligned: moved back by it, as long as the input\n"
                                       : "raw: delayed by it, that much longer than the input\n");
    std::cout << "parts: "
              << (result.partsFromExtraOutputs ? "from the extra outputs \"NOS\" and \"S\"\n"
                                               : "the main output with each part's solo on (the plug-in declares no extra outputs in this host)\n");

    if (result.warning.isNotEmpty())
        std::cerr << "kestra-render: warning: " << result.warning << "\n";

    // For example, input take.wav with no prefix gives take-main.wav, take-NOS.wav and take-S.wav
    // beside it; a given prefix is resolved against the working directory.
    const auto prefix = options.outputPrefix.isNotEmpty()
                            ? cwd.getChildFile (options.outputPrefix)
                            : inputFile.getSiblingFile (inputFile.getFileNameWithoutExtension());

    const std::pair<const char*, const juce::AudioBuffer<float>*> outputs[] = {
        { "-main.wav", &result.main }, { "-NOS.wav", &result.nonS }, { "-S.wav", &result.s }
    };

    bool clipped = false;

    for (const auto& [suffix, buffer] : outputs)
    {
        // The suffix is appended to the prefix's path text, so the prefix's last part becomes the
        // start of each file name rather than a folder.
        const auto file = juce::File (prefix.getFullPathName() + suffix);

        // The first write that fails stops the run; files written before it remain.
        if (! kestrahost::writeWavFile (file, *buffer, input.sampleRate, options.bitsPerSample, error))
            return fail (error);

        // Integer formats clip samples above 1.0, while 32-bit float keeps them, so the check is
        // skipped at 32 bits and accumulated over all three files.
        clipped = clipped || (options.bitsPerSample < 32 && buffer->getMagnitude (0, buffer->getNumSamples()) > 1.0f);
        std::cout << "wrote " << file.getFullPathName() << " (" << peakText (*buffer) << ")\n";
    }

    if (clipped)
        std::cerr << "kestra-render: warning: samples above full scale were clipped; --bits 32 keeps them\n";

    return exitOk;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = kestratools::argumentsOf (argc, argv);

    kestrarender::RenderOptions options;
    juce::String error;

    // Usage errors return before JUCE is started.
    if (! options.parse (args, error))
    {
        std::cerr << "kestra-render: " << error << "\n";
        return exitUsage;
    }

    // Help needs nothing from JUCE, so it is printed before JUCE is initialised.
    if (options.mode == kestrarender::RenderOptions::Mode::help)
    {
        std::cout << kestrarender::RenderOptions::helpText();
        return exitOk;
    }

    // Without an application object JUCE installs no X error handler, and a
    // harmless X error of a display-less session would end the program.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    // The logger is installed before JUCE starts so that start-up messages are filtered too; it is
    // removed before it goes out of scope.
    ToolLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    int result = exitOk;

    {
        // JUCE runs only inside this block, so it shuts down before the logger is removed.
        const juce::ScopedJuceInitialiser_GUI juceRunning;

        switch (options.mode)
        {
            case kestrarender::RenderOptions::Mode::makeDemo:
                result = makeDemo (options);
                break;
            case kestrarender::RenderOptions::Mode::listParameters:
                result = listParameters (options);
                break;
            case kestrarender::RenderOptions::Mode::render:
                result = render (options);
                break;
            // Unreachable, since help returned above; listed so that the switch names every mode.
            case kestrarender::RenderOptions::Mode::help:
                break;
        }
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
