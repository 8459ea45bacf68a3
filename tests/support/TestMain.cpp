// Entry point of the test executables that need JUCE: a GUI-capable JUCE
// environment around the run, a private HOME so that no test touches the
// user's folders, and JUCE assertions turned into test failures.

#include "tests/common/PrivateHome.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
    #include <dlfcn.h>
#endif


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
#if defined(__SANITIZE_ADDRESS__)
    // JUCE loads libX11 at run time and unloads it when it shuts down. What
    // Xlib keeps for the process (its locale and input-method caches) then
    // lies in memory that nothing mapped points to any more, and the leak
    // checker at exit reports it as lost. Kept loaded, the library's own
    // pointers still reach it. (No error if there is no libX11: the tests
    // that need a display then fail on their own.)
    dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
#endif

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
