// The plug-in's editor as a host opens it: through the built Kestra.vst3 and
// JUCE's VST3 hosting, in a window under the (virtual) display. Its size at
// each GUI scale and with the expert view, closing and reopening, audio and
// state calls from other threads while it is open, and the pictures that
// kestra-snapshot takes of it.

#include "tests/common/MessagePump.h"
#include "tests/host/HostWindow.h"
#include "tests/host/HostedKestra.h"
#include "tools/snapshot/PluginSettingsFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace hosttest
{
namespace
{
/** The settings file as the plug-in will find it when its first instance of
    the process starts: empty (the defaults) or with these values. */
void startWithSettings (const std::vector<std::pair<juce::String, juce::String>>& values)
{
    kestrasnapshot::pluginSettingsFile().deleteFile();

    if (! values.empty())
    {
        ASSERT_TRUE (kestrasnapshot::writePluginSettings (values));
    }
}

/** The editor's size in its window once it has the expected one, or after
    10 s without it. */
juce::Rectangle<int> openedSize (juce::AudioPluginInstance& plugin, juce::Rectangle<int> expected)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
    {
        ADD_FAILURE() << "the plug-in opened no editor";
        return {};
    }

    juce::Rectangle<int> size;
    {
        HostWindow window (*editor);
        kestra_test::runMessagesUntil ([&]
            { return editor->getLocalBounds() == expected; });
        size = editor->getLocalBounds();
    }
    editor.reset();
    HostedKestra::runMessages (50);
    return size;
}

/** While it lives, JUCE's assertions fail the running test as usual, less
    the two with which JUCE's VST3 host notes (and copes with) state calls made
    off its message thread: this test makes them on purpose, as hosts do. */
class StateCallsOffTheMessageThreadAllowed final : public juce::Logger
{
public:
    StateCallsOffTheMessageThreadAllowed()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }
    ~StateCallsOffTheMessageThreadAllowed() override { juce::Logger::setCurrentLogger (previous); }

    StateCallsOffTheMessageThreadAllowed (const StateCallsOffTheMessageThreadAllowed&) = delete;
    StateCallsOffTheMessageThreadAllowed& operator= (const StateCallsOffTheMessageThreadAllowed&) = delete;

private:
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("juce_VST3PluginFormat.cpp:2974") || message.contains ("juce_VST3PluginFormat.cpp:2994"))
            return;

        // As the suite's own logger: assertions fail the test, less the one
        // every hosted VST3 plug-in on Linux causes.
        if (message.contains ("JUCE Assertion failure") && ! message.contains ("juce_VST3PluginFormat.cpp:3635"))
            ADD_FAILURE() << message;
    }

    juce::Logger* const previous;
};

struct SizeCase
{
    const char* what;
    std::vector<std::pair<juce::String, juce::String>> settings;
    int width, height;
};
} // namespace

TEST (HostEditor, OpensAtTheScaledSizeOfItsSettingsAndReopens)
{
    const SizeCase cases[] = {
        { "default settings", {}, 660, 312 },
        { "guiscale 85", { { "guiscale", "85" } }, 467, 221 },
        { "guiscale 150", { { "guiscale", "150" } }, 825, 390 },
        { "expert view", { { "expertsettings", "1" } }, 660, 408 },
        { "as the file brings it", { { "guiscale", "85.0" }, { "expertsettings", "1" } }, 467, 289 },
    };

    for (const auto& c : cases)
    {
        startWithSettings (c.settings);
        HostedKestra kestra;
        ASSERT_TRUE (kestra.isLoaded());
        ASSERT_TRUE (kestra.plugin().hasEditor()) << c.what;
        kestra.prepare (44100.0, 512);

        const juce::Rectangle<int> expected (0, 0, c.width, c.height);
        EXPECT_EQ (openedSize (kestra.plugin(), expected), expected) << c.what;
        // Closed and opened again on the same instance.
        EXPECT_EQ (openedSize (kestra.plugin(), expected), expected) << c.what << ", reopened";
    }

    startWithSettings ({});
}

