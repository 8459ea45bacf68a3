// The X11 side: the X server says where a window's origin lies on the root
// window now, through JUCE's display connection (JUCE loads libX11 at run
// time; the plug-in links nothing of X11 and opens no connection of its own).
// JUCE's own conversions then place the component inside its window, with
// its transforms and scale factors; only the window's origin is the server's.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/NativeScreenArea.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zelk::platform
{
namespace
{
struct WindowOrigin
{
    juce::Point<int> onRoot; // pixels
    bool embedded = false; // inside another window (a host's), not a top-level window
};

std::optional<WindowOrigin> askForOrigin (::Window window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || window == 0)
        return {};

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();

    ::Window root = 0, parent = 0, child = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (x11->xQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return {};

    if (children != nullptr)
        x11->xFree (children);

    WindowOrigin origin;
    origin.embedded = parent != root;

    if (x11->xTranslateCoordinates (display, window, root, 0, 0, &origin.onRoot.x, &origin.onRoot.y, &child) == 0)
        return {};

    return origin;
}
} // namespace

std::optional<juce::Rectangle<int>> findNativeScreenArea (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return {};

    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    const auto origin = askForOrigin (window);

    if (! origin)
        return {};

    // The window's origin in JUCE's logical desktop coordinates, as JUCE
    // converts them: an embedded window's pixels at the window's own scale,
    // a top-level window's through the displays.
    const auto pixels = origin->onRoot.toFloat();
    const auto& desktop = juce::Desktop::getInstance();
    const auto actual = origin->embedded ? pixels / static_cast<float> (peer->getPlatformScaleFactor())
                                         : desktop.getDisplays().physicalToLogical (pixels);
    const auto believed = peer->localToGlobal (juce::Point<float>());
    const auto shift = (actual - believed) / desktop.getGlobalScaleFactor();

    return component.getScreenBounds().toFloat().translated (shift.x, shift.y).toNearestInt();
}
} // namespace zelk::platform
