#include "platform/DesktopOpener.h"

#include <cerrno>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zelk::platform
{
namespace
{
DesktopOpener& injectedOpener()
{
    static DesktopOpener opener;
    return opener;
}

// Starts `program` with `argument` detached from the host: the intermediate
// child exits at once, so the opener is nobody's child and leaves no zombie.
bool startDetached (const char* program, const std::string& argument)
{
    std::vector<char*> argv { const_cast<char*> (program), const_cast<char*> (argument.c_str()), nullptr };

    const auto child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        if (fork() == 0)
        {
            execvp (program, argv.data());
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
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
