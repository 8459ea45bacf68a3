#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <optional>

namespace zelk::platform
{
/** Holds JUCE's message-manager lock for its scope when there is a message
    manager to lock: a host thread then waits until the message thread is
    between messages, and the message thread stays parked until the scope
    ends. On the message thread itself, or inside another such scope on the
    same thread, it costs nothing.

    The wait is bounded. A host whose message thread is blocked waiting for
    the calling thread (a save on a worker that the UI thread joins) would
    otherwise never get the lock; at the deadline the scope goes on without
    it, and isLocked() says so. Callers that must exclude the processor's own
    message-thread work as well hold the processor's state lock inside this
    scope, so that even then they do not run beside a timer tick.

    Without a message manager there is no message thread to guard against,
    and it does nothing.

    JUCE's VST3 client (patched) tears an instance down with it too, which
    is why it lives here and not in the plug-in's framework. */
class OptionalMessageManagerLock
{
public:
    using Clock = std::chrono::steady_clock;

    /** Far longer than any message the message thread may be in the middle
        of, even on a starved machine (going on without the lock is the risky
        way out); short enough that a host whose message thread waits for us
        recovers. */
    static constexpr int defaultMaxWaitMs = 2000;

    explicit OptionalMessageManagerLock (int maxWaitMs = defaultMaxWaitMs);
    /** Waits no later than the deadline; one already past is not waited
        for at all. */
    explicit OptionalMessageManagerLock (Clock::time_point deadline);
    ~OptionalMessageManagerLock();

    OptionalMessageManagerLock (const OptionalMessageManagerLock&) = delete;
    OptionalMessageManagerLock& operator= (const OptionalMessageManagerLock&) = delete;

    /** True when this scope holds the lock it went for (false when it found
        nothing to lock, was nested, or gave up waiting). */
    [[nodiscard]] bool isLocked() const noexcept { return locked; }

    /** True when nothing on the message thread can run beside the calling
        thread: it is the message thread, it holds JUCE's lock (in this scope
        or an outer one), or there is no message manager. */
    [[nodiscard]] static bool callerIsInStepWithMessageThread() noexcept;

private:
    std::optional<juce::MessageManager::Lock> lock;
    bool locked = false;
    bool outermost = false;
};
} // namespace zelk::platform
