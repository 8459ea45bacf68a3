#pragma once

#include <juce_core/juce_core.h>

namespace zelk::platform
{
/** An exclusive lock between processes (and between objects of one
    process), held for the life of the object: flock(2) on a lock file,
    created when missing and never removed (removing it would let two
    writers lock two different files). The writers of a file that several
    hosts share (the settings file, the registry store) read it, change it
    and write it under this lock, so that none undoes what another wrote
    between its read and its write.

    The wait is bounded: a process that holds the lock for longer (stopped
    in a debugger, say) makes the caller give up, and its write fails as any
    failed write does (the caller may try again later); a wait of 0 tries
    once, without waiting at all. A lock file that cannot be opened because
    the system is short of something (no descriptor left, no space, an I/O
    error) fails likewise.

    What lies in the lock file's place never stops the writes for good. A
    new lock file is writable by the user's group (0664 less the umask). One
    that cannot be opened for writing (another account's, left by a host run
    with sudo; a folder) is locked through a descriptor for reading. A link
    there is never followed (one that points nowhere would create its target
    outside the folder), and a lock file that cannot be opened at all does
    not hold the writers up. There, as on a file system that offers no locks
    (a network disk without its lock service, a cluster file system without
    its lock option: flock answers ENOLCK, EOPNOTSUPP, EINVAL or ENOSYS),
    the lock is held for every writer at once: they write as they did before
    there was a lock, one rename each. Any thread. */
class ExclusiveFileLock
{
public:
    ExclusiveFileLock (const juce::File& lockFile, int maxWaitMs);
    ~ExclusiveFileLock();

    ExclusiveFileLock (const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator= (const ExclusiveFileLock&) = delete;

    /** True when the caller may write: the lock is held, or the file system has none. */
    [[nodiscard]] bool isHeld() const noexcept { return held; }

private:
    int descriptor = -1;
    bool held = false;
};

/** The lock file of a file that several processes share: hidden beside it,
    ".<name>.lock". */
[[nodiscard]] inline juce::File lockFileFor (const juce::File& sharedFile)
{
    return sharedFile.getSiblingFile ("." + sharedFile.getFileName() + ".lock");
}

/** How long a writer that may wait waits for another process's turn with a
    shared file, in ms: a turn takes a read, a write and an fsync, a few ms,
    seldom a second on a busy disk. The host's threads never wait (they try
    once and save later): this bound is for the last save of a settings file
    and for the writers of the registry store, which nothing in the plug-in
    calls from the host's threads. */
inline constexpr int maxFileLockWaitMs = 2000;
} // namespace zelk::platform
