// State calls on a host thread beside the message thread's timer and the
// audio thread: they run in step with the message thread, lose no editor
// event, and never deadlock, also when the message thread waits for them.

#include "ProcessorTestSupport.h"

#include "framework/state/StateIds.h"
#include "product/processor/ProductStateIds.h"
#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace processor_test;
using kestra_test::runMessagesFor;
using P = KestraAudioProcessor;
constexpr double rate = 44100.0;
constexpr int block = 256;

/** Counts the editor events that reach the processor. */
class CountingProcessor final : public KestraAudioProcessor
{
public:
    std::atomic<int> eventsHandled { 0 };

protected:
    void handleGuiEvent (juce::ValueTree event) override
    {
        ++eventsHandled;
        KestraAudioProcessor::handleGuiEvent (event);
    }
};

juce::MemoryBlock saved (juce::AudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

double savedLevelS (const juce::MemoryBlock& chunk)
{
    const auto xml = juce::parseXML (chunk.toString());
    return xml != nullptr && xml->getChildByName ("params") != nullptr
               ? xml->getChildByName ("params")->getDoubleAttribute (ProductStateIds::level_s.toString(), 1.0e9)
               : 1.0e9;
}
} // namespace

// A host thread loops over saves and restores while the message thread's
// timer publishes the visual data for an open editor, the editor appends
// preset loads, and the audio thread plays.
TEST (KestraStateThreads, SavesAndRestoresBesideTheTimerTheEditorAndTheAudio)
{
    CountingProcessor processor;
    processor.prepareToPlay (rate, block);
    processor.params.setProperty (zelk::StateIds::editorsopen, 1, nullptr);
    setPlain (processor, P::levelSParam, -9.0);

    const auto chunk = saved (processor);
    const auto preset = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestra-threads.ksrapreset");
    ASSERT_TRUE (preset.replaceWithData (chunk.getData(), chunk.getSize()));

    std::atomic<bool> running { true };
    std::atomic<bool> outputFinite { true };
    std::atomic<int> rounds { 0 };
    std::atomic<bool> savesHeldTheLevel { true };

    std::thread audio ([&]
        {
            const auto input = add (burst (noise (44100, 0.3f), 5000, 30000), sine (44100, 220.0, rate, 0.2f));
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int position = 0; running.load(); position = (position + block) % (44100 - block))
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input.data() + position, block);
                processor.processBlock (buffer, midi);
                for (int i = 0; i < block; ++i)
                    if (! std::isfinite (buffer.getSample (0, i)))
                        outputFinite = false;
            }
        });

    std::thread host ([&]
        {
            while (running.load())
            {
                const auto s = saved (processor);
                if (savedLevelS (s) != -9.0)
                    savesHeldTheLevel = false;
                restore (processor, s);
                ++rounds;
            }
        });

    // Counts of rounds and events, not a time: on a starved machine they only
    // take longer. The time limit only keeps a hang from running forever.
    constexpr int roundsToRun = 11;
    constexpr int eventsToAppend = 11;
    int appended = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while ((rounds.load() < roundsToRun || appended < eventsToAppend) && std::chrono::steady_clock::now() < giveUp)
    {
        juce::ValueTree event (zelk::StateIds::loadprogram);
        event.setProperty (zelk::StateIds::filepath, preset.getFullPathName(), nullptr);
        processor.guiEvents.appendChild (event, nullptr);
        ++appended;
        runMessagesFor (20);
    }

    running = false;
    audio.join();
    host.join();
    preset.deleteFile();

    EXPECT_TRUE (outputFinite.load());
    EXPECT_TRUE (savesHeldTheLevel.load());
    EXPECT_GT (rounds.load(), 10);
    EXPECT_EQ (processor.eventsHandled.load(), appended) << "no editor event is lost";
    EXPECT_EQ (processor.guiEvents.getNumChildren(), 0);
    EXPECT_TRUE (processor.state.getChildWithName (zelk::StateIds::vd).hasProperty (ProductStateIds::esssignal));
}

// The message thread itself saves and restores (no lock to wait for), and a
// host thread does while the message thread waits for it without running
// messages: both finish, and the state is what the host set.
TEST (KestraStateThreads, NoDeadlockOnTheMessageThreadOrWhileItWaits)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, block);

    auto& levelS = slot (*processor, P::levelSParam);
    levelS.setValue (levelS.getRange().toNormalised (-4.0f));
    const auto onMessageThread = saved (*processor);
    EXPECT_NEAR (savedLevelS (onMessageThread), -4.0, 1.0e-4);
    restore (*processor, onMessageThread);

    std::atomic<bool> finished { false };
    juce::MemoryBlock fromHost;
    std::thread host ([&]
        {
            levelS.setValue (levelS.getRange().toNormalised (-7.0f));
            fromHost = saved (*processor);
            restore (*processor, fromHost);
            processor->changeProgramName (0, "Waited|For");
            finished = true;
        });

    host.join(); // the message thread waits, running no messages
    EXPECT_TRUE (finished.load());
    EXPECT_NEAR (savedLevelS (fromHost), -7.0, 1.0e-4);
    EXPECT_NEAR (levelS.getPlainValue(), -7.0f, 1.0e-4f);
    EXPECT_EQ (processor->getProgramName (0), "Waited|For");
}
