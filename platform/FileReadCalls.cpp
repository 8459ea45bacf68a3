#include "platform/FileReadCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace zelk::platform
{
namespace
{
/** Null in the product: the calls go straight to the system. */
std::atomic<FileReadCalls*> standInCalls { nullptr };
/** Calls under way, so that a stand-in taken away is no longer in use once
    setFileReadCallsForTesting returns (the sweep of killed writers' leftovers
    reads on a thread of its own, beside a test's). */
std::atomic<int> callsUnderWay { 0 };

/** Counts a call for as long as it runs. */
class CallUnderWay
{
public:
    CallUnderWay() noexcept { ++callsUnderWay; }
    ~CallUnderWay() { --callsUnderWay; }
    CallUnderWay (const CallUnderWay&) = delete;
    CallUnderWay& operator= (const CallUnderWay&) = delete;
};
} // namespace

int openForReading (const char* path, int flags) noexcept
{
    const CallUnderWay call;

    if (auto* standIn = standInCalls.load())
        return standIn->open (path, flags);

    return ::open (path, flags);
}

ssize_t readFromFile (int descriptor, void* buffer, std::size_t numBytes) noexcept
{
    const CallUnderWay call;

    if (auto* standIn = standInCalls.load())
        return standIn->read (descriptor, buffer, numBytes);

    return ::read (descriptor, buffer, numBytes);
}

void setFileReadCallsForTesting (FileReadCalls* standIn) noexcept
{
    standInCalls.store (standIn);

    // A call that took the earlier stand-in before the store is waited for.
    while (callsUnderWay.load() > 0)
        std::this_thread::yield();
}
} // namespace zelk::platform
