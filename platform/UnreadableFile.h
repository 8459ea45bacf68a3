#pragma once

#include <juce_core/juce_core.h>

namespace zelk::platform
{
/** Moves whatever lies at the file's path (a file the plug-in could not read,
    and is about to write afresh) to a name of its own beside it, so that
    nothing the user had is lost: "<name>.unreadable", or "<name>.2.unreadable",
    "<name>.3.unreadable" and so on when that name is taken. An earlier kept
    file is never replaced. Returns where it now lies, or an invalid File when
    it could not be moved (nothing changed then, and the caller must not write
    over it). Any thread. */
[[nodiscard]] juce::File keepUnreadableFile (const juce::File& file);
} // namespace zelk::platform
