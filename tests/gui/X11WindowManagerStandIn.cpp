// Plays the window manager's part on JUCE's own X connection: setActiveWindow and setWindowPid
// both go through writeCardinal. That helper replaces or deletes a single 32-bit property on the
// given window, then syncs so that the server holds the change before the call returns.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11WindowManagerStandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace x11_test
{
namespace
{
void writeCardinal (::Window target, const char* name, Atom type, long value, bool remove)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    // Without JUCE's display nothing is written.
    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    // getCreating interns the property's atom, creating it on the server when it is missing.
    const auto property = juce::XWindowSystemUtilities::Atoms::getCreating (display, name);

    if (remove)
        x11->xDeleteProperty (display, target, property);
    else
        x11->xChangeProperty (display, target, property, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);

    x11->xSync (display, False);
}

::Window rootWindow()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    return x11->xRootWindow (display, x11->xDefaultScreen (display));
}
} // namespace

void setActiveWindow (std::uint64_t window)
{
    // A window id of 0 deletes the property from the root window instead of writing 0 into it.
    writeCardinal (rootWindow(), "_NET_ACTIVE_WINDOW", XA_WINDOW, static_cast<long> (window), window == 0);
}

void setWindowPid (std::uint64_t window, long pid)
{
    writeCardinal (static_cast<::Window> (window), "_NET_WM_PID", XA_CARDINAL, pid, pid < 0);
}
} // namespace x11_test
