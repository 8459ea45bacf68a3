#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace zelk
{
/** Holds JUCE's message-manager lock for its scope when there is a message
    manager to lock: a host thread then waits until the message thread is
    between messages, and the message thread stays parked until the scope
    ends. On the message thread itself, or inside another such scope on the
    same thread, it costs nothing.

    The wait is bounded. A host whose message thread is blocked waiting for
    the calling thread (a save on a worker that the UI thread joins) would
    otherwise never get the lock; after `maxWaitMs` the scope goes on without
    it, and isLocked() says so. Callers that must exclude the processor's own
    message-thread work as well hold the processor's state lock inside this
    scope, so that even then they do not run beside a timer tick.

    Without a message manager there is no message thread to guard against,
    and it does nothing. */
class OptionalMessageManagerLock
{
public:
    /** Far longer than any message the message thread may be in the middle
        of, even on a starved machine (going on without the lock is the risky
        way out); short enough that a host whose message thread waits for us
        recovers. */
    static constexpr int defaultMaxWaitMs = 2000;

    explicit OptionalMessageManagerLock (int maxWaitMs = defaultMaxWaitMs);
    ~OptionalMessageManagerLock();

    OptionalMessageManagerLock (const OptionalMessageManagerLock&) = delete;
    OptionalMessageManagerLock& operator= (const OptionalMessageManagerLock&) = delete;

    /** True when this scope holds the lock it went for (false when it found
        nothing to lock, was nested, or gave up waiting). */
    [[nodiscard]] bool isLocked() const noexcept { return locked; }

private:
    std::optional<juce::MessageManager::Lock> lock;
    bool locked = false;
    bool outermost = false;
};
} // namespace zelk
