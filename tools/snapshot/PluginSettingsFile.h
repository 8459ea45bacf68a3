#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

namespace kestrasnapshot
{
/** The plug-in's process-wide settings file as the plug-in finds it: an XML
    properties file "Kestra.settings" in "Varnholt"/"Kestra" of the user's
    application-data folder ($XDG_CONFIG_HOME, else ~/.config). The host side
    links none of the plug-in's code, so the place is spelled out here. */
[[nodiscard]] inline juce::File pluginSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Varnholt")
        .getChildFile ("Kestra")
        .getChildFile ("Kestra.settings");
}

/** Writes global settings (name, text value) into the settings file, as the
    plug-in stores them, keeping the file's other values. For a plug-in that
    has not started yet in this process: a running instance reads the file
    only when the first instance of the process opens it. */
[[nodiscard]] inline bool writePluginSettings (const std::vector<std::pair<juce::String, juce::String>>& values)
{
    const auto file = pluginSettingsFile();

    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (file, options);

    for (const auto& [name, value] : values)
        settings.setValue (name, value);

    return settings.save();
}
} // namespace kestrasnapshot
