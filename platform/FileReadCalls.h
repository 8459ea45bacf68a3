#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zelk::platform
{
/** The two system calls with which the bounded reader opens and reads a file
    from outside (platform/BoundedXml.h); the folder walks open a folder
    with the first (platform/FileSystemEntries.h). In the product they are the
    system's own open(2) and read(2), called directly. A test may stand in for
    them to make a call fail as the system can (out of descriptors, an I/O
    error, no permission), or to hold a walk in a folder as a dead network
    disk holds it, which a test run as root cannot otherwise bring about at
    will for one file alone. */
class FileReadCalls
{
public:
    virtual ~FileReadCalls() = default;

    /** As open(2): a descriptor, or -1 with errno set. */
    virtual int open (const char* path, int flags) noexcept = 0;

    /** As read(2): the bytes read, 0 at the end, or -1 with errno set. */
    virtual ssize_t read (int descriptor, void* buffer, std::size_t numBytes) noexcept = 0;
};

/** open(2) with these flags, through the stand-in when one is set. Any thread. */
[[nodiscard]] int openForReading (const char* path, int flags) noexcept;

/** read(2), through the stand-in when one is set. Any thread. */
[[nodiscard]] ssize_t readFromFile (int descriptor, void* buffer, std::size_t numBytes) noexcept;

/** Puts a stand-in in the way of the two calls above, or takes it away
    again (null). For tests only: it returns once no call is under way (one on
    another thread may still be in the stand-in that was there), so that the
    stand-in taken away can go then. */
void setFileReadCallsForTesting (FileReadCalls* standIn) noexcept;
} // namespace zelk::platform
