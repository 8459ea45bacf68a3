#pragma once

// Tests run no message loop of their own: what the editor posts (async
// notifications, calls from other threads) is delivered by pumping JUCE's
// queue by hand.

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
} // namespace kestra_test
