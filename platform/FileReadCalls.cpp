#include "platform/FileReadCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace zelk::platform
{
namespace
{
/** Null in the product: the calls go straight to the system. */
std::atomic<FileReadCalls*> standInCalls { nullptr };
} // namespace

int openForReading (const char* path, int flags) noexcept
{
    if (auto* standIn = standInCalls.load (std::memory_order_acquire))
        return standIn->open (path, flags);

    return ::open (path, flags);
}

ssize_t readFromFile (int descriptor, void* buffer, std::size_t numBytes) noexcept
{
    if (auto* standIn = standInCalls.load (std::memory_order_acquire))
        return standIn->read (descriptor, buffer, numBytes);

    return ::read (descriptor, buffer, numBytes);
}

void setFileReadCallsForTesting (FileReadCalls* standIn) noexcept
{
    standInCalls.store (standIn, std::memory_order_release);
}
} // namespace zelk::platform
