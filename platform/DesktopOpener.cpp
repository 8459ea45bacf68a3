#include "platform/DesktopOpener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace zelk::platform
{
namespace
{
DesktopOpener& injectedOpener()
{
    static DesktopOpener opener;
    return opener;
}

// Reaps the openers this process started, on the message thread, so that none
// stays behind as a zombie and the host is never blocked while one runs (the
// plug-in starts no thread of its own).
class OpenerReaper final : private juce::Timer
    , public juce::DeletedAtShutdown
{
public:
    OpenerReaper() = default;
    ~OpenerReaper() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (OpenerReaper)

    void add (pid_t child)
    {
        children.push_back (child);
        if (! isTimerRunning())
            startTimer (reapIntervalMs);
    }

private:
    void timerCallback() override
    {
        children.erase (std::remove_if (children.begin(), children.end(),
                            [] (pid_t child) {
                                int status = 0;
                                const auto result = waitpid (child, &status, WNOHANG);
                                return result == child || (result < 0 && errno != EINTR);
                            }),
            children.end());

        if (children.empty())
            stopTimer();
    }

    static constexpr int reapIntervalMs = 500;
    std::vector<pid_t> children;
};

JUCE_IMPLEMENT_SINGLETON (OpenerReaper)

// Starts `program` with `argument`: no shell, the argument is passed as it is.
// posix_spawnp, unlike fork in a multi-threaded host, runs nothing of ours in
// the child.
bool startDetached (const char* program, const std::string& argument)
{
    std::vector<char*> argv { const_cast<char*> (program), const_cast<char*> (argument.c_str()), nullptr };

    pid_t child = 0;
    if (posix_spawnp (&child, program, nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    OpenerReaper::getInstance()->add (child);
    return true;
}
} // namespace

bool openWithDesktop (const juce::String& target)
{
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;

    if (const auto& opener = injectedOpener())
        return opener (target);

    return startDetached ("xdg-open", target.toStdString());
}

void setDesktopOpenerForTesting (DesktopOpener opener)
{
    injectedOpener() = std::move (opener);
}
} // namespace zelk::platform
