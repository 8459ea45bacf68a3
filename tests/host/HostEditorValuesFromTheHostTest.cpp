// A host's value for a parameter, set through the edit controller as a
// host's generic view sets it (setParamNormalized; no performEdit comes
// into it), reaches the processor, the state and the editor whether or not
// the host is calling process: a host whose transport stops may stop calling
// it altogether, with the last call's playing flag still set. While the
// host plays and processes, the processor follows the host's own stream in
// the process calls alone, and nothing goes back to the host. The instance
// comes from the module's factory, so that the test is the host: it calls
// process, the controller and the view itself.

#include "tests/common/MessagePump.h"
#include "tests/host/FactoryInstance.h"
#include "tests/host/HeldByTheTest.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/ParameterChanges.h"
#include "tests/host/StateOutcome.h"
#include "tests/host/StrictPlugFrame.h"
#include "tools/snapshot/PluginSettingsFile.h"
#include "tools/snapshot/WindowCapture.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace hosttest
{
namespace
{
using kestra_test::runMessagesFor;
using kestra_test::runMessagesUntil;
using Steinberg::kResultOk;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
/** The largest block the host announces: the plug-in takes a host that
    has called no process for twice its length (0.37 s) for one that has
    stopped, so a value set right after the last call waits that long. */
constexpr int largestBlock = 8192;
/** Longer than that: a stretch in which a value that must not reach the
    processor would have reached it. */
constexpr int longerThanTheWaitMs = 800;
constexpr float guiScale = 1.2f; // the default "guiscale" of 120
constexpr double levelTolerance = 0.01; // dB

/** The host's component handler: the edits the plug-in sends it. */
class EditRecorder final : public HeldByTheTest<Steinberg::Vst::IComponentHandler>
{
public:
    Steinberg::tresult PLUGIN_API beginEdit (ParamID) override { return kResultOk; }
    Steinberg::tresult PLUGIN_API endEdit (ParamID) override { return kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return kResultOk; }

    Steinberg::tresult PLUGIN_API performEdit (ParamID id, ParamValue) override
    {
        const std::scoped_lock lock (mutex);
        edited.push_back (id);
        return kResultOk;
    }

    [[nodiscard]] int editsOf (ParamID id)
    {
        const std::scoped_lock lock (mutex);
        return (int) std::count (edited.begin(), edited.end(), id);
    }

private:
    std::mutex mutex; // the plug-in edits on its message thread
    std::vector<ParamID> edited;
};

/** The host's audio thread: stereo blocks through the component's
    processor, paced as real time paces them, with the transport playing,
    until it stops. The first block carries the given change; the ids the
    plug-in hands back in the blocks' output changes are kept. */
class PlayingAudioThread
{
public:
    PlayingAudioThread (Steinberg::Vst::IAudioProcessor& p, Steinberg::Vst::IComponent& c, std::optional<std::pair<ParamID, ParamValue>> firstChange)
        : processor (p), component (c), change (firstChange)
    {
        thread = std::thread ([this]
            { run(); });
    }

    ~PlayingAudioThread() { stop(); }

    PlayingAudioThread (const PlayingAudioThread&) = delete;
    PlayingAudioThread& operator= (const PlayingAudioThread&) = delete;

    /** No process call after this returns. */
    void stop()
    {
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

    [[nodiscard]] int blocksDone() const noexcept { return blocks.load(); }

    /** Whether a block handed a change of the parameter back; once stopped. */
    [[nodiscard]] bool handedBack (ParamID id) const { return std::find (handed.begin(), handed.end(), id) != handed.end(); }

private:
    void run()
    {
        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        float* channels[] = { left.data(), right.data() };
        Steinberg::Vst::AudioBusBuffers buses[2][4] {};

        for (auto& direction : buses)
        {
            direction[0].numChannels = 2;
            direction[0].channelBuffers32 = channels;
        }

        Steinberg::Vst::ProcessContext context {};
        context.state = Steinberg::Vst::ProcessContext::kPlaying;
        context.sampleRate = sampleRate;
        const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        for (int block = 0; ! stopping; ++block)
        {
            ParameterChanges incoming, outgoing;

            if (block == 0 && change.has_value())
                incoming.add (change->first, change->second);

            std::fill (left.begin(), left.end(), 0.1f);
            std::fill (right.begin(), right.end(), 0.1f);

            Steinberg::Vst::ProcessData data;
            data.processMode = Steinberg::Vst::kRealtime;
            data.symbolicSampleSize = Steinberg::Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = std::min (component.getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kInput), 4);
            data.numOutputs = std::min (component.getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), 4);
            data.inputs = buses[0];
            data.outputs = buses[1];
            data.inputParameterChanges = &incoming;
            data.outputParameterChanges = &outgoing;
            data.processContext = &context;
            processor.process (data);
            context.projectTimeSamples += blockSize;

            for (Steinberg::int32 i = 0; i < outgoing.getParameterCount(); ++i)
                handed.push_back (outgoing.getParameterData (i)->getParameterId());

            blocks = block + 1;
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
            std::this_thread::sleep_until (next);
        }
    }

    Steinberg::Vst::IAudioProcessor& processor;
    Steinberg::Vst::IComponent& component;
    const std::optional<std::pair<ParamID, ParamValue>> change;
    std::atomic<bool> stopping { false };
    std::atomic<int> blocks { 0 };
    std::vector<ParamID> handed; // the audio thread's until it is joined
    std::thread thread;
};

/** One instance as the host runs it: prepared and processing, its editor
    open in the host's window when asked for. */
class HostedInstance
{
public:
    explicit HostedInstance (bool withEditor)
    {
        instance = std::make_unique<FactoryInstance> (recorder);

        if (! instance->isConnected())
            return;

        instance->activate (sampleRate, largestBlock);
        processor = instance->audioProcessor();

        if (processor != nullptr)
            processor->setProcessing (true);

        levelS = findParameter ("level S");

        if (withEditor)
        {
            frame = std::make_unique<StrictPlugFrame>();
            editorShown = frame->attach (instance->createEditorView());
        }
    }

    ~HostedInstance()
    {
        frame.reset();
        runMessagesFor (50);

        if (processor != nullptr)
        {
            processor->setProcessing (false);
            processor->release();
        }

        if (instance->isConnected())
            instance->tearDownController (FactoryInstance::Order::nullHandlerFirst);
    }

    HostedInstance (const HostedInstance&) = delete;
    HostedInstance& operator= (const HostedInstance&) = delete;

    [[nodiscard]] bool isReady() const { return processor != nullptr && levelS.has_value() && (frame == nullptr || editorShown); }
    [[nodiscard]] Steinberg::Vst::IEditController& controller() { return instance->editController(); }
    [[nodiscard]] ParamID levelSId() const { return *levelS; }

    /** The normalised value of a level in dB, by the plug-in's own parsing. */
    [[nodiscard]] ParamValue normalised (double dB)
    {
        const auto text = juce::String (dB);
        std::vector<Steinberg::Vst::TChar> utf16;

        for (auto c : text)
            utf16.push_back (static_cast<Steinberg::Vst::TChar> (c));

        utf16.push_back (0);
        ParamValue value = -1.0;
        controller().getParamValueByString (*levelS, utf16.data(), value);
        return value;
    }

    /** "level S" as the processor holds it, in dB: its state, with what the
        host has set and the state tree has not taken in yet. */
    [[nodiscard]] double processorLevel() { return levelInChunk (instance->pluginChunk()); }

    /** The audio thread of a playing host, the first block with the change. */
    [[nodiscard]] std::unique_ptr<PlayingAudioThread> play (std::optional<std::pair<ParamID, ParamValue>> firstChange = std::nullopt)
    {
        return std::make_unique<PlayingAudioThread> (*processor, instance->component(), firstChange);
    }

    /** Whether the view shows, drawn, in the host's window. */
    [[nodiscard]] bool editorIsDrawn() const { return sFaderTop().has_value(); }

    /** The window row of the S fader's topmost pixel in its colour (the top
        of its handle, which rides on the fader's bar) as the display shows
        it; none while the view is not drawn. */
    [[nodiscard]] std::optional<int> sFaderTop() const
    {
        constexpr juce::uint32 signalS = 0xfff37344; // the product's "signal_s"
        constexpr float faderX = 514.0f, faderTop = 30.0f, faderBottom = 209.0f; // on the canvas

        if (frame == nullptr || frame->window() == nullptr)
            return std::nullopt;

        const auto image = kestrasnapshot::captureWindow (*frame->window());
        const auto x = juce::roundToInt (faderX * guiScale);

        if (! image.isValid() || x >= image.getWidth())
            return std::nullopt;

        for (int y = juce::roundToInt (faderTop * guiScale); y < std::min (image.getHeight(), juce::roundToInt (faderBottom * guiScale)); ++y)
        {
            const auto seen = image.getPixelAt (x, y);
            const juce::Colour e (signalS);

            if (std::abs (seen.getRed() - e.getRed()) <= 6 && std::abs (seen.getGreen() - e.getGreen()) <= 6 && std::abs (seen.getBlue() - e.getBlue()) <= 6)
                return y;
        }

        return std::nullopt;
    }

    EditRecorder recorder;

private:
    [[nodiscard]] std::optional<ParamID> findParameter (const juce::String& title)
    {
        for (Steinberg::int32 i = 0; i < controller().getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};

            if (controller().getParameterInfo (i, info) == kResultOk
                && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
                return info.id;
        }

        return std::nullopt;
    }

    std::unique_ptr<FactoryInstance> instance;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    std::optional<ParamID> levelS;
    std::unique_ptr<StrictPlugFrame> frame;
    bool editorShown = false;
};

/** Runs messages until `done` holds, looking at most every 50 ms (a look
    may read the display); false after 10 s. */
bool lookUntil (const std::function<bool()>& done)
{
    auto nextLook = 0.0;
    return runMessagesUntil ([&]
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now < nextLook)
                return false;
            nextLook = now + 50.0;
            return done(); });
}

class HostEditorValuesFromTheHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults: 120 %, no expert view.
        kestrasnapshot::pluginSettingsFile().deleteFile();
        ASSERT_TRUE (moduleLoaded.isLoaded());
    }

    void TearDown() override { kestrasnapshot::pluginSettingsFile().deleteFile(); }

    const HostedKestra moduleLoaded;
};
} // namespace

TEST_F (HostEditorValuesFromTheHost, AValueSetOnceTheHostHasStoppedCallingProcessArrives)
{
    // The host's UI thread runs the plug-in's messages while the editor is
    // open (the host's run loop); without it, JUCE's own thread does.
    for (const auto withEditor : { true, false })
    {
        SCOPED_TRACE (withEditor ? "the editor open" : "no editor");
        HostedInstance host { withEditor };
        ASSERT_TRUE (host.isReady());
        const auto id = host.levelSId();
        const auto atZero = host.controller().getParamNormalized (id);
        std::optional<int> topAtZero;

        if (withEditor)
        {
            ASSERT_TRUE (lookUntil ([&]
                { return host.editorIsDrawn(); }))
                << "the editor showed";
            topAtZero = host.sFaderTop();
        }

        // The transport plays, then stops, and the host calls process no more.
        {
            const auto audio = host.play();
            ASSERT_TRUE (runMessagesUntil ([&]
                { return audio->blocksDone() >= 20; }));
            audio->stop();
        }

        // Right after the last call, and once the plug-in has taken the host
        // for one that stopped (the first value has come through by then).
        for (const auto level : { -9.0, -12.0 })
        {
            SCOPED_TRACE (juce::String (level) + " dB");
            const auto value = host.normalised (level);
            ASSERT_GE (value, 0.0);
            ASSERT_EQ (host.controller().setParamNormalized (id, value), kResultOk);

            EXPECT_TRUE (runMessagesUntil ([&]
                { return std::abs (host.processorLevel() - level) < levelTolerance; }))
                << "the processor holds " << host.processorLevel() << " dB";

            if (withEditor)
            {
                // The handle moves along the fader's 155 canvas pixels.
                const auto expectedTop = *topAtZero + juce::roundToInt (155.0 * guiScale * (atZero - value));
                EXPECT_TRUE (lookUntil ([&]
                    { return std::abs (host.sFaderTop().value_or (-100) - expectedTop) <= 2; }))
                    << "the S fader's handle shows at row " << host.sFaderTop().value_or (-1) << ", not " << expectedTop;
            }
        }

        // Nothing went back to the host, then or with the next block.
        {
            const auto audio = host.play();
            ASSERT_TRUE (runMessagesUntil ([&]
                { return audio->blocksDone() >= 1; }));
            audio->stop();
            EXPECT_FALSE (audio->handedBack (id));
        }

        EXPECT_EQ (host.recorder.editsOf (id), 0);
        EXPECT_NEAR (host.processorLevel(), -12.0, levelTolerance);
    }
}

