#pragma once

namespace hosttest
{
/** The number of popup menus the X server shows: top-level windows, of any
    client, that are viewable and that the window manager leaves alone
    (override-redirect), as JUCE makes a menu's window. The tests' own
    windows and a plug-in's editor are none of them; its tooltips are drawn
    inside the editor. Kept apart from the tests because Xlib's macros clash
    with GoogleTest's names. */
[[nodiscard]] int countMenusOnScreen();
} // namespace hosttest
