#pragma once

#include <juce_core/juce_core.h>

namespace zelk::platform
{
/** The current user's roaming application-data folder, the parent of the
    maker's folder that holds the data folder and the settings file. On this
    system it is JUCE's user application-data folder (the user's config folder,
    ~/.config). Not created here; it may not exist. Any thread. */
[[nodiscard]] juce::File getRoamingAppDataFolder();
} // namespace zelk::platform
