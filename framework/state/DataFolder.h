#pragma once

#include <juce_core/juce_core.h>

namespace zelk
{
/** The preset-file extension, without the dot. */
inline constexpr const char* presetFileExtension = "ksrapreset";
/** The preset that every new instance loads, in the presets folder. */
inline constexpr const char* initPresetName = "Init";
/** The separator between folders in a stored preset name ("progname"), the
    same on every system so that states and presets read the same everywhere. */
inline constexpr juce::juce_wchar presetNameSeparator = '\\';

/** Where the data folder lies unless the registry moves it: "Kestra" in the
    maker's folder "Varnholt" of the roaming application-data folder (the
    settings file lies there too). Not created; it may not exist. Any thread. */
[[nodiscard]] juce::File getDefaultDataFolder();

/** The user's data folder: "Kestra" in the maker's folder "Varnholt" of the
    roaming application-data folder, unless the registry value "DataPath"
    (HKEY_CURRENT_USER\Software\Varnholt\Kestra) names an existing folder,
    which is then the data folder. Created when missing; an invalid File when
    that fails. Any thread; looks at the registry store on every call (and
    reads it when it changed). */
[[nodiscard]] juce::File getDataFolder();

/** The named child folder of the data folder, created when missing; an
    invalid File when the data folder or the child cannot be had. */
[[nodiscard]] juce::File getDataSubfolder (const juce::String& folderName);

/** "Presets" in the data folder (getDataSubfolder). */
[[nodiscard]] juce::File getPresetsFolder();

/** The "Init" preset file in the presets folder; an invalid File when the
    presets folder cannot be had. Nothing is created beyond the folder. */
[[nodiscard]] juce::File getInitPresetFile();

/** The stored name ("progname") of a preset file: its path below the presets
    folder without the extension, folders separated by '\', when it lies inside
    the presets folder at any depth; otherwise its bare name without the
    extension. */
[[nodiscard]] juce::String presetNameForFile (const juce::File& presetFile, const juce::File& presetsFolder);

/** The preset file that a stored name refers to inside the presets folder
    ('\' or '/' between folders); an invalid File when the name is empty, the
    folder is invalid, or the name would lead outside the folder. */
[[nodiscard]] juce::File presetFileForName (const juce::String& presetName, const juce::File& presetsFolder);

/** The last part of a stored name, split on both '\' and '/' ("Vocals\Soft"
    gives "Soft"). */
[[nodiscard]] juce::String presetBaseName (const juce::String& presetName);
} // namespace zelk
