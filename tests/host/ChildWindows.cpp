/*
 * Asks the X server which direct children of a given window are viewable. Each function opens its
 * own display connection and closes it before returning, so no state is kept between calls. One
 * returns every viewable child's geometry; the other returns the first viewable child's id
 * together with the part of that id that names the client connection which created it.
 */
#include "tests/host/ChildWindows.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace hosttest
{
// Returns an empty list when no display opens or the tree query fails. Coordinates are relative to
// the parent, and IsViewable also requires every ancestor to be mapped.
std::vector<juce::Rectangle<int>> viewableChildWindows (unsigned long parent)
{
    std::vector<juce::Rectangle<int>> viewable;
    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return viewable;

    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (connection, parent, &root, &parentOfParent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (connection, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                viewable.emplace_back (attributes.x, attributes.y, attributes.width, attributes.height);
        }

        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (connection);
    return viewable;
}

XWindowOrigin viewableChildWindowOrigin (unsigned long parent)
{
    XWindowOrigin origin;

    // The part of a resource id that names its connection is the server's,
    // the same for every connection: Xlib keeps it to itself, XCB tells it.
    unsigned long connectionBits = 0;

    // resource_id_mask marks the bits a client varies within its ids; the complement keeps the
    // connection part. For example, mask 0x001fffff and id 0x04a00003 give 0x04a00000.
    if (auto* xcb = xcb_connect (nullptr, nullptr); xcb != nullptr)
    {
        if (xcb_connection_has_error (xcb) == 0)
            connectionBits = ~static_cast<unsigned long> (xcb_get_setup (xcb)->resource_id_mask);

        xcb_disconnect (xcb);
    }

    auto* connection = XOpenDisplay (nullptr);

    // Without a display or the mask, the default-constructed origin is returned.
    if (connection == nullptr || connectionBits == 0)
    {
        if (connection != nullptr)
            XCloseDisplay (connection);

        return origin;
    }

    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (connection, parent, &root, &parentOfParent, &children, &count) != 0)
    {
        // The origin.id test ends the loop at the first viewable child in XQueryTree order.
        for (unsigned int i = 0; i < count && origin.id == 0; ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (connection, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                origin = { children[i] & connectionBits, children[i] };
        }

        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (connection);
    return origin;
}
} // namespace hosttest
