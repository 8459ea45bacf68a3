#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zelk::platform
{
/** Opens a folder, a document or a web address with the desktop's default
    application. The desktop's opener (xdg-open) is started directly with the
    target as its one argument, never through a shell, so no character of the
    target is interpreted; a target that starts with '-' (it would read as an
    option) is refused. Returns whether the opener could be started. Message
    thread. */
bool openWithDesktop (const juce::String& target);

/** Replaces the opener (for tests: nothing in the plug-in calls it); an empty
    function restores the desktop's. */
using DesktopOpener = std::function<bool (const juce::String& target)>;
void setDesktopOpenerForTesting (DesktopOpener opener);
} // namespace zelk::platform