TEST (HostEditor, AudioAndStateCallsFromOtherThreadsWhileOpenNeitherCrashNorStall)
{
    startWithSettings ({});
    HostedKestra kestra;
    ASSERT_TRUE (kestra.isLoaded());
    kestra.prepare (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (kestra.plugin().createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);

    const auto saved = kestra.getState();
    std::atomic<bool> stop { false };
    std::atomic<int> blocksPlayed { 0 };
    const StateCallsOffTheMessageThreadAllowed hostStateCalls;

    // The audio thread: a tone with noise bursts, block after block.
    auto audio = std::async (std::launch::async, [&]
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::Random random (7);
            int blocks = 0;
            for (; ! stop; blocksPlayed = ++blocks)
            {
                for (int i = 0; i < 512; ++i)
                {
                    const auto v = (blocks / 20) % 2 == 0 ? 0.2f * std::sin (0.0314f * static_cast<float> (i)) : 0.3f * (random.nextFloat() - 0.5f);
                    block.setSample (0, i, v);
                    block.setSample (1, i, v);
                }
                kestra.processBlock (block);
            }
            return blocks;
        });

    // A host thread saving and restoring the state, as hosts do around an
    // open editor (undo in the host, project saves): the saved state, then
    // the current one. JUCE's host holds its message manager's lock through
    // each call, so the message thread, blocked meanwhile, sees the calls
    // only between them.
    constexpr int rounds = 2;
    auto host = std::async (std::launch::async, [&]
        {
            for (int round = 0; round < rounds; ++round)
            {
                auto state = kestra.getState();
                kestra.setPluginChunk (HostedKestra::pluginChunkOf (round % 2 == 0 ? saved : state));
            }
        });

    // The message thread serves the editor until the state calls are done
    // and the audio has played beside them: counts, not a time, so that a
    // starved machine only takes longer. A stall is a count that never
    // comes. (Each state call here waits out the plug-in's 2 s bound for its
    // own message lock, which the blocked message thread cannot give.)
    constexpr int blocksToPlay = 100;
    const auto ready = [] (const auto& f)
    { return f.wait_for (std::chrono::seconds (0)) == std::future_status::ready; };
    const auto served = kestra_test::runMessagesUntil ([&]
        { return ready (host) && blocksPlayed >= blocksToPlay; },
        60000.0);
    stop = true;
    const auto audioStopped = kestra_test::runMessagesUntil ([&]
        { return ready (audio); });

    ASSERT_TRUE (served) << "the state calls " << (ready (host) ? "ended" : "stalled") << ", " << blocksPlayed.load() << " blocks played";
    ASSERT_TRUE (audioStopped) << "the audio thread stalled";
    host.get();
    EXPECT_GE (audio.get(), blocksToPlay);

    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 660, 312));
    editor.reset();
    HostedKestra::runMessages (50);
}

