#pragma once

// Tests run no message loop of their own: what the editor posts (async
// notifications, calls from other threads) is delivered by pumping JUCE's
// queue by hand.

namespace juce
{
// JUCE's own message dispatch (the body of its message loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestra_test
{
/** Delivers every message waiting for the message thread (bounded, so that a
    widget that keeps posting cannot hang the run). */
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace kestra_test
