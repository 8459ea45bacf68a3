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
} // namespace kestrasnapshot
