/*
 * Finds the user's data folder and its subfolders, and maps preset files to and from their stored
 * names. getDataFolder takes the folder named by a registry value when that value is an absolute
 * path to an existing folder; otherwise it creates the default folder below the roaming
 * application-data folder. Subfolders are created when they are asked for. Every failure gives a
 * default-constructed File, which callers detect by comparing with juce::File(). Stored names put
 * presetNameSeparator between folders; it becomes '/' when a file is looked up and replaces the
 * system separator when a name is stored.
 */
#include "framework/state/DataFolder.h"

#include "platform/RegistryStore.h"
#include "platform/UserFolders.h"

namespace zelk
{
namespace
{
constexpr const char* makerFolderName = JucePlugin_Manufacturer;
constexpr const char* productFolderName = JucePlugin_Name;
constexpr const char* presetsFolderName = "Presets";
constexpr const char* dataPathValueName = "DataPath";

juce::String dataPathRegistryValue()
{
    // The full path of the registry value: the per-user software key for the maker and product,
    // followed by the value name.
    return juce::String ("HKEY_CURRENT_USER\\Software\\") + makerFolderName + "\\" + productFolderName + "\\" + dataPathValueName;
}

/** The folder that "DataPath" names, or an invalid File unless it names an
    existing folder by an absolute path. */
juce::File dataPathOverride()
{
    const auto text = platform::RegistryStore::getValue (dataPathRegistryValue()).trim();

    // JUCE refuses relative paths; a relative value cannot name a folder reliably anyway.
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return {};

    // The folder named by the registry is never created here; a value naming a folder that does
    // not exist falls back to the default folder.
    const juce::File folder { text };
    return folder.isDirectory() ? folder : juce::File();
}

juce::File createdOrInvalid (const juce::File& folder)
{
    // An invalid folder is passed on as invalid, with no attempt to create it; a folder that
    // already exists passes, because JUCE reports success for it.
    if (folder == juce::File() || folder.createDirectory().failed())
        return {};

    return folder;
}
} // namespace

juce::File getDefaultDataFolder()
{
    const auto productFolder = juce::String (makerFolderName) + "/" + productFolderName;
    const auto appData = platform::getRoamingAppDataFolder (productFolder);

    if (appData == juce::File())
        return {};

    return appData.getChildFile (productFolder);
}

juce::File getDataFolder()
{
    if (auto overridden = dataPathOverride(); overridden != juce::File())
        return overridden;

    return createdOrInvalid (getDefaultDataFolder());
}

juce::File getDataSubfolder (const juce::String& folderName)
{
    if (folderName.isEmpty())
        return {};

    const auto dataFolder = getDataFolder();

    if (dataFolder == juce::File())
        return {};

    return createdOrInvalid (dataFolder.getChildFile (folderName));
}

juce::File getPresetsFolder()
{
    return getDataSubfolder (presetsFolderName);
}

juce::File getInitPresetFile()
{
    const auto presetsFolder = getPresetsFolder();

    if (presetsFolder == juce::File())
        return {};

    return presetsFolder.getChildFile (initPresetName).withFileExtension (presetFileExtension);
}

juce::String presetNameForFile (const juce::File& presetFile, const juce::File& presetsFolder)
{
    const auto withoutExtension = presetFile.withFileExtension ({});

    // For example, a file in the folder "Vocals" below the presets folder, named "Soft" plus the
    // extension, gives "Vocals\Soft" on every system.
    if (presetsFolder != juce::File() && presetFile.isAChildOf (presetsFolder))
        return withoutExtension.getRelativePathFrom (presetsFolder)
            .replaceCharacter (juce::File::getSeparatorChar(), presetNameSeparator);

    // Outside the presets folder the folders are dropped, so two different files can give the same
    // name.
    return withoutExtension.getFileName();
}

juce::File presetFileForName (const juce::String& presetName, const juce::File& presetsFolder)
{
    const auto relativePath = presetName.replaceCharacter (presetNameSeparator, '/').trim();

    if (relativePath.isEmpty() || presetsFolder == juce::File())
        return {};

    const auto file = presetsFolder.getChildFile (relativePath + "." + presetFileExtension);
    // The name may contain "..", which getChildFile resolves, so a name such as "..\x" is rejected
    // here rather than reaching a file outside the folder.
    return file.isAChildOf (presetsFolder) ? file : juce::File();
}

juce::String presetBaseName (const juce::String& presetName)
{
    // When neither separator occurs both indices are -1, so the substring starts at 0 and the
    // whole name is returned.
    const auto lastSeparator = juce::jmax (presetName.lastIndexOfChar (presetNameSeparator),
        presetName.lastIndexOfChar ('/'));
    return presetName.substring (lastSeparator + 1);
}
} // namespace zelk
