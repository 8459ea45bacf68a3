#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zelk::platform
{
/** The system calls with which the plug-ins write a file (platform/SafeFileWrite.h)
    and take turns with other processes on it (platform/ExclusiveFileLock.h):
    open(2), write(2), fchmod(2), fsync(2), close(2), rename(2) and flock(2).
    In the product they are the system's own, called directly. A test may
    stand in for them to make a call fail or answer as a disk can (full after
    part of a write, an I/O error of a dying or network disk, a rename across
    file systems, a file system without modes, flushes or locks, a lock file
    of another account), which a test run as root cannot otherwise bring
    about at will for one file alone. */
class FileWriteCalls
{
public:
    virtual ~FileWriteCalls() = default;

    /** As open(2): a descriptor, or -1 with errno set. */
    virtual int open (const char* path, int flags, mode_t mode) noexcept = 0;

    /** As write(2): the bytes written (perhaps fewer than asked), or -1 with errno set. */
    virtual ssize_t write (int descriptor, const void* data, std::size_t numBytes) noexcept = 0;

    /** As fchmod(2): 0, or -1 with errno set. */
    virtual int fchmod (int descriptor, mode_t mode) noexcept = 0;

    /** As fsync(2): 0, or -1 with errno set. */
    virtual int fsync (int descriptor) noexcept = 0;

    /** As close(2): 0, or -1 with errno set (the descriptor is closed either way). */
    virtual int close (int descriptor) noexcept = 0;

    /** As rename(2): 0, or -1 with errno set. */
    virtual int rename (const char* from, const char* to) noexcept = 0;

    /** As flock(2): 0, or -1 with errno set. */
    virtual int flock (int descriptor, int operation) noexcept = 0;
};

/** The calls, through the stand-in when one is set. Any thread. */
[[nodiscard]] int openForWriting (const char* path, int flags, mode_t mode) noexcept;
[[nodiscard]] ssize_t writeToFile (int descriptor, const void* data, std::size_t numBytes) noexcept;
[[nodiscard]] int setFileMode (int descriptor, mode_t mode) noexcept;
[[nodiscard]] int syncFile (int descriptor) noexcept;
int closeFile (int descriptor) noexcept;
[[nodiscard]] int renameFile (const char* from, const char* to) noexcept;
[[nodiscard]] int flockFile (int descriptor, int operation) noexcept;

/** Puts a stand-in in the way of the calls above, or takes it away again
    (null). For tests only: the stand-in must outlive every call that may
    reach it. */
void setFileWriteCallsForTesting (FileWriteCalls* standIn) noexcept;
} // namespace zelk::platform
