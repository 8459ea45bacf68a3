#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace hosttest
{
/** The bounds, within the parent, of the X windows inside this one that
    the X server shows (a hosted plug-in's view maps its own X window into
    the one the host gives it): empty when there are none, or when the X
    server cannot be reached. Kept apart from the tests, as ForeignWindow,
    because Xlib's macros clash with GoogleTest's names. */
[[nodiscard]] std::vector<juce::Rectangle<int>> viewableChildWindows (unsigned long parent);
} // namespace hosttest
