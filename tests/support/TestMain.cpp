// Entry point of the test executables that need JUCE: a GUI-capable JUCE
// environment around the run, a private HOME so that no test touches the
// user's folders, and JUCE assertions turned into test failures.

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

std::filesystem::path makePrivateHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestra-test-home-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makePrivateHome();
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);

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

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
