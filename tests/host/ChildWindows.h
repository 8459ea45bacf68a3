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

/** An X window as the X server names it: by the connection that made it (the
    base of its resource ids, which the server lends to one open connection
    at a time and hands on once that closes) and by its id, which that
    connection chose in ascending order from the base, never twice. */
struct XWindowOrigin
{
    unsigned long connection = 0;
    unsigned long id = 0;

    /** True when a connection other than the one that made `earlier` made
        this window later: another base, or the same base handed on to a
        new connection, which counts its ids afresh. */
    [[nodiscard]] bool isOfALaterConnectionThan (const XWindowOrigin& earlier) const noexcept
    {
        return connection != earlier.connection || id <= earlier.id;
    }
};

/** The first X window inside this one that the X server shows; zeros when
    there is none, or when the X server cannot be reached. */
[[nodiscard]] XWindowOrigin viewableChildWindowOrigin (unsigned long parent);
} // namespace hosttest
