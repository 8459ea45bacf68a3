#include "tests/host/WindowManagerStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <vector>

namespace hosttest
{
namespace
{
constexpr int pollMs = 5; // between two looks at the connection when nothing comes

struct PendingMap
{
    Window window;
    double dueMs; // on JUCE's millisecond counter
};

Atom atom (Display* d, const char* name)
{
    return XInternAtom (d, name, False);
}

void setActiveWindow (Display* d, Window window)
{
    const auto root = DefaultRootWindow (d);

    if (window == None)
    {
        XDeleteProperty (d, root, atom (d, "_NET_ACTIVE_WINDOW"));
        return;
    }

    const long value = static_cast<long> (window);
    XChangeProperty (d, root, atom (d, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
}

bool isViewableNow (Display* d, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (d, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

/** What a window manager does when a window opens or a program activates
    one: on top, with the keyboard focus, named the active window. */
void activate (Display* d, Window window)
{
    XRaiseWindow (d, window);
    XSetInputFocus (d, window, RevertToParent, CurrentTime);
    setActiveWindow (d, window);
}
} // namespace

WindowManagerStandIn::WindowManagerStandIn()
{
    auto* d = XOpenDisplay (nullptr);

    if (d == nullptr)
    {
        problem = "no connection to the X server";
        return;
    }

    // Only one client may take over the mapping of the root's children: the
    // request fails (and the mask stays without it) when a window manager
    // runs already.
    const auto root = DefaultRootWindow (d);
    XSelectInput (d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync (d, False);

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, root, &attributes) == 0 || (attributes.your_event_mask & SubstructureRedirectMask) == 0)
    {
        problem = "another window manager runs on the X server";
        XCloseDisplay (d);
        return;
    }

    display = d;
    running = true;
    thread = std::thread ([this]
        { run(); });
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    if (display == nullptr)
        return;

    running = false;
    thread.join();

    // The display as a fresh X server has it: no active window, the focus
    // following the pointer.
    auto* d = static_cast<Display*> (display);
    setActiveWindow (d, None);
    XSetInputFocus (d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync (d, False);
    XCloseDisplay (d);
}

void WindowManagerStandIn::run()
{
    auto* d = static_cast<Display*> (display);
    const auto activeWindowMessage = atom (d, "_NET_ACTIVE_WINDOW");
    std::vector<PendingMap> pending;
    std::vector<Window> managed; // the top-level windows it has mapped

    const auto isManaged = [&managed] (Window w)
    { return std::find (managed.begin(), managed.end(), w) != managed.end(); };

    while (running)
    {
        pollfd connection { ConnectionNumber (d), POLLIN, 0 };
        poll (&connection, 1, pollMs);

        while (XPending (d) > 0)
        {
            XEvent event {};
            XNextEvent (d, &event);

            switch (event.type)
            {
                case MapRequest:
                    pending.push_back ({ event.xmaprequest.window, juce::Time::getMillisecondCounterHiRes() + mapDelayMs });
                    break;

                case ConfigureRequest:
                {
                    const auto& request = event.xconfigurerequest;
                    XWindowChanges changes {};
                    changes.x = request.x;
                    changes.y = request.y;
                    changes.width = request.width;
                    changes.height = request.height;
                    changes.border_width = request.border_width;
                    changes.sibling = request.above;
                    changes.stack_mode = request.detail;
                    XConfigureWindow (d, request.window, static_cast<unsigned int> (request.value_mask), &changes);
                    break;
                }

                case ClientMessage:
                    // Programs ask for windows it does not manage too (JUCE
                    // for a plug-in's window inside its host's): those it
                    // leaves alone, as a window manager does.
                    if (event.xclient.message_type == activeWindowMessage && isManaged (event.xclient.window)
                        && isViewableNow (d, event.xclient.window))
                        activate (d, event.xclient.window);
                    break;

                case DestroyNotify:
                    for (auto& p : pending)
                        if (p.window == event.xdestroywindow.window)
                            p.window = None;
                    managed.erase (std::remove (managed.begin(), managed.end(), event.xdestroywindow.window), managed.end());
                    break;

                default:
                    break;
            }
        }

        const auto now = juce::Time::getMillisecondCounterHiRes();

        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->dueMs > now)
            {
                ++it;
                continue;
            }

            if (it->window != None)
            {
                if (! isManaged (it->window))
                    managed.push_back (it->window);
                XMapWindow (d, it->window);
                activate (d, it->window);
            }

            it = pending.erase (it);
        }

        XFlush (d);
    }
}
} // namespace hosttest
