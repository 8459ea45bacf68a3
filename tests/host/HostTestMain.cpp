// Entry point of the host tests: a GUI-capable JUCE environment (the host's
// own JUCE copy) around the run, a private HOME so that neither the plug-in
// nor the tests touch the user's folders (the plug-in writes its "Init"
// preset and settings file there), and JUCE assertions turned into failures.

#include "tests/common/KeepX11Loaded.h"
#include "tests/common/PrivateHome.h"
#include "tests/host/HostedKestra.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>


namespace
{
/** Turns the host JUCE's logged assertion messages into failures of the
    running test. One is expected: on Linux a VST3 plug-in without an open
    editor runs JUCE's messages on a thread of its own, so its
    restartComponent calls (latency changes) reach the host off the host's
    message thread, where JUCE's host asserts and then copes by posting the
    change to its message thread. */
class AssertionFailingLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (! message.contains ("JUCE Assertion failure"))
            return;

        if (message.contains ("juce_VST3PluginFormat.cpp:3635"))
            return;

        ADD_FAILURE() << message;
    }
};

} // namespace

int main (int argc, char** argv)
{
    kestra_test::keepX11LoadedUnderAddressSanitizer();
    const kestra_test::ScopedPrivateHome home { "kestra-host-test-home" };

    ::testing::InitGoogleTest (&argc, argv);

    // With no application instance JUCE would not install its X error
    // handler, and a harmless X error (BadAtom under Xvfb) would end the run.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        AssertionFailingLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        hosttest::HostedKestra::releaseSharedLoader();
        juce::Logger::setCurrentLogger (nullptr);
    }

    return result;
}
