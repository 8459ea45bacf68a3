#include "platform/FileWriteCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace zelk::platform
{
namespace
{
/** Null in the product: the calls go straight to the system. */
std::atomic<FileWriteCalls*> standInCalls { nullptr };

FileWriteCalls* currentStandIn() noexcept
{
    return standInCalls.load (std::memory_order_acquire);
}
} // namespace

int openForWriting (const char* path, int flags, mode_t mode) noexcept
{
    // The pointer is loaded once into a local, so a reset to null between the test and the call
    // cannot leave a null pointer being called through.
    if (auto* calls = currentStandIn())
        return calls->open (path, flags, mode);

    return ::open (path, flags, mode);
}

ssize_t writeToFile (int descriptor, const void* data, std::size_t numBytes) noexcept
{
    if (auto* calls = currentStandIn())
        return calls->write (descriptor, data, numBytes);

    return ::write (descriptor, data, numBytes);
}

int setFileMode (int descriptor, mode_t mode) noexcept
{
    if (auto* calls = currentStandIn())
        return calls->fchmod (descriptor, mode);

    return ::fchmod (descriptor, mode);
}

int syncFile (int descriptor) noexcept
{
    if (auto* calls = currentStandIn())
        return calls->fsync (descriptor);

    return ::fsync (descriptor);
}

int closeFile (int descriptor) noexcept
{
    if (auto* calls = currentStandIn())
        return calls->close (descriptor);

    return ::close (descriptor);
}

int renameFile (const char* from, const char* to) noexcept
{
    if (auto* calls = currentStandIn())
        return calls->rename (from, to);

    // Goes through the C library's rename, which on POSIX is rename(2) itself.
    return std::rename (from, to);
}

int flockFile (int descriptor, int operation) noexcept
{
    if (auto* calls = currentStandIn())
        return calls->flock (descriptor, operation);

    return ::flock (descriptor, operation);
}

void setFileWriteCallsForTesting (FileWriteCalls* standIn) noexcept
{
    // Storing null sends every call that loads after it back to the system.
    standInCalls.store (standIn, std::memory_order_release);
}
} // namespace zelk::platform
