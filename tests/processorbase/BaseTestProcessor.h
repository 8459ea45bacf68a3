#pragma once

// A small processor on the framework base for the processor-base tests: three
// bound host parameters (bypass, a dB level, a switch) and hooks that record
// what the base hands to the product. Built and driven on the message thread;
// tests tick the timer by hand.

#include "framework/state/GlobalSettings.h"
#include "framework/state/HostParam.h"
#include "framework/state/ParameterRange.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/PredefinedRanges.h"
#include "framework/state/StateIds.h"
#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace basetest
{
inline const juce::Identifier level { "level" };
inline const juce::Identifier toggle { "toggle" };

inline constexpr int bypassIndex = 0;
inline constexpr int levelIndex = 1;
inline constexpr int toggleIndex = 2;

class BaseTestProcessor : public zelk::PluginProcessor
{
public:
    /** `initialise` false leaves start-up undone (as if the derived constructor were still running). */
    explicit BaseTestProcessor (bool initialise = true)
        : PluginProcessor (4) // one slot stays unbound
    {
        stateAsXml = true;
        undoManager.setMaxNumberOfStoredUnits (100000000, 1000);

        params.setProperty (zelk::StateIds::progname, "Init", nullptr);
        params.setProperty (zelk::StateIds::bypass, false, nullptr);
        params.setProperty (level, 0.0, nullptr);
        params.setProperty (toggle, false, nullptr);

        bindHostParam (params, zelk::StateIds::bypass, &zelk::pr::onOff, "bypass", "bypass", bypassIndex);
        bindHostParam (params, level, &levelRange, "level non-S", "levnonS", levelIndex);
        bindHostParam (params, toggle, &zelk::pr::onOff, "toggle", "toggle", toggleIndex);

        // Here a host thread may still be building the object: the timer
        // must not run yet, and a tick called by hand does nothing.
        timerRunningBeforeStartUp = isTimerRunning();
        timerCallback();
        ticksBeforeStartUp = onTimerCalls;

        if (initialise)
            initialiseState();

        loadedFiles.clear(); // the "Init" preset
    }

    // Its onTimer and listeners reach its own members: the timer stops before
    // they go, as in the product, whatever thread destroys it.
    ~BaseTestProcessor() override { stopProcessorTimer(); }

    juce::AudioProcessorParameter* getBypassParameter() const override { return hostParams[bypassIndex]; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    zelk::HostParam& slot (int index) const { return *hostParams[(size_t) index]; }

    /** One tick of the processor timer, as the message thread would run it. */
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            timerCallback();
    }

    /** The end of the derived constructor, for a processor built with `initialise` false. */
    void completeStartUp() { initialiseState(); }

    void push (bool asynchronous) { pushHostParameterChangesToPluginData (asynchronous); }
    using PluginProcessor::stopProcessorTimer;
    using PluginProcessor::setAudioLatencySamples;

    /** The event as the processor left it once handled (and removed). */
    juce::ValueTree sendGuiEvent (const juce::Identifier& type, const juce::String& path)
    {
        juce::ValueTree event { type };
        event.setProperty (zelk::StateIds::filepath, path, nullptr);
        guiEvents.appendChild (event, nullptr);
        return event;
    }

    [[nodiscard]] juce::MemoryBlock chunk()
    {
        juce::MemoryBlock block;
        getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block) { setStateInformation (block.getData(), (int) block.getSize()); }

    void onTimer() override
    {
        ++onTimerCalls;
        PluginProcessor::onTimer();
    }

    void loadPresetFile (const juce::File& file) override
    {
        loadedFiles.push_back (file);
        PluginProcessor::loadPresetFile (file);
    }

    void handleGuiEvent (juce::ValueTree event) override
    {
        handledEvents.push_back (event.getType());
        PluginProcessor::handleGuiEvent (event);
    }

    bool isInitialised() const { return initialised.load(); }
    void setLoadingPreset (bool loading) { loadingPreset = loading; }

    int onTimerCalls = 0;
    int ticksBeforeStartUp = -1;
    bool timerRunningBeforeStartUp = true;
    std::vector<juce::File> loadedFiles;
    std::vector<juce::Identifier> handledEvents;

private:
    zelk::ParameterRange levelRange { { -60.0f, 12.0f }, "dB" };
};

/** What the host hears from the processor: gestures and value changes, in order. */
class HostRecorder final : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        enum Kind
        {
            begin,
            value,
            end,
            program
        };

        Kind kind;
        int index;
        float normalised;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
    {
        events.push_back ({ Event::value, index, newValue });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            events.push_back ({ Event::program, -1, 0.0f });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::end, index, 0.0f });
    }

    [[nodiscard]] int count (Event::Kind kind) const
    {
        return (int) std::count_if (events.begin(), events.end(), [kind] (const Event& e)
            { return e.kind == kind; });
    }

    std::vector<Event> events;
};

/** Every test starts and ends without the maker's folder (no settings file,
    no data folder) in the private application-data folder, with no mouse
    button down. */
class ProcessorBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearUserFolders();
        juce::ModifierKeys::currentModifiers = {};
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        clearUserFolders();
    }

    static void clearUserFolders()
    {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Varnholt").deleteRecursively();
    }

    /** Delivers every message waiting for the message thread (change
        broadcasts, posted calls), as the message loop would. */
    static void runMessageLoop() { kestra_test::pumpMessages(); }

    /** Runs the work on a host thread while this (the message) thread
        delivers its messages; the host thread's message-manager lock is
        granted between them. */
    template <typename Work>
    static void onAHostThread (Work&& work)
    {
        std::atomic<bool> done { false };
        std::thread hostThread ([&]
            {
            work();
            done = true; });

        while (! done)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                std::this_thread::yield();

        hostThread.join();
    }
};
} // namespace basetest
