// The X11 side of the foreground check: the root window's _NET_ACTIVE_WINDOW
// names the active window, and that window's _NET_WM_PID its process. Both
// are set by the window manager and by well-behaved clients; when either is
// missing the owner is unknown, which counts as ours.
//
// JUCE loads libX11 at run time and keeps the editor's display connection;
// the query goes through both, so the plug-in gains no link-time dependency
// on X11 and opens no connection of its own.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "platform/ForegroundWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstring>
#include <unistd.h>

namespace zelk::platform
{
namespace
{
std::atomic<ForegroundWindowSource> injectedSource { nullptr };

// Reads one 32-bit-format property item (a window or a cardinal); false when
// the property is missing or of another shape.
bool readSingleItem (::Display* display, ::Window window, Atom property, Atom type, unsigned long& result)
{
    if (property == None)
        return false;

    juce::XWindowSystemUtilities::GetXProperty prop (display, window, property, 0, 1, false, type);

    if (! prop.success || prop.data == nullptr || prop.numItems < 1 || prop.actualFormat != 32)
        return false;

    // Format 32 items arrive as longs whatever the platform's long size.
    long item = 0;
    std::memcpy (&item, prop.data, sizeof (item));
    result = static_cast<unsigned long> (item);
    return true;
}

ForegroundWindow queryX11()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr)
        return {};

    auto* display = windowSystem->getDisplay();

    if (display == nullptr)
        return {};

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x11 = juce::X11Symbols::getInstance();
    const auto root = x11->xRootWindow (display, x11->xDefaultScreen (display));

    const auto activeAtom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_ACTIVE_WINDOW");
    unsigned long active = 0;

    if (! readSingleItem (display, root, activeAtom, XA_WINDOW, active) || active == 0)
        return {};

    ForegroundWindow result;
    result.id = active;

    const auto pidAtom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_WM_PID");
    unsigned long pid = 0;

    if (readSingleItem (display, static_cast<::Window> (active), pidAtom, XA_CARDINAL, pid) && pid != 0)
        result.ownedByAnotherProcess = pid != static_cast<unsigned long> (getpid());

    return result;
}
} // namespace

ForegroundWindow getForegroundWindow()
{
    if (const auto source = injectedSource.load (std::memory_order_acquire))
        return source();

    return queryX11();
}

void setForegroundWindowSourceForTesting (ForegroundWindowSource source) noexcept
{
    injectedSource.store (source, std::memory_order_release);
}
} // namespace zelk::platform
