// X events that one of JUCE's requests read into Xlib's queue along with its
// reply leave the X connection with nothing more to read: a run loop that
// waits for it to turn readable (a host's, for a plug-in) would leave them
// there. The patched windowing dispatches them from a message of its own, in
// every JUCE lifetime of the process: a plug-in's module stays loaded while
// JUCE shuts down with its last instance (dropping the messages still
// queued) and starts again with the next.

#include "X11HostStandIn.h"

#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
using kestra_test::runMessagesUntil;

constexpr int eventCount = 3;

std::uint64_t windowOf (juce::Component& c)
{
    return static_cast<std::uint64_t> (reinterpret_cast<juce::pointer_sized_uint> (c.getPeer()->getNativeHandle()));
}

/** A window of JUCE's on the screen, and another client's events for it read
    into Xlib's queue by a round trip of JUCE's own, as a pointer query reads
    them; the message that dispatches them is then on its way. */
class WindowWithQueuedEvents
{
public:
    WindowWithQueuedEvents()
    {
        window.setBounds (50, 50, 120, 80);
        window.setVisible (true);
        window.addToDesktop (0);
    }

    ~WindowWithQueuedEvents() { window.removeFromDesktop(); }

    WindowWithQueuedEvents (const WindowWithQueuedEvents&) = delete;
    WindowWithQueuedEvents& operator= (const WindowWithQueuedEvents&) = delete;

    /** False, with the test failed, when the window never showed or the
        events of its showing stayed in Xlib's queue. */
    bool queueEvents()
    {
        const auto own = windowOf (window);
        if (! runMessagesUntil ([own]
                { return x11_test::isViewable (own); }))
        {
            ADD_FAILURE() << "the window showed";
            return false;
        }

        if (! runMessagesUntil ([]
                { return x11_test::eventsInXlibsQueue() == 0; }))
        {
            ADD_FAILURE() << x11_test::eventsInXlibsQueue() << " events of the window's showing left in Xlib's queue";
            return false;
        }

        otherClient.sendClientMessages (own, eventCount);
        x11_test::roundTripUnderJuceLock();
        EXPECT_GE (x11_test::eventsInXlibsQueue(), eventCount) << "the round trip read the events in";
        return true;
    }

private:
    juce::Component window;
    x11_test::HostWindowStandIn otherClient { { 0, 0, 1, 1 }, -1 };
};
} // namespace

TEST (QueuedXEvents, AreDispatchedInEveryLifetimeOfJuceInTheProcess)
{
    // The first lifetime ends with the message that would dispatch them still
    // queued: JUCE's shutdown drops it.
    {
        WindowWithQueuedEvents first;
        ASSERT_TRUE (first.queueEvents());
    }

    juce::shutdownJuce_GUI();
    juce::initialiseJuce_GUI();

    // The next lifetime has a display connection of its own, and its events
    // do not wait for the next to come.
    WindowWithQueuedEvents second;
    ASSERT_TRUE (second.queueEvents());
    EXPECT_TRUE (runMessagesUntil ([]
        { return x11_test::eventsInXlibsQueue() == 0; }))
        << x11_test::eventsInXlibsQueue() << " events left in Xlib's queue";
}

TEST (QueuedXEvents, AreTheMessageThreadsWhileOtherThreadsTakeTheDisplaysLock)
{
    // Another thread takes JUCE's lock of the display over and over, as a
    // renderer's thread does, while the message thread dispatches queued
    // events: the other thread leaves the queue, and the state that posts
    // the message for it, to the message thread.
    WindowWithQueuedEvents window;
    std::atomic<bool> stop { false };
    std::thread other ([&stop]
        {
            while (! stop)
                x11_test::takeJucesLock(); });

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);

        if (! window.queueEvents())
            break;

        EXPECT_TRUE (runMessagesUntil ([]
            { return x11_test::eventsInXlibsQueue() == 0; }))
            << x11_test::eventsInXlibsQueue() << " events left in Xlib's queue";
    }

    stop = true;
    other.join();
}
