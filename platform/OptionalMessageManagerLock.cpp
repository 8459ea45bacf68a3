#include "platform/OptionalMessageManagerLock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zelk::platform
{
namespace
{
/** The threads with a scope open that went for the lock: an inner scope on
    one of them neither waits again after the outer one gave up, nor locks
    twice. Not thread_local: in a plug-in module that is dynamic TLS, which
    glibc allocates the first time each thread touches any of the module's
    thread-local data, and an audio thread must never be that thread. */
std::mutex threadsInScopeMutex;
std::vector<std::thread::id> threadsInScope; // under threadsInScopeMutex

/** Adds the calling thread; false when it is in already. */
bool enterScopeOnThisThread()
{
    const std::lock_guard<std::mutex> guard (threadsInScopeMutex);
    const auto self = std::this_thread::get_id();

    if (std::find (threadsInScope.begin(), threadsInScope.end(), self) != threadsInScope.end())
        return false;

    threadsInScope.push_back (self);
    return true;
}

void leaveScopeOnThisThread()
{
    const std::lock_guard<std::mutex> guard (threadsInScopeMutex);
    const auto found = std::find (threadsInScope.begin(), threadsInScope.end(), std::this_thread::get_id());

    if (found != threadsInScope.end())
        threadsInScope.erase (found);
}

/** Tries JUCE's lock until it is gained or the deadline has come. JUCE's
    wait for the message thread ends only when the lock is gained or another
    thread aborts it, so a watchdog thread aborts it at the deadline. */
bool enterBefore (const juce::MessageManager::Lock& lock, OptionalMessageManagerLock::Clock::time_point deadline)
{
    if (OptionalMessageManagerLock::Clock::now() >= deadline)
        return false;

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog;
    try
    {
        watchdog = std::thread ([&]
            {
                std::unique_lock<std::mutex> guard (mutex);
                if (! finished.wait_until (guard, deadline, [&] { return done; }))
                    lock.abort();
            });
    }
    catch (...)
    {
        // No thread to bound the wait: better no lock than one that may never come.
        return false;
    }

    bool entered = false;

    // JUCE's tryEnter may give up early without cause: try again until the deadline.
    while (! entered)
    {
        entered = lock.tryEnter();

        if (OptionalMessageManagerLock::Clock::now() >= deadline)
            break;
    }

    {
        const std::lock_guard<std::mutex> guard (mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    return entered;
}
} // namespace

OptionalMessageManagerLock::OptionalMessageManagerLock (int maxWaitMs)
    : OptionalMessageManagerLock (Clock::now() + std::chrono::milliseconds (std::max (0, maxWaitMs)))
{
}

OptionalMessageManagerLock::OptionalMessageManagerLock (Clock::time_point deadline)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager() || ! enterScopeOnThisThread())
        return;

    outermost = true;

    lock.emplace();
    locked = enterBefore (*lock, deadline);

    if (! locked)
        lock.reset();
}

OptionalMessageManagerLock::~OptionalMessageManagerLock()
{
    lock.reset(); // exits JUCE's lock when it was gained

    if (outermost)
        leaveScopeOnThisThread();
}

bool OptionalMessageManagerLock::callerIsInStepWithMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}
} // namespace zelk::platform
