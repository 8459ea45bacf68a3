#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hosttest
{
/** The X server's own view of the windows on the screen, asked on a
    connection of its own: the plug-in's windows (its menus and dialogs)
    belong to the plug-in's JUCE, which the host's cannot see. Kept apart from
    the tests because Xlib's macros clash with GoogleTest's names. */

/** A program's top-level window (in its window manager's frame, if any)
    that the X server shows, with this title; 0 when there is none. */
[[nodiscard]] unsigned long findShownTopLevelWindow (const juce::String& title);

/** The window's area on the screen, in pixels; empty when it is gone. */
[[nodiscard]] juce::Rectangle<int> screenBoundsOf (unsigned long window);

/** The window that has the keyboard focus (0 for none, 1 when the focus
    follows the pointer). */
[[nodiscard]] unsigned long focusedWindow();
} // namespace hosttest