//==============================================================================
namespace
{
/** kestra-snapshot of this build: KESTRA_SNAPSHOT_PATH, else the tools folder
    of the build tree this test belongs to (<build>/tests/host). */
juce::File findSnapshotTool()
{
    if (const auto given = juce::SystemStats::getEnvironmentVariable ("KESTRA_SNAPSHOT_PATH", {}); given.isNotEmpty())
        return juce::File (given);

    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return exe.getParentDirectory().getParentDirectory().getParentDirectory().getChildFile ("tools").getChildFile ("kestra-snapshot");
}

/** Runs the tool and reads the picture it writes; invalid when it fails. The
    tool gets a virtual display of its own when xvfb-run is there, so that no
    window of a test running beside it can cover the window it captures. */
juce::Image takeSnapshot (const juce::StringArray& options)
{
    const auto tool = findSnapshotTool();
    const auto picture = juce::File::createTempFile (".png");
    juce::StringArray command;

    if (const juce::File xvfbRun ("/usr/bin/xvfb-run"); xvfbRun.existsAsFile())
        command.addArray ({ xvfbRun.getFullPathName(), "-a" });

    command.addArray ({ tool.getFullPathName(), "--seconds", "2" });
    command.addArray (options);
    command.add (picture.getFullPathName());

    juce::ChildProcess process;
    if (! process.start (command))
        return {};

    const auto output = process.readAllProcessOutput();
    if (process.getExitCode() != 0)
    {
        ADD_FAILURE() << "kestra-snapshot failed: " << output;
        return {};
    }

    auto image = juce::ImageFileFormat::loadFrom (picture);
    picture.deleteFile();
    return image;
}

/** The picture's pixel at a canvas point (the picture is at 120 %). */
juce::Colour at (const juce::Image& picture, int x, int y)
{
    return picture.getPixelAt (juce::roundToInt (x * 1.2), juce::roundToInt (y * 1.2));
}

/** Every channel within the tolerance. */
bool near (juce::Colour seen, juce::uint32 expected, int tolerance)
{
    const juce::Colour e (expected);
    return std::abs (seen.getRed() - e.getRed()) <= tolerance && std::abs (seen.getGreen() - e.getGreen()) <= tolerance
           && std::abs (seen.getBlue() - e.getBlue()) <= tolerance;
}

// The product's colours (the product scheme's Okhsl values, converted).
constexpr juce::uint32 panel = 0xffc7c7c7; // "background_panel" 146, 0, 80
constexpr juce::uint32 display = 0xff2b3a44; // "background_display" 238, 23, 24
constexpr juce::uint32 signalS = 0xfff37344; // "signal_s" 40, 89, 65
constexpr juce::uint32 signalNonS = 0xff1894a3; // "signal_nos" 208, 90, 55
constexpr juce::uint32 drawer = 0xff939393; // "bg_expertdrawer" 146, 0, 61
constexpr int tolerance = 6;
} // namespace

TEST (HostEditor, SnapshotsOfTheDefaultEditorAndTheExpertView)
{
    if (! findSnapshotTool().existsAsFile())
        GTEST_SKIP() << "kestra-snapshot is not built (KESTRA_BUILD_TOOLS=ON builds it)";

    const auto plain = takeSnapshot ({});
    ASSERT_TRUE (plain.isValid());
    EXPECT_EQ (plain.getWidth(), 660);
    EXPECT_EQ (plain.getHeight(), 312);
    EXPECT_PRED3 (near, at (plain, 10, 150), panel, tolerance) << at (plain, 10, 150).toDisplayString (false);
    EXPECT_PRED3 (near, at (plain, 250, 12), display, tolerance) << at (plain, 250, 12).toDisplayString (false);
    EXPECT_PRED3 (near, at (plain, 514, 150), signalS, tolerance) << at (plain, 514, 150).toDisplayString (false);
    EXPECT_PRED3 (near, at (plain, 466, 150), signalNonS, tolerance) << at (plain, 466, 150).toDisplayString (false);

    const auto expert = takeSnapshot ({ "--expert" });
    ASSERT_TRUE (expert.isValid());
    EXPECT_EQ (expert.getWidth(), 660);
    EXPECT_EQ (expert.getHeight(), 408);
    EXPECT_PRED3 (near, at (expert, 20, 330), drawer, tolerance) << at (expert, 20, 330).toDisplayString (false);
    EXPECT_PRED3 (near, at (expert, 10, 150), panel, tolerance);
    EXPECT_PRED3 (near, at (expert, 514, 150), signalS, tolerance);

    // A scale asked for on the command line.
    const auto small = takeSnapshot ({ "--scale", "85" });
    ASSERT_TRUE (small.isValid());
    EXPECT_EQ (small.getWidth(), 467);
    EXPECT_EQ (small.getHeight(), 221);
}
} // namespace hosttest
