#pragma once

// Tests run no message loop of their own: what the editor posts (async
// notifications, calls from other threads), timer ticks and the X server's
// events are delivered by pumping JUCE's queue by hand.

#include <juce_core/juce_core.h>

#include <functional>

// JUCE's own message dispatch (the body of its message loop). Other test
// helpers declare it too: the repeat is harmless.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wredundant-decls"
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#pragma GCC diagnostic pop

namespace kestra_test
{
/** Delivers every message waiting for the message thread, at most
    `maxMessages` of them, so that a widget that keeps posting cannot hang the
    run. */
inline void pumpMessages (int maxMessages = 10000)
{
    for (int i = 0; i < maxMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Delivers messages as they come until `done` holds, looking each time no
    message is waiting (so that what the last one posted is delivered too);
    false when it still does not hold after `timeoutMs`. The wait for
    anything a timer, another thread or the X server brings: on a starved
    machine (two busy cores, a sanitizer build) it comes late, so the
    deadline is generous. The time is checked after every message, as one
    may take long (another thread holding the message manager's lock). */
inline bool runMessagesUntil (const std::function<bool()>& done, double timeoutMs = 10000.0)
{
    const auto giveUpAt = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    for (;;)
    {
        const auto delivered = juce::dispatchNextMessageOnSystemQueue (true);

        if (! delivered && done())
            return true;

        if (juce::Time::getMillisecondCounterHiRes() >= giveUpAt)
            return done();

        if (! delivered)
            juce::Thread::sleep (1);
    }
}

/** Delivers messages as they come for that long. Only for a stretch in
    which something must not happen (a gesture that must not end while the
    button is held) or that a user's hand takes; never to wait for
    something that is then checked: runMessagesUntil waits for that. */
inline void runMessagesFor (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace kestra_test
