#include "platform/ExclusiveFileLock.h"

#include "platform/FileWriteCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace zelk::platform
{
namespace
{
/** A new lock file's mode before the umask: it holds nothing, and the other
    accounts of the user's group (a studio's shared machine) take their turns
    on it too. */
constexpr mode_t lockFileMode = 0664;
/** The pause between two tries, in ms: from the first to the longest. */
constexpr int firstRetryMs = 1;
constexpr int longestRetryMs = 10;

/** Never blocking on whatever lies in the lock file's place (a pipe), and
    never following a link there: a link that points nowhere would have the
    lock file created wherever it points. */
constexpr int lockOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

/** Errors that say the system lacks something for now (descriptors, memory,
    space, a working disk): the write fails, and is tried again later. */
bool isShortage (int error) noexcept
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOSPC || error == EDQUOT || error == EIO;
}

/** open(2), made again when a signal cut it short. */
int openLock (const std::string& path, int flags) noexcept
{
    for (;;)
    {
        const int descriptor = openForWriting (path.c_str(), flags | lockOpenFlags, lockFileMode);

        if (descriptor >= 0 || errno != EINTR)
            return descriptor;
    }
}
} // namespace

ExclusiveFileLock::ExclusiveFileLock (const juce::File& lockFile, int maxWaitMs)
{
    if (lockFile == juce::File())
        return;

    const auto path = lockFile.getFullPathName().toStdString();

    // Read and write: a network file system builds flock on byte-range
    // locks, which need a descriptor open for writing.
    descriptor = openLock (path, O_RDWR | O_CREAT);

    if (descriptor < 0)
    {
        const int error = errno;

        // No folder to hold it, or the system short of something: no write.
        if (error == ENOENT || error == ENOTDIR || isShortage (error))
            return;

        // A link in the lock file's place is never followed: the writers
        // write as they did before there was a lock.
        if (error == ELOOP)
        {
            held = true;
            return;
        }

        // What cannot be opened for writing (a lock file of another account,
        // as a host run with sudo leaves it; a folder; a read-only disk) is
        // locked through a descriptor for reading, as flock allows locally.
        descriptor = openLock (path, O_RDONLY);

        if (descriptor < 0)
        {
            // Not even that: the writers write without the lock, as before
            // there was one (a write the folder does not allow fails there).
            held = ! isShortage (errno);
            return;
        }
    }

    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;
    int retryMs = firstRetryMs;

    for (;;)
    {
        if (flockFile (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        // No locks here (see the class); EBADF: a network file system that
        // locks only descriptors open for writing.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS || errno == EBADF)
        {
            held = true;
            return;
        }

        if (errno == EINTR)
            continue;

        if (errno != EWOULDBLOCK)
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
