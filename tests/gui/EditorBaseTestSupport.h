#pragma once

// A small processor on the framework base for the editor-framework tests,
// with one bound host parameter ("level"), and the fixture the editor tests
// share: no maker folder (settings file, data folder) before or after each
// test, no mouse button or key down, and the plug-in client's wrapper type
// put back. Everything runs on the message thread; tests tick timers by hand.

#include "framework/state/HostParam.h"
#include "framework/state/ParameterRange.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/StateIds.h"

#include "tests/common/MessagePump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <thread>

namespace editorbasetest
{
inline const juce::Identifier level { "level" };

class EditorTestProcessor : public zelk::PluginProcessor
{
public:
    EditorTestProcessor()
        : PluginProcessor (1)
    {
        stateAsXml = true;
        undoManager.setMaxNumberOfStoredUnits (100000000, 1000);

        params.setProperty (zelk::StateIds::progname, "Init", nullptr);
        params.setProperty (level, 0.0, nullptr);
        bindHostParam (params, level, &levelRange, "level", "level", 0);

        initialiseState();
    }

    ~EditorTestProcessor() override { stopProcessorTimer(); }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    /** An edit as a widget makes it: through the undo manager. */
    void edit (double value) { params.setProperty (level, value, &undoManager); }

    [[nodiscard]] int openTransactionActions() const { return undoManager.getNumActionsInCurrentTransaction(); }

private:
    zelk::ParameterRange levelRange { { -60.0f, 12.0f }, "dB" };
};

class PluginEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearUserFolders();
        juce::ModifierKeys::currentModifiers = {};
        savedWrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    }

    void TearDown() override
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = savedWrapperType;
        juce::ModifierKeys::currentModifiers = {};
        runMessageLoop();
        clearUserFolders();
    }

    static void clearUserFolders()
    {
        juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Varnholt").deleteRecursively();
    }

    /** Delivers every message waiting for the message thread. */
    static void runMessageLoop() { kestra_test::pumpMessages(); }

    /** Runs `write` on a thread of its own and waits for it, as a host's
        thread would write the state while the message thread waits. The
        join orders everything the thread did before what follows (JUCE's
        waitForThreadToExit polls, which ThreadSanitizer cannot follow). */
    template <typename Function>
    static void writeOnAnotherThread (Function write)
    {
        std::thread writer (std::move (write));
        writer.join();
    }

private:
    juce::AudioProcessor::WrapperType savedWrapperType = juce::AudioProcessor::wrapperType_Undefined;
};
} // namespace editorbasetest
