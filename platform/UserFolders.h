#pragma once

#include <juce_core/juce_core.h>

namespace zelk::platform
{
/** The folders of the current user that the plug-ins keep their files in or
    propose to the user. Every look-up of them goes through here, never
    through JUCE's special locations: those read the desktop's folder list
    (user-dirs.dirs) without a bound at every call, so a pipe or a device put
    there would hang or abort the host at the plug-in scan. Any thread. */

/** The user's home folder: $HOME when it is an absolute path, else (unset,
    empty or relative) the account's home folder in the password database;
    invalid when neither is an absolute path. */
[[nodiscard]] juce::File getUserHomeFolder();

/** The user's config folder: $XDG_CONFIG_HOME when it is an absolute path,
    else ~/.config (invalid without a home folder). Reads no file. Not
    created here; it may not exist. */
[[nodiscard]] juce::File getUserConfigFolder();

/** The current user's roaming application-data folder that holds `entry`, a
    path below it: "Varnholt/Kestra" (the data folder and the settings file)
    or "Varnholt/Registry.xml" (the registry store). It is the config folder,
    unless the entry lies only in ~/.config (the plug-ins kept their files
    there whatever $XDG_CONFIG_HOME said): then ~/.config, so that a user's
    presets and settings do not seem to vanish when the config folder holds a
    maker's folder of its own (empty, or another product's). Each entry is
    decided by itself: the one that exists is used, the config folder's when
    both do or neither; invalid when there is no config folder. Reads no
    file. Not created here; it may not exist. */
[[nodiscard]] juce::File getRoamingAppDataFolder (const juce::String& entry);

/** The user's documents folder, where an export is first proposed: the
    folder that XDG_DOCUMENTS_DIR names in user-dirs.dirs of the config
    folder, when it is an existing folder, else ~/Documents (invalid without
    a home folder). The list is read only when it is a regular file of at
    most maxUserDirsFileBytes, opened without waiting, so that a pipe or a
    device there costs nothing. Not created here; it may not exist. */
[[nodiscard]] juce::File getUserDocumentsFolder();

/** The largest user-dirs.dirs that is read, in bytes; the desktop writes a
    few hundred. */
inline constexpr std::size_t maxUserDirsFileBytes = 64u << 10;
} // namespace zelk::platform
