#include "framework/state/OptionalMessageManagerLock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelk
{
namespace
{
/** Scopes open on this thread that went for the lock: an inner scope neither
    waits again after the outer one gave up, nor locks twice. */
thread_local int scopesOnThisThread = 0;

/** Tries JUCE's lock until it is gained or the time is up. JUCE's wait for
    the message thread ends only when the lock is gained or another thread
    aborts it, so a watchdog thread aborts it at the deadline. */
bool enterWithin (const juce::MessageManager::Lock& lock, int maxWaitMs)
{
    const auto wait = std::chrono::milliseconds (std::max (0, maxWaitMs));
    const auto deadline = std::chrono::steady_clock::now() + wait;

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

        if (std::chrono::steady_clock::now() >= deadline)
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
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager() || scopesOnThisThread > 0)
        return;

    outermost = true;
    ++scopesOnThisThread;

    lock.emplace();
    locked = enterWithin (*lock, maxWaitMs);

    if (! locked)
        lock.reset();
}

OptionalMessageManagerLock::~OptionalMessageManagerLock()
{
    lock.reset(); // exits JUCE's lock when it was gained

    if (outermost)
        --scopesOnThisThread;
}
} // namespace zelk
