#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrasnapshot
{
/** The pixels of an on-screen top-level component as the X server shows
    them, embedded windows included (a hosted plug-in draws its editor into
    an X window of its own, which the host's JUCE cannot paint into an
    image). An invalid image when the component has no window or the server
    refuses. Message thread. */
[[nodiscard]] juce::Image captureWindow (juce::Component& topLevel);

/** Puts the component's window above every other window of the display, so
    that no other program's window hides part of it when it is captured (the
    window then needs a moment to repaint what was hidden). */
void raiseWindow (juce::Component& topLevel);
} // namespace kestrasnapshot
