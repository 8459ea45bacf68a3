/*
 * Drives the X display's pointer and keyboard through the XTest extension, on an X connection of
 * its own. The constructor opens the connection and keeps it only when the server has XTest. Each
 * input call sends fake events and then flushes them to the server. When no connection was kept,
 * every call does nothing.
 */
#include "tests/host/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace hosttest
{
// Keeps Xlib's Display type out of the header, which names this struct but does not define it.
struct XTestInput::Connection
{
    Display* display = nullptr;
};

XTestInput::XTestInput()
    : connection (std::make_unique<Connection>())
{
    connection->display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // A display that lacks XTest is closed and left null, so isAvailable reports false and every
    // other call returns at once.
    if (connection->display != nullptr && ! XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (connection->display);
        connection->display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XTestInput::isAvailable() const noexcept
{
    return connection->display != nullptr;
}

void XTestInput::moveTo (juce::Point<int> screenPosition)
{
    if (auto* d = connection->display)
    {
        // A screen number of -1 means the pointer's current screen, and CurrentTime sends the
        // event without delay.
        XTestFakeMotionEvent (d, -1, screenPosition.x, screenPosition.y, CurrentTime);
        XFlush (d);
    }
}

void XTestInput::pressLeft()
{
    if (auto* d = connection->display)
    {
        // Button 1 is the left button; True presses it and False releases it.
        XTestFakeButtonEvent (d, 1, True, CurrentTime);
        XFlush (d);
    }
}

void XTestInput::releaseLeft()
{
    if (auto* d = connection->display)
    {
        XTestFakeButtonEvent (d, 1, False, CurrentTime);
        XFlush (d);
    }
}

void XTestInput::type (const juce::String& text)
{
    auto* d = connection->display;

    if (d == nullptr)
        return;

    for (const auto c : text)
    {
        // Printable ASCII characters are their own key symbols.
        const auto symbol = c == '\n' ? static_cast<KeySym> (XK_Return) : static_cast<KeySym> (c);
        // A symbol that has no key in the current keyboard map gives keycode 0, and that character
        // is skipped.
        const auto code = XKeysymToKeycode (d, symbol);

        if (code == 0)
            continue;

        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
    }

    // One flush sends every key of the text together.
    XFlush (d);
}
} // namespace hosttest
