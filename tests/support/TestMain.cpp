// Entry point of the test executables that need JUCE: a GUI-capable JUCE
// environment around the run, a private HOME so that no test touches the
// user's folders, and JUCE assertions turned into test failures.

#include "tests/common/KeepX11Loaded.h"
#include "tests/common/PrivateHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>


namespace
{
// Turns JUCE's logged assertion messages into failures of the running test.
class AssertionFailingLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("JUCE Assertion failure"))
            ADD_FAILURE() << message;
    }
};

} // namespace

int main (int argc, char** argv)
{
    kestra_test::keepX11LoadedUnderAddressSanitizer();

    const kestra_test::ScopedPrivateHome home;

    ::testing::InitGoogleTest (&argc, argv);

    // With no application instance JUCE would not install its X error
    // handler, and a harmless X error (BadAtom under Xvfb) would end the run.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        AssertionFailingLogger logger;
        juce::Logger::setCurrentLogger (&logger);
        result = RUN_ALL_TESTS();
        juce::Logger::setCurrentLogger (nullptr);
    }

    return result;
}
