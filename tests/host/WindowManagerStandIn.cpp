#include "tests/host/WindowManagerStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace hosttest
{
namespace
{
constexpr int pollMs = 5; // between two looks at the connection when nothing comes

/** A top-level window it shows in a frame of its own, as window managers
    do to decorate it. */
struct Framed
{
    Window client, frame;
    int x, y; // where the program wants it, on the screen
    double dueMs; // when it shows, on JUCE's millisecond counter; 0 once shown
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
void activate (Display* d, const Framed& f)
{
    XRaiseWindow (d, f.frame);
    XSetInputFocus (d, f.client, RevertToParent, CurrentTime);
    setActiveWindow (d, f.client);
}

/** A framed window hears of its place on the screen from the window manager
    (the X server tells it only of its place in the frame). */
void tellThePlace (Display* d, const Framed& f)
{
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, f.client, &attributes) == 0)
        return;

    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = d;
    event.xconfigure.event = f.client;
    event.xconfigure.window = f.client;
    event.xconfigure.x = f.x;
    event.xconfigure.y = f.y;
    event.xconfigure.width = attributes.width;
    event.xconfigure.height = attributes.height;
    event.xconfigure.border_width = 0;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    XSendEvent (d, f.client, False, StructureNotifyMask, &event);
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
    const auto root = DefaultRootWindow (d);
    const auto activeWindowMessage = atom (d, "_NET_ACTIVE_WINDOW");
    std::vector<Framed> framed;

    const auto find = [&framed] (Window w)
    {
        return std::find_if (framed.begin(), framed.end(), [w] (const Framed& f)
            { return f.client == w || f.frame == w; });
    };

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
                {
                    const auto client = event.xmaprequest.window;
                    auto f = find (client);

                    if (f == framed.end())
                    {
                        // The frame starts in the screen's corner and goes to
                        // the window's place as it shows: until then a
                        // program that asks where its window is hears the
                        // corner.
                        XWindowAttributes attributes {};
                        if (XGetWindowAttributes (d, client, &attributes) == 0)
                            break;

                        const auto frame = XCreateSimpleWindow (d, root, 0, 0, static_cast<unsigned int> (std::max (1, attributes.width)), static_cast<unsigned int> (std::max (1, attributes.height)), 0, 0, 0);
                        XSelectInput (d, frame, SubstructureRedirectMask | SubstructureNotifyMask);
                        // Back to the root if this connection goes first.
                        XAddToSaveSet (d, client);
                        XReparentWindow (d, client, frame, 0, 0);
                        framed.push_back ({ client, frame, attributes.x, attributes.y, 0.0 });
                        f = std::prev (framed.end());
                    }

                    f->dueMs = juce::Time::getMillisecondCounterHiRes() + mapDelayMs;
                    break;
                }

                case ConfigureRequest:
                {
                    const auto& request = event.xconfigurerequest;
                    const auto f = find (request.window);

                    if (f == framed.end() || f->client != request.window)
                    {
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

                    // A framed window's place is its frame's; its size both.
                    if ((request.value_mask & CWX) != 0)
                        f->x = request.x;
                    if ((request.value_mask & CWY) != 0)
                        f->y = request.y;

                    XWindowAttributes attributes {};
                    XGetWindowAttributes (d, f->client, &attributes);
                    const auto width = (request.value_mask & CWWidth) != 0 ? request.width : attributes.width;
                    const auto height = (request.value_mask & CWHeight) != 0 ? request.height : attributes.height;
                    XResizeWindow (d, f->client, static_cast<unsigned int> (std::max (1, width)), static_cast<unsigned int> (std::max (1, height)));

                    // While the window waits to show, its frame stays where it is.
                    if (f->dueMs == 0.0)
                        XMoveResizeWindow (d, f->frame, f->x, f->y, static_cast<unsigned int> (std::max (1, width)), static_cast<unsigned int> (std::max (1, height)));
                    else
                        XResizeWindow (d, f->frame, static_cast<unsigned int> (std::max (1, width)), static_cast<unsigned int> (std::max (1, height)));

                    if ((request.value_mask & CWStackMode) != 0 && request.detail == Above)
                        XRaiseWindow (d, f->frame);

                    tellThePlace (d, *f);
                    break;
                }

                case ClientMessage:
                {
                    // Programs ask for windows it does not manage too (JUCE
                    // for a plug-in's window inside its host's): those it
                    // leaves alone, as a window manager does.
                    const auto f = find (event.xclient.window);
                    if (event.xclient.message_type == activeWindowMessage && f != framed.end() && f->client == event.xclient.window
                        && isViewableNow (d, f->client))
                        activate (d, *f);
                    break;
                }

                case UnmapNotify:
                {
                    const auto f = find (event.xunmap.window);
                    if (f != framed.end() && f->client == event.xunmap.window)
                    {
                        f->dueMs = 0.0;
                        XUnmapWindow (d, f->frame);
                    }
                    break;
                }

                case DestroyNotify:
                {
                    const auto f = find (event.xdestroywindow.window);
                    if (f != framed.end() && f->client == event.xdestroywindow.window)
                    {
                        XDestroyWindow (d, f->frame);
                        framed.erase (f);
                    }
                    break;
                }

                default:
                    break;
            }
        }

        const auto now = juce::Time::getMillisecondCounterHiRes();

        for (auto& f : framed)
        {
            if (f.dueMs == 0.0 || f.dueMs > now)
                continue;

            f.dueMs = 0.0;
            XMoveWindow (d, f.frame, f.x, f.y);
            XMapWindow (d, f.client);
            XMapWindow (d, f.frame);
            tellThePlace (d, f);
            activate (d, f);
        }

        XFlush (d);
    }
}
} // namespace hosttest
