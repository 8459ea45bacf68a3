#pragma once

// Plays a plug-in's host on the test's own X server: top-level windows of an
// X connection of its own (as a host's toolkit has its own), which name a
// process or none, take the keyboard focus and send events; and what JUCE's
// own connection shows of its traffic (the requests it has sent, the events
// waiting in Xlib's queue, the X errors it meets). Kept apart from the tests
// because Xlib's macros clash with GoogleTest's names. Message thread.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace x11_test
{
/** A top-level window of another X connection, mapped at the given place
    while it lives; its _NET_WM_PID names `pid`, or no process when `pid` is
    negative. Close it before JUCE shuts down. */
class HostWindowStandIn final
{
public:
    HostWindowStandIn (juce::Rectangle<int> bounds, long pid);
    ~HostWindowStandIn();

    HostWindowStandIn (const HostWindowStandIn&) = delete;
    HostWindowStandIn& operator= (const HostWindowStandIn&) = delete;

    /** The X window id; 0 when the X server could not be reached. */
    [[nodiscard]] std::uint64_t id() const noexcept { return window; }

    /** Gives it the keyboard focus (back to the pointer's root when it goes). */
    void takeFocus();

    /** Destroys the window now, as a host closing it does. */
    void destroy();

    /** Tells `target` (a window embedded in one of the host's) of a focus-in,
        as a host's toolkit does when its window around it takes the focus. */
    void sendFocusIn (std::uint64_t target);

    /** Sends `count` client messages to `target` (another client's window)
        and waits until the X server has taken them. */
    void sendClientMessages (std::uint64_t target, int count);

private:
    void* display = nullptr;
    std::uint64_t window = 0;
};

/** The keyboard focus to the pointer's root, as a fresh X server has it. */
void letFocusFollowPointer();

/** Gives the keyboard focus to the window (one of JUCE's), as a host hands
    it on to the plug-in's window inside its own. */
void giveFocusTo (std::uint64_t window);

/** True when the X server shows the window (it and its ancestors mapped). */
[[nodiscard]] bool isViewable (std::uint64_t window);

/** The number of requests JUCE's X connection has sent so far. */
[[nodiscard]] unsigned long requestsSent();

/** The events waiting in Xlib's queue of JUCE's connection, already read from
    the X server. */
[[nodiscard]] int eventsInXlibsQueue();

/** A round trip on JUCE's connection under JUCE's lock of it, as JUCE's own
    requests with a reply make: the events that came before the reply land
    in Xlib's queue. */
void roundTripUnderJuceLock();

/** Takes JUCE's lock of its X connection and lets it go, as every one of
    JUCE's X calls does, on any thread. */
void takeJucesLock();

/** While it lives, the X errors of JUCE's connection that reach the process's
    error handler are counted (and dropped) here. */
class ScopedXErrorCount final
{
public:
    ScopedXErrorCount();
    ~ScopedXErrorCount();

    ScopedXErrorCount (const ScopedXErrorCount&) = delete;
    ScopedXErrorCount& operator= (const ScopedXErrorCount&) = delete;

    /** The errors so far, those of requests still on their way included. */
    [[nodiscard]] int errors();
};
} // namespace x11_test
