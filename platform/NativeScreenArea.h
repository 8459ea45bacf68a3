#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zelk::platform
{
/** The component's area on the screen as the window system has it now, in
    JUCE's logical desktop coordinates; nothing when the component is on no
    window, or the window system cannot tell.

    JUCE's own screen position of an editor embedded in a host's window rests
    on where the host's window was when JUCE last asked (after the last
    pointer crossing or click in any of the process's embedded windows, kept
    once for all of them): it can name another editor's place, or an old one
    after the host's window moved. Message thread. */
[[nodiscard]] std::optional<juce::Rectangle<int>> findNativeScreenArea (juce::Component& component);
} // namespace zelk::platform
