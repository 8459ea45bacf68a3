/*
 * Asks the X server about windows, each call on its own connection that Connection closes on
 * return. findShownTopLevelWindow walks the root's children from the top of the stack down and
 * looks one level inside each, matching by WM_NAME through titleOf. screenBoundsOf turns such an
 * ID into root coordinates.
 */
#include "tests/host/ScreenWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace hosttest
{
namespace
{
/** A connection for one question. */
struct Connection
{
    Connection()
        : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    Display* display;
};

juce::String titleOf (Display* d, Window window)
{
    XTextProperty property {};

    // No WM_NAME, or one without data, gives an empty string.
    if (XGetWMName (d, window, &property) == 0 || property.value == nullptr)
        return {};

    // JUCE writes titles as UTF-8, whatever type it names.
    const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), static_cast<int> (property.nitems));
    XFree (property.value);
    return title;
}
} // namespace

unsigned long findShownTopLevelWindow (const juce::String& title)
{
    const Connection c;

    if (c.display == nullptr)
        return 0;

    // Copies the child list out so XFree can run at once; a failed query gives an empty vector.
    const auto childrenOf = [&c] (Window parent)
    {
        Window root = 0, grandParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;

        if (XQueryTree (c.display, parent, &root, &grandParent, &children, &count) != 0 && children != nullptr)
        {
            found.assign (children, children + count);
            XFree (children);
        }

        return found;
    };

    const auto isShownWithTheTitle = [&c, &title] (Window w)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (c.display, w, &attributes) != 0 && attributes.map_state == IsViewable && titleOf (c.display, w) == title;
    };

    // From the top of the stack down: the newest of equal titles first. A
    // window manager's frame holds the program's window.
    const auto onTheRoot = childrenOf (DefaultRootWindow (c.display));

    // XQueryTree lists children bottom-most first, hence the reverse walk.
    for (auto w = onTheRoot.rbegin(); w != onTheRoot.rend(); ++w)
    {
        if (isShownWithTheTitle (*w))
            return *w;

        // Only one level down is searched, enough for a client inside one frame.
        for (const auto inTheFrame : childrenOf (*w))
            if (isShownWithTheTitle (inTheFrame))
                return inTheFrame;
    }

    return 0;
}

juce::Rectangle<int> screenBoundsOf (unsigned long window)
{
    const Connection c;

    if (c.display == nullptr || window == 0)
        return {};

    Window root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    // XGetGeometry's x and y are relative to the parent, which is a frame for a managed window.
    // The origin is therefore translated to root coordinates, and only the size comes from the
    // geometry.
    if (XGetGeometry (c.display, window, &root, &x, &y, &width, &height, &border, &depth) == 0
        || XTranslateCoordinates (c.display, window, root, 0, 0, &rootX, &rootY, &child) == 0)
        return {};

    return { rootX, rootY, static_cast<int> (width), static_cast<int> (height) };
}

unsigned long focusedWindow()
{
    const Connection c;

    if (c.display == nullptr)
        return 0;

    Window focus = 0;
    int revert = 0;
    XGetInputFocus (c.display, &focus, &revert);
    // Besides a window ID, this can be None (0) or PointerRoot (1).
    return focus;
}
} // namespace hosttest
