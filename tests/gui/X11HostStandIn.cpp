#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11HostStandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace x11_test
{
namespace
{
::Display* juceDisplay()
{
    // Null when there is no window system instance, so each probe below then does nothing or
    // reports zero or false.
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

::Display* own (void* display)
{
    // The header keeps the connection as a void pointer so that it needs no Xlib types; it is cast
    // back here for each call.
    return static_cast<::Display*> (display);
}

// State shared between countError and ScopedXErrorCount; each ScopedXErrorCount constructor resets
// the count and saves the handler it replaces.
int errorsSeen = 0;
XErrorHandler handlerBefore = nullptr;

int countError (::Display* display, XErrorEvent*)
{
    if (display == juceDisplay())
        ++errorsSeen;

    // Xlib ignores the handler's return value, and nothing is passed on to handlerBefore, so every
    // error seen here is swallowed.
    return 0;
}
} // namespace

HostWindowStandIn::HostWindowStandIn (juce::Rectangle<int> bounds, long pid)
{
    // JUCE loads the X library's calls with its window system.
    juce::XWindowSystem::getInstance();
    auto* x11 = juce::X11Symbols::getInstance();
    // A separate client on the default display, so that the window belongs to another connection,
    // as a host's window does.
    auto* connection = x11->xOpenDisplay (nullptr);

    // On failure `display` stays null and `window` stays 0, so id() reports 0 and every method
    // below returns early.
    if (connection == nullptr)
        return;

    display = connection;
    const auto root = x11->xRootWindow (connection, x11->xDefaultScreen (connection));
    // No border, depth and visual copied from the root, and no attributes set.
    const auto created = x11->xCreateWindow (connection, root, bounds.getX(), bounds.getY(), static_cast<unsigned int> (bounds.getWidth()), static_cast<unsigned int> (bounds.getHeight()), 0, CopyFromParent, InputOutput, nullptr, 0, nullptr);

    // A negative pid leaves the property unwritten, so the window names no process.
    if (pid >= 0)
    {
        const auto atom = x11->xInternAtom (connection, "_NET_WM_PID", False);
        // Xlib takes format-32 property data as an array of long, which is why `pid` is a long
        // passed by address.
        x11->xChangeProperty (connection, created, atom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&pid), 1);
    }

    // The sync makes the server map the window before the constructor returns; `window` is set
    // only after it.
    x11->xMapWindow (connection, created);
    x11->xSync (connection, False);
    window = created;
}

HostWindowStandIn::~HostWindowStandIn()
{
    if (display == nullptr)
        return;

    // The window is destroyed while the connection is still open; destroy() does nothing when it
    // has already run.
    destroy();
    juce::X11Symbols::getInstance()->xCloseDisplay (own (display));
}

void HostWindowStandIn::takeFocus()
{
    if (display == nullptr || window == 0)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    // When this window goes away, the focus falls back to the pointer's root; the sync makes the
    // change happen before the call returns.
    x11->xSetInputFocus (own (display), static_cast<::Window> (window), RevertToPointerRoot, CurrentTime);
    x11->xSync (own (display), False);
}

void HostWindowStandIn::destroy()
{
    if (display == nullptr || window == 0)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    x11->xDestroyWindow (own (display), static_cast<::Window> (window));
    x11->xSync (own (display), False);
    // Zeroing the id turns later calls to destroy() and takeFocus() into no-ops, and id() then
    // reports 0.
    window = 0;
}

void HostWindowStandIn::sendFocusIn (std::uint64_t target)
{
    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    XEvent event {};
    event.xfocus.type = FocusIn;
    event.xfocus.window = static_cast<::Window> (target);
    event.xfocus.mode = NotifyNormal;
    // Synthetic focus-in with NotifyNonlinear, as when the focus arrives from an unrelated window;
    // it reaches only the clients that selected focus events on `target`.
    event.xfocus.detail = NotifyNonlinear;
    x11->xSendEvent (own (display), static_cast<::Window> (target), False, FocusChangeMask, &event);
    x11->xSync (own (display), False);
}

void HostWindowStandIn::sendClientMessages (std::uint64_t target, int count)
{
    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window> (target);
    // False interns the atom, creating it when it is missing; the message carries no data of
    // interest.
    event.xclient.message_type = x11->xInternAtom (own (display), "KESTRA_TEST_NOTHING", False);
    event.xclient.format = 32;

    // With no event mask, the event goes to the client that made the window.
    for (int i = 0; i < count; ++i)
        x11->xSendEvent (own (display), static_cast<::Window> (target), False, NoEventMask, &event);

    // A single sync after all sends, so that the server has taken every message before this
    // returns.
    x11->xSync (own (display), False);
}

void letFocusFollowPointer()
{
    if (auto* display = juceDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // PointerRoot makes the focus follow the pointer, as on a fresh server.
        juce::X11Symbols::getInstance()->xSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

void giveFocusTo (std::uint64_t window)
{
    if (auto* display = juceDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // RevertToParent hands the focus to the window's parent when the window goes away.
        juce::X11Symbols::getInstance()->xSetInputFocus (display, static_cast<::Window> (window), RevertToParent, CurrentTime);
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

bool isViewable (std::uint64_t window)
{
    auto* display = juceDisplay();

    if (display == nullptr || window == 0)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    // The call returns 0 for a window the server does not know; IsViewable also needs every
    // ancestor to be mapped.
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, static_cast<::Window> (window), &attributes) != 0
           && attributes.map_state == IsViewable;
}

unsigned long requestsSent()
{
    auto* display = juceDisplay();

    if (display == nullptr)
        return 0;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // NextRequest gives the serial number of the next request, so one less is the count sent so
    // far; the lock keeps JUCE's other threads from sending in between.
    return NextRequest (display) - 1;
}

int eventsInXlibsQueue()
{
    auto* display = juceDisplay();
    // QueuedAlready counts only what Xlib already holds, with neither a read nor a flush.
    return display != nullptr ? juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) : 0;
}

void roundTripUnderJuceLock()
{
    if (auto* display = juceDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
}

void takeJucesLock()
{
    // Construction blocks while another thread holds the lock, so returning shows that it could be
    // taken.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
}

ScopedXErrorCount::ScopedXErrorCount()
{
    errorsSeen = 0;
    handlerBefore = juce::X11Symbols::getInstance()->xSetErrorHandler (countError);
}

ScopedXErrorCount::~ScopedXErrorCount()
{
    // The round trip before restoring makes errors of requests already sent land in countError and
    // not in the previous handler.
    roundTripUnderJuceLock();
    juce::X11Symbols::getInstance()->xSetErrorHandler (handlerBefore);
}

int ScopedXErrorCount::errors()
{
    // Errors come back asynchronously, so the round trip first collects those of requests that are
    // still on their way.
    roundTripUnderJuceLock();
    return errorsSeen;
}
} // namespace x11_test
