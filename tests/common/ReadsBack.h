#pragma once

// What the plug-in writes, it reads back: the state an instance saves, loaded
// into a new instance as a host's chunk and as a preset file, saves the same
// state again; the settings file as the plug-in writes it is read by the next
// settings object with the same values. One rule for every table of files
// from outside, checked after each file whatever that file did.

#include "framework/state/DataFolder.h"
#include "framework/state/GlobalSettings.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/SettingsFile.h"
#include "framework/state/StateChunk.h"
#include "framework/state/StateIds.h"

#include <gtest/gtest.h>

namespace kestra_test
{
/** The state as a new instance reads it back, for comparing: what a preset
    load leaves as it was (the name, taken from the file; the host's bypass;
    the editor's zoom) set as in the expected state. */
inline juce::ValueTree comparableState (const juce::MemoryBlock& chunk, const juce::ValueTree& expected, bool asPreset)
{
    auto tree = zelk::readStateChunk (chunk.getData(), chunk.getSize());

    if (! asPreset || ! tree.isValid())
        return tree;

    const auto expectedParams = expected.getChildWithName (zelk::StateIds::params);
    auto params = tree.getChildWithName (zelk::StateIds::params);

    for (const auto& kept : { zelk::StateIds::progname, zelk::StateIds::bypass, juce::Identifier ("waveformzoom") })
        if (expectedParams.hasProperty (kept))
            params.setProperty (kept, expectedParams[kept], nullptr);

    return tree;
}

/** The state that `processor` saves now reads back in a new instance (from
    makeInstance, a std::unique_ptr of a processor): restored as a host
    restores it, the new instance saves the same bytes; loaded as a preset
    file from the presets folder, the same state but for what a preset load
    leaves as it was. */
template <typename MakeInstance>
void expectStateReadsBack (zelk::PluginProcessor& processor, MakeInstance makeInstance)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto expected = zelk::readStateChunk (saved.getData(), saved.getSize());
    ASSERT_TRUE (expected.isValid()) << "the saved state is refused by its own reader:\n"
                                     << saved.toString().substring (0, 2000);

    {
        const auto restored = makeInstance();
        restored->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock again;
        restored->getStateInformation (again);
        EXPECT_TRUE (again == saved) << "as a host's chunk, saved as\n"
                                     << saved.toString().substring (0, 2000) << "\nreads back as\n"
                                     << again.toString().substring (0, 2000);
    }

    const auto preset = zelk::getPresetsFolder().getChildFile ("Read back.ksrapreset");
    ASSERT_TRUE (preset.replaceWithData (saved.getData(), saved.getSize()));
    {
        const auto loaded = makeInstance();
        juce::ValueTree event { zelk::StateIds::loadprogram };
        event.setProperty (zelk::StateIds::filepath, preset.getFullPathName(), nullptr);
        loaded->guiEvents.appendChild (event, nullptr);

        juce::MemoryBlock again;
        loaded->getStateInformation (again);
        EXPECT_TRUE (comparableState (again, expected, true).isEquivalentTo (expected)) << "as a preset file, saved as\n"
                                                                                        << saved.toString().substring (0, 2000) << "\nreads back as\n"
                                                                                        << again.toString().substring (0, 2000);
    }
    preset.deleteFile();
}

/** The settings file as it lies is read without being set aside, and what
    the plug-in then writes of it is read by the next settings object with
    the same values, in the same order; and by JUCE's own properties file,
    as earlier versions of the plug-in read it (through JUCE's one-line
    writer for a value held as an element, which crashes on some). */
inline void expectSettingsReadBack()
{
    const auto location = zelk::getSettingsFileLocation();
    const auto file = zelk::getSettingsFile();
    ASSERT_TRUE (location.existsAsFile()) << "the settings file was read, not set aside";
    ASSERT_TRUE (file->save());

    const auto again = zelk::getSettingsFile();
    EXPECT_TRUE (location.existsAsFile()) << "the written file was read, not set aside";
    EXPECT_TRUE (again->getAllProperties() == file->getAllProperties());
    EXPECT_EQ (again->getAllProperties().getAllKeys(), file->getAllProperties().getAllKeys());

    juce::PropertiesFile::Options readOnly;
    readOnly.doNotSave = true;
    juce::PropertiesFile asJuceReadsIt (location, readOnly);
    EXPECT_TRUE (asJuceReadsIt.getAllProperties() == file->getAllProperties());
}
} // namespace kestra_test
