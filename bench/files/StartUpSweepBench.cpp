// What the first instance of a process costs the host's thread to make, in
// homes that the sweep of killed writers' leftovers reads: beside a plain
// home (the reference, in the same run), the last export folder holding
// 20,000 files, a link to / in the presets folder, and a home at the
// sweep's bounds (50,000 entries in each folder it may read). Only the
// construction is timed (the time the host's thread spends): each instance
// goes before the next, so every one is the first of the process again, and
// its end stops a sweep still under way.

#include "framework/state/DataFolder.h"
#include "framework/state/GlobalSettings.h"
#include "framework/state/StateIds.h"
#include "platform/RegistryStore.h"
#include "product/processor/KestraAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int filesInExportFolder = 20000;
constexpr int entriesAtTheBounds = 50000;
/** Names of the files made here, so that they can be told from the plug-in's. */
const juce::String madeHere = "bench-entry-";

juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

/** `count` empty files in the folder; removed by removeMadeFiles. */
void fill (const juce::File& folder, int count)
{
    if (! folder.createDirectory())
        std::abort();

    for (int i = 0; i < count; ++i)
    {
        const int descriptor = ::open (folder.getChildFile (madeHere + juce::String (i)).getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor < 0)
            std::abort();
        ::close (descriptor);
    }
}

void removeMadeFiles (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, madeHere + "*"))
        file.deleteFile();
}

void setLastExportFolder (const juce::String& path)
{
    auto settings = zelk::getSettingsFile();
    settings->setValue (zelk::StateIds::lastexportfolder.toString(), path);
    if (! settings->save())
        std::abort();
}

/** Makes and drops first instances; only the making is timed. */
void makeFirstInstances (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<KestraAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

void firstInstancePlainHome (benchmark::State& state)
{
    makeFirstInstances (state);
}
BENCHMARK (firstInstancePlainHome)->Unit (benchmark::kMillisecond);

void firstInstanceBigExportFolder (benchmark::State& state)
{
    const auto exports = home().getChildFile ("Desktop");
    fill (exports, filesInExportFolder);
    setLastExportFolder (exports.getFullPathName());

    makeFirstInstances (state);

    setLastExportFolder ({});
    exports.deleteRecursively();
}
BENCHMARK (firstInstanceBigExportFolder)->Unit (benchmark::kMillisecond);

void firstInstanceLinkToRootInPresets (benchmark::State& state)
{
    const auto link = zelk::getPresetsFolder().getChildFile ("Everything");
    if (::symlink ("/", link.getFullPathName().toRawUTF8()) != 0)
        std::abort();

    makeFirstInstances (state);

    link.deleteFile();
}
BENCHMARK (firstInstanceLinkToRootInPresets)->Unit (benchmark::kMillisecond);

void firstInstanceHomeAtTheBounds (benchmark::State& state)
{
    const auto settingsFolder = zelk::getSettingsFileLocation().getParentDirectory();
    const auto storeFolder = zelk::platform::RegistryStore::getStoreFile().getParentDirectory();
    const auto presets = zelk::getPresetsFolder().getChildFile ("Many");
    const auto exports = home().getChildFile ("Exports");

    for (const auto& folder : { settingsFolder, storeFolder, presets, exports })
        fill (folder, entriesAtTheBounds);
    setLastExportFolder (exports.getFullPathName());

    makeFirstInstances (state);

    setLastExportFolder ({});
    for (const auto& folder : { settingsFolder, storeFolder })
        removeMadeFiles (folder);
    presets.deleteRecursively();
    exports.deleteRecursively();
}
BENCHMARK (firstInstanceHomeAtTheBounds)->Unit (benchmark::kMillisecond);
} // namespace
