#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace zelk
{
/** Holds JUCE's message-manager lock for its scope when there is a message
    manager to lock (a host thread then waits until the message thread is
    between messages; on the message thread itself, or nested, it costs
    nothing). Without a message manager there is no message thread to guard
    against, and it does nothing. */
class OptionalMessageManagerLock
{
public:
    OptionalMessageManagerLock()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace();
    }

    OptionalMessageManagerLock (const OptionalMessageManagerLock&) = delete;
    OptionalMessageManagerLock& operator= (const OptionalMessageManagerLock&) = delete;

private:
    std::optional<juce::MessageManagerLock> lock;
};
} // namespace zelk
