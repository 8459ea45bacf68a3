#include "platform/ExclusiveFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelk::platform
{
namespace
{
/** A lock file's mode before the umask: it holds nothing. */
constexpr mode_t lockFileMode = 0644;
/** The pause between two tries, in ms: from the first to the longest. */
constexpr int firstRetryMs = 1;
constexpr int longestRetryMs = 10;
} // namespace

ExclusiveFileLock::ExclusiveFileLock (const juce::File& lockFile, int maxWaitMs)
{
    if (lockFile == juce::File())
        return;

    // Read and write: a network file system builds flock on byte-range
    // locks, which need a descriptor open for writing. Never blocking on
    // whatever might lie in the lock file's place.
    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, lockFileMode);

    if (descriptor < 0)
        return;

    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;
    int retryMs = firstRetryMs;

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL)
        {
            held = true; // no locks here: see the class
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
            return;

        if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            return;

        juce::Thread::sleep (retryMs);
        retryMs = juce::jmin (retryMs * 2, longestRetryMs);
    }
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    // Closing the descriptor releases the lock.
    if (descriptor >= 0)
        ::close (descriptor);
}
} // namespace zelk::platform
