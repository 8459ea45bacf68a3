// What a timer tick tells the host (a new latency, a program change), and the
// values an editor's preset load gives the slots, reach the host with the
// state lock released: a host may answer on the message thread by
// re-activating the plug-in on another thread and waiting for it.

#include "BaseTestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
using basetest::BaseTestProcessor;

/** A host that, told of a change on the message thread, prepares the plug-in
    again on a thread of its own and waits for that thread (bounded, so that
    a deadlock shows as a failure rather than a hang). */
class ReactivatingHost final : public juce::AudioProcessorListener
{
public:
    explicit ReactivatingHost (BaseTestProcessor& p)
        : processor (p) { processor.addListener (this); }

    ~ReactivatingHost() override
    {
        processor.removeListener (this);
        if (worker.joinable())
            worker.join();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (reactToValues)
            reactivate();
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged || details.programChanged)
            reactivate();
    }

    bool reactToValues = false;
    bool preparedWhileWaiting = false;

private:
    void reactivate()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread() || worker.joinable())
            return;

        worker = std::thread ([this]
            {
                processor.prepareToPlay (48000.0, 256);
                prepared = true;
            });

        // Past the message-manager lock's bound (the message thread is busy
        // here, so the worker never gets that lock) with room to spare.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! prepared.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        preparedWhileWaiting = prepared.load();
    }

    BaseTestProcessor& processor;
    std::atomic<bool> prepared { false };
    std::thread worker;
};

struct TickCase
{
    const char* what;
    std::function<void (BaseTestProcessor&)> change;
};
} // namespace

TEST (TickHostCalls, AHostReactivatingFromAnotherThreadDoesNotWaitForTheTick)
{
    const TickCase cases[] = {
        { "latency", [] (BaseTestProcessor& p) { p.setAudioLatencySamples (p.getLatencySamples() + 64); } },
        { "program", [] (BaseTestProcessor& p) { p.changeProgramName (0, "Reactivated"); } },
    };

    for (const auto& c : cases)
    {
        BaseTestProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        processor.tick(); // whatever start-up left to report

        bool prepared = false;
        {
            ReactivatingHost host { processor };
            c.change (processor);
            processor.tick();
            prepared = host.preparedWhileWaiting;
        }

        EXPECT_TRUE (prepared) << c.what;
        EXPECT_EQ ((double) processor.params[zelk::StateIds::samplerate], 48000.0) << c.what;
    }
}

TEST (LoadHostCalls, AHostReactivatingFromAnotherThreadDoesNotWaitForAnEditorsPresetLoad)
{
    const auto preset = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestra-host-calls.ksrapreset");
    {
        BaseTestProcessor source;
        source.params.setProperty (basetest::level, -6.0, nullptr);
        const auto chunk = source.chunk();
        ASSERT_TRUE (preset.replaceWithData (chunk.getData(), chunk.getSize()));
    }

    BaseTestProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    processor.tick();

    bool prepared = false;
    {
        ReactivatingHost host { processor };
        host.reactToValues = true;
        processor.sendGuiEvent (zelk::StateIds::loadprogram, preset.getFullPathName());
        prepared = host.preparedWhileWaiting;
    }
    preset.deleteFile();

    EXPECT_TRUE (prepared);
    EXPECT_EQ ((double) processor.params[basetest::level], -6.0);
    EXPECT_EQ ((double) processor.params[zelk::StateIds::samplerate], 48000.0);
}
