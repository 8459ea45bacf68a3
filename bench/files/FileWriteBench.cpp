// What the plug-in's files cost on this disk: a look-up in the registry store
// (kept since its last change) beside a bounded read of the same store, which
// every look-up cost before; a save of the settings file (its lock, a fresh
// read of the file, the write and two flushes) beside JUCE's own write of
// the same document; and a preset written the safe way beside JUCE's
// replaceWithData of the same bytes.

#include "framework/state/GlobalSettings.h"
#include "platform/BoundedXml.h"
#include "platform/RegistryStore.h"
#include "platform/SafeFileWrite.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <vector>

namespace
{
using zelk::platform::RegistryStore;

const juce::String dataPath = "HKCU\\Software\\Varnholt\\Kestra\\DataPath";

/** A store as a user's: "DataPath" and a few other values. */
void putStore()
{
    static const bool put = []
    {
        for (int i = 0; i < 8; ++i)
            RegistryStore::setValue ("HKCU\\Software\\Varnholt\\Other" + juce::String (i) + "\\Value", "some value " + juce::String (i));
        return RegistryStore::setValue (dataPath, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
    }();
    (void) put;
}

void storeLookUp (benchmark::State& state)
{
    putStore();
    for (auto _ : state)
        benchmark::DoNotOptimize (RegistryStore::getValue (dataPath));
}
BENCHMARK (storeLookUp);

void storeReadInFull (benchmark::State& state)
{
    putStore();
    constexpr zelk::platform::XmlBounds storeBounds { 1u << 20, 32, 4096 };
    for (auto _ : state)
        benchmark::DoNotOptimize (zelk::platform::readBoundedXmlFile (RegistryStore::getStoreFile(), storeBounds).root);
}
BENCHMARK (storeReadInFull);

void settingsSave (benchmark::State& state)
{
    auto settings = zelk::getSettingsFile();
    for (const auto* key : { "tooltips", "cycleallpresets", "guiscale", "tuning", "guicolorscheme", "guirate", "lastexportfolder" })
        settings->setValue (key, "a value");

    int n = 0;
    for (auto _ : state)
    {
        settings->setValue ("guiscale", ++n);
        benchmark::DoNotOptimize (settings->save());
    }
}
BENCHMARK (settingsSave)->Unit (benchmark::kMicrosecond);

void settingsWrittenByJuce (benchmark::State& state)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings (zelk::getSettingsFileLocation().getSiblingFile ("Juce.settings"), options);
    for (const auto* key : { "tooltips", "cycleallpresets", "guiscale", "tuning", "guicolorscheme", "guirate", "lastexportfolder" })
        settings.setValue (key, "a value");

    int n = 0;
    for (auto _ : state)
    {
        settings.setValue ("guiscale", ++n);
        benchmark::DoNotOptimize (settings.save());
    }
}
BENCHMARK (settingsWrittenByJuce)->Unit (benchmark::kMicrosecond);

const std::vector<char>& presetBytes()
{
    static const std::vector<char> bytes (2048, 'p'); // a preset is about 1-2 KB
    return bytes;
}

juce::File presetFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Presets");
    folder.createDirectory();
    return folder.getChildFile ("Soft.ksrapreset");
}

void presetWrittenSafely (benchmark::State& state)
{
    const auto file = presetFile();
    for (auto _ : state)
        benchmark::DoNotOptimize (zelk::platform::writeFileSafely (file, presetBytes().data(), presetBytes().size()).wasOk());
}
BENCHMARK (presetWrittenSafely)->Unit (benchmark::kMicrosecond);

void presetWrittenByJuce (benchmark::State& state)
{
    const auto file = presetFile();
    for (auto _ : state)
        benchmark::DoNotOptimize (file.replaceWithData (presetBytes().data(), presetBytes().size()));
}
BENCHMARK (presetWrittenByJuce)->Unit (benchmark::kMicrosecond);
} // namespace
