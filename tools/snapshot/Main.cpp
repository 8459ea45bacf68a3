// kestra-snapshot: opens the built Kestra.vst3's editor in a window, plays a
// signal through the plug-in in real time and writes a PNG of the window.
// --help explains it all.

#include "tools/hosting/AudioFile.h"
#include "tools/hosting/CommandLine.h"
#include "tools/hosting/ParameterAssignment.h"
#include "tools/hosting/PluginLoader.h"
#include "tools/hosting/VoiceDemo.h"
#include "tools/snapshot/PluginSettingsFile.h"
#include "tools/snapshot/SnapshotOptions.h"
#include "tools/snapshot/WindowCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

namespace
{
constexpr int exitOk = 0;
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr int blockSize = 512;
constexpr double defaultRate = 44100.0;
/** The editor's size follows "guiscale" 100 ms after it opens; the first
    frames need a moment more to reach the server. */
constexpr int settleMs = 400;
/** Time for the window to repaint after it is raised over others. */
constexpr int raiseMs = 200;

int fail (const juce::String& message)
{
    std::cerr << "kestra-snapshot: " << message << "\n";
    return exitFailure;
}

/** JUCE's log on stderr, less the message that every hosted VST3 plug-in on
    Linux causes (see kestra-render). */
class ToolLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (! message.contains ("juce_VST3PluginFormat.cpp:3635"))
            std::cerr << "kestra-snapshot: JUCE: " << message << "\n";
    }
};

/** A fresh home folder for the plug-in (settings file, data folder, "Init"
    preset), removed afterwards. Set before JUCE starts. */
class PrivateHome
{
public:
    PrivateHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestra-snapshot-XXXXXX").string();

        if (mkdtemp (pattern.data()) == nullptr)
            return;

        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (folder / ".local/share").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (folder / ".cache").c_str(), 1);
    }

    ~PrivateHome()
    {
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    [[nodiscard]] bool isValid() const noexcept { return ! folder.empty(); }

private:
    std::filesystem::path folder;
};

/** The window a host gives a plug-in's editor: no decorations, always the
    editor's size (the editor changes it with the GUI scale and the expert
    view). */
class HostWindow final : public juce::Component
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& e)
        : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (child == &editor)
            setSize (editor.getWidth(), editor.getHeight());
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    juce::AudioProcessorEditor& editor;
};

/** Feeds the plug-in blocks of the signal (looped) at the pace of real
    time, as an audio device would, on a thread of its own. */
class RealTimePlayer
{
public:
    RealTimePlayer (juce::AudioPluginInstance& p, const juce::AudioBuffer<float>& s, double rate)
        : plugin (p), signal (s), sampleRate (rate)
    {
        thread = std::thread ([this] { run(); });
    }

    ~RealTimePlayer()
    {
        running = false;
        thread.join();
    }

    RealTimePlayer (const RealTimePlayer&) = delete;
    RealTimePlayer& operator= (const RealTimePlayer&) = delete;

private:
    void run()
    {
        const auto channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();
        int position = 0;

        while (running)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                for (int c = 0; c < channels; ++c)
                    block.setSample (c, i, signal.getSample (c % signal.getNumChannels(), position));

                position = (position + 1) % signal.getNumSamples();
            }

            plugin.processBlock (block, midi);
            midi.clear();
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& plugin;
    const juce::AudioBuffer<float>& signal;
    const double sampleRate;
    std::atomic<bool> running { true };
    std::thread thread;
};

int snapshot (const kestrasnapshot::SnapshotOptions& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outputFile = cwd.getChildFile (options.outputPath);
    kestrahost::AudioFileData input;
    juce::String error;

    if (options.inputPath.isNotEmpty())
    {
        if (! kestrahost::readAudioFile (cwd.getChildFile (options.inputPath), input, error))
            return fail (error);
    }
    else
    {
        input.sampleRate = defaultRate;
        input.samples = kestrahost::VoiceDemo::render (defaultRate, 1);
    }

    // Read by the first instance of the process when it starts.
    if (! kestrasnapshot::writePluginSettings ({ { "guiscale", juce::String (options.guiScalePercent) },
            { "expertsettings", options.expertView ? "1" : "0" } }))
        return fail ("cannot write the plug-in's settings file " + kestrasnapshot::pluginSettingsFile().getFullPathName());

    kestrahost::PluginLoader loader (kestrahost::PluginLoader::findBundle (options.pluginPath));

    if (! loader.isLoaded())
        return fail (loader.getError() + " (build the target Kestra_VST3, or give --plugin PATH)");

    auto instance = loader.createInstance (input.sampleRate, blockSize, error);

    if (instance == nullptr)
        return fail (error);

    for (const auto& text : options.assignments)
    {
        const auto assignment = kestrahost::ParameterAssignment::parse (*instance, text, error);

        if (! assignment.has_value())
            return fail (error.replace ("--list-params", "kestra-render --list-params"));

        instance->getParameters()[assignment->index]->setValueNotifyingHost (assignment->normalised);
    }

    instance->prepareToPlay (input.sampleRate, blockSize);

    if (! instance->hasEditor())
        return fail ("the plug-in has no editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

    if (editor == nullptr)
        return fail ("the plug-in did not open its editor");

    juce::Image picture;
    {
        HostWindow window (*editor);
        {
            // With no playback asked for, the editor is pictured as it opens, having heard nothing.
            std::optional<RealTimePlayer> player;
            if (options.playSeconds > 0.0)
                player.emplace (*instance, input.samples, input.sampleRate);
            const auto playMs = juce::jmax (settleMs, static_cast<int> (options.playSeconds * 1000.0));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (playMs - raiseMs);
            kestrasnapshot::raiseWindow (window);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (raiseMs);
            picture = kestrasnapshot::captureWindow (window);
        }
        editor.reset(); // before the window that holds it
    }

    instance->releaseResources();

    if (! picture.isValid())
        return fail ("could not read the window's pixels from the display");

    outputFile.deleteFile();
    juce::FileOutputStream stream (outputFile);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (picture, stream))
        return fail ("cannot write " + outputFile.getFullPathName());

    std::cout << "wrote " << outputFile.getFullPathName() << ": " << picture.getWidth() << " x " << picture.getHeight()
              << " pixels, GUI scale " << options.guiScalePercent << " %" << (options.expertView ? ", expert view" : "")
              << ", after " << options.playSeconds << " s of " << (options.inputPath.isNotEmpty() ? options.inputPath : juce::String ("the voice demo"))
              << "\n";
    return exitOk;
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = kestratools::argumentsOf (argc, argv);

    kestrasnapshot::SnapshotOptions options;
    juce::String error;

    if (! options.parse (args, error))
    {
        std::cerr << "kestra-snapshot: " << error << "\n";
        return exitUsage;
    }

    if (options.help)
    {
        std::cout << kestrasnapshot::SnapshotOptions::helpText();
        return exitOk;
    }

    const PrivateHome home;

    if (! home.isValid())
        return fail ("cannot make a temporary home folder");

    // Without an application object JUCE installs no X error handler, and a
    // harmless X error of a display-less session would end the program.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
    ToolLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    int result = exitOk;

    {
        const juce::ScopedJuceInitialiser_GUI juceRunning;
        result = snapshot (options);
    }

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
