#include "tests/host/ChildWindows.h"

#include <X11/Xlib.h>

namespace hosttest
{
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
} // namespace hosttest
