#pragma once

#include <juce_events/juce_events.h>

namespace zelk
{
/** True on the message thread, the one thread that may touch components.
    Any other thread (a host restoring its state on a thread of its own, even
    one that holds the message manager's lock) is not: what it changes reaches
    the components through a posted call. False while no message manager exists. */
inline bool isOnMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace zelk
