// The bounded message-manager lock as host threads meet it: the test thread
// is the message thread, and it delivers messages only while it pumps, so a
// host thread gets the lock only then.

#include "platform/OptionalMessageManagerLock.h"
#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using zelk::platform::OptionalMessageManagerLock;

constexpr int shortWaitMs = 50;
constexpr int longWaitMs = 60000; // never reached: a scope that waits this long has failed

/** Delivers the message thread's messages until the flag is set. */
void pumpUntil (const std::atomic<bool>& flag)
{
    while (! flag)
    {
        kestra_test::pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    kestra_test::pumpMessages();
}

void waitUntil (const std::atomic<bool>& flag)
{
    while (! flag)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

// A scope nested in one that gave up waiting goes on at once, without the
// lock, however long it may wait: the message thread is still busy.
TEST (OptionalMessageManagerLock, AnInnerScopeAfterTheOuterGaveUpDoesNotWaitAgain)
{
    bool outerLocked = true;
    bool innerLocked = true;
    auto innerWait = std::chrono::steady_clock::duration::max();

    // The message thread is busy joining: no message is delivered.
    std::thread host ([&]
        {
            const OptionalMessageManagerLock outer (shortWaitMs);
            outerLocked = outer.isLocked();

            const auto start = std::chrono::steady_clock::now();
            const OptionalMessageManagerLock inner (longWaitMs);
            innerWait = std::chrono::steady_clock::now() - start;
            innerLocked = inner.isLocked(); });
    host.join();
    kestra_test::pumpMessages();

    EXPECT_FALSE (outerLocked);
    EXPECT_FALSE (innerLocked);
    EXPECT_LT (innerWait, std::chrono::milliseconds (longWaitMs / 2));
}

// Once its scope has ended, a thread goes for the lock again; one thread's
// scope that gave up changes nothing for another thread; a scope inside a
// scope that holds the lock does not lock twice.
TEST (OptionalMessageManagerLock, EachThreadAndEachOuterScopeGoesForTheLockOnItsOwn)
{
    std::atomic<bool> firstGaveUp { false };
    std::atomic<bool> secondDone { false };
    std::atomic<bool> firstDone { false };
    bool firstLocked = true;
    bool secondLocked = false;
    bool nestedLocked = true;
    bool againLocked = false;

    // The first host thread's scope gives up while the message thread is
    // busy, and stays open until the second thread has had its turn.
    std::thread first ([&]
        {
            {
                const OptionalMessageManagerLock outer (shortWaitMs);
                firstLocked = outer.isLocked();
                firstGaveUp = true;
                waitUntil (secondDone);
            }

            const OptionalMessageManagerLock again (longWaitMs);
            againLocked = again.isLocked();
            firstDone = true; });
    waitUntil (firstGaveUp);

    std::thread second ([&]
        {
            const OptionalMessageManagerLock outer (longWaitMs);
            secondLocked = outer.isLocked();
            const OptionalMessageManagerLock nested (longWaitMs);
            nestedLocked = nested.isLocked();
            secondDone = true; });

    pumpUntil (firstDone);
    first.join();
    second.join();

    EXPECT_FALSE (firstLocked);
    EXPECT_TRUE (secondLocked);
    EXPECT_FALSE (nestedLocked);
    EXPECT_TRUE (againLocked);
}

// A scope whose deadline has passed does not wait at all. Only the message
// thread and a thread that holds the lock run in step with the message
// thread; a thread whose scope gave up does not.
TEST (OptionalMessageManagerLock, APassedDeadlineIsNotWaitedForAndOnlyAHeldLockIsInStep)
{
    EXPECT_TRUE (OptionalMessageManagerLock::callerIsInStepWithMessageThread());

    bool pastLocked = true, pastInStep = true, heldLocked = false, heldInStep = false;
    auto pastWait = std::chrono::steady_clock::duration::max();
    std::atomic<bool> done { false };

    std::thread host ([&]
        {
            {
                const auto start = OptionalMessageManagerLock::Clock::now();
                const OptionalMessageManagerLock past (start - std::chrono::seconds (1));
                pastWait = OptionalMessageManagerLock::Clock::now() - start;
                pastLocked = past.isLocked();
                pastInStep = OptionalMessageManagerLock::callerIsInStepWithMessageThread();
            }

            const OptionalMessageManagerLock held (OptionalMessageManagerLock::Clock::now() + std::chrono::milliseconds (longWaitMs));
            heldLocked = held.isLocked();
            heldInStep = OptionalMessageManagerLock::callerIsInStepWithMessageThread();
            done = true; });

    pumpUntil (done);
    host.join();

    EXPECT_FALSE (pastLocked);
    EXPECT_FALSE (pastInStep);
    EXPECT_LT (pastWait, std::chrono::milliseconds (longWaitMs / 2));
    EXPECT_TRUE (heldLocked);
    EXPECT_TRUE (heldInStep);
}