TEST_F (HostEditorValuesFromTheHost, WhileTheHostPlaysTheProcessorFollowsTheHostsOwnStream)
{
    constexpr double streamed = -3.0, shownLate = -20.0;

    HostedInstance host { true };
    ASSERT_TRUE (host.isReady());
    ASSERT_TRUE (lookUntil ([&]
        { return host.editorIsDrawn(); }))
        << "the editor showed";
    const auto id = host.levelSId();

    // The host's automation goes to the processor in a block; its generic
    // view, behind, sets a value of its own through the controller, which
    // the host's stream does not carry.
    {
        const auto audio = host.play (std::make_pair (id, host.normalised (streamed)));
        ASSERT_TRUE (runMessagesUntil ([&]
            { return audio->blocksDone() >= 3; }));
        ASSERT_EQ (host.controller().setParamNormalized (id, host.normalised (shownLate)), kResultOk);

        runMessagesFor (longerThanTheWaitMs);
        EXPECT_NEAR (host.processorLevel(), streamed, levelTolerance) << "while playing";
        audio->stop();
        EXPECT_FALSE (audio->handedBack (id));
    }

    // Nor does the controller's value come once the host has stopped.
    runMessagesFor (longerThanTheWaitMs);
    EXPECT_NEAR (host.processorLevel(), streamed, levelTolerance) << "once stopped";
    EXPECT_EQ (host.recorder.editsOf (id), 0);
}
} // namespace hosttest
