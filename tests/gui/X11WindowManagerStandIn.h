#pragma once

// Plays the window manager on the test's own X server: writes the root
// window's _NET_ACTIVE_WINDOW and a window's _NET_WM_PID. Kept apart from the
// tests because Xlib's macros clash with GoogleTest's names.

#include <cstdint>

namespace x11_test
{
/** Sets _NET_ACTIVE_WINDOW on the root window; 0 removes it. */
void setActiveWindow (std::uint64_t window);
/** Sets the window's _NET_WM_PID; a negative pid removes it. */
void setWindowPid (std::uint64_t window, long pid);
} // namespace x11_test
