/*
 * Opens its own X connection, lists the root window's direct children, and counts the ones that
 * are both viewable and override-redirect.
 */
#include "tests/host/ScreenMenus.h"

#include <X11/Xlib.h>

namespace hosttest
{
int countMenusOnScreen()
{
    auto* connection = XOpenDisplay (nullptr);

    // Without an X server the result is 0, the same as when no menus are shown.
    if (connection == nullptr)
        return 0;

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;
    int menus = 0;

    if (XQueryTree (connection, DefaultRootWindow (connection), &root, &parent, &children, &numChildren) != 0)
    {
        for (unsigned int i = 0; i < numChildren; ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (connection, children[i], &attributes) != 0 && attributes.map_state == IsViewable
                && attributes.override_redirect != False)
                ++menus;
        }

        if (children != nullptr)
            XFree (children);
    }

    XCloseDisplay (connection);
    return menus;
}
} // namespace hosttest
