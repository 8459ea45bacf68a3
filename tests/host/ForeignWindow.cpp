/*
 * Gives each window its own Xlib connection, so the window belongs to a client apart from the
 * test's JUCE connection; the destructor destroys the window and closes that connection.
 * isViewable opens a short-lived connection for a single query.
 */
#include "tests/host/ForeignWindow.h"

#include <X11/Xlib.h>

namespace hosttest
{
ForeignWindow::ForeignWindow (juce::Rectangle<int> bounds)
{
    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return;

    display = connection;
    const auto root = DefaultRootWindow (connection);
    const auto screen = DefaultScreen (connection);
    window = XCreateSimpleWindow (connection, root, bounds.getX(), bounds.getY(), static_cast<unsigned int> (bounds.getWidth()), static_cast<unsigned int> (bounds.getHeight()), 0, BlackPixel (connection, screen), WhitePixel (connection, screen));
    XMapWindow (connection, window);
    // Blocks until the server has handled the create and map requests.
    XSync (connection, False);
}

ForeignWindow::~ForeignWindow()
{
    auto* connection = static_cast<Display*> (display);

    if (connection == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (connection, window);

    XCloseDisplay (connection);
}

bool isViewable (unsigned long window)
{
    auto* connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return false;

    XWindowAttributes attributes {};
    // A failed query, such as an unknown id, returns 0 and so counts as not viewable.
    const auto viewable = XGetWindowAttributes (connection, window, &attributes) != 0 && attributes.map_state == IsViewable;
    XCloseDisplay (connection);
    return viewable;
}
} // namespace hosttest
