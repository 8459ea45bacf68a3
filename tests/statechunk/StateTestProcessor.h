#pragma once

// A small processor on the framework base for the state tests: four bound
// host parameters (bypass, gain, mix, switch), a "vd" child like the
// product's, and the product's version rule. Built on the message thread.

#include "framework/state/DataFolder.h"
#include "framework/state/HostParam.h"
#include "framework/state/ParameterRange.h"
#include "framework/state/PluginProcessor.h"
#include "framework/state/PredefinedRanges.h"
#include "framework/state/StateIds.h"
#include "framework/state/TextFunctions.h"

#include <gtest/gtest.h>

namespace statetest
{
inline const juce::Identifier gain { "gain" };
inline const juce::Identifier mix { "mix" };
inline const juce::Identifier toggle { "toggle" };
inline const juce::Identifier meter { "meter" };

inline constexpr float defaultGain = 0.0f; // dB
inline constexpr float defaultMix = 50.0f; // percent

class StateTestProcessor final : public zelk::PluginProcessor
{
public:
    explicit StateTestProcessor (bool writeXml = true)
        : PluginProcessor (4)
    {
        stateAsXml = writeXml;
        undoManager.setMaxNumberOfStoredUnits (100000000, 1000);

        params.setProperty (zelk::StateIds::progname, "Init", nullptr);
        params.setProperty (zelk::StateIds::bypass, false, nullptr);
        params.setProperty (gain, (double) defaultGain, nullptr);
        params.setProperty (mix, (double) defaultMix, nullptr);
        params.setProperty (toggle, false, nullptr);

        bindHostParam (params, zelk::StateIds::bypass, &zelk::pr::onOff, "bypass", "bypass", 0);
        bindHostParam (params, gain, &gainRange, "gain", "gain", 1);
        bindHostParam (params, mix, &mixRange, "mix", "mix", 2);
        bindHostParam (params, toggle, &zelk::pr::onOff, "toggle", "toggle", 3);

        // Visual data as the product publishes it: never part of a state.
        juce::ValueTree visualData { zelk::StateIds::vd };
        visualData.setProperty (meter, 0.5, nullptr);
        state.appendChild (visualData, nullptr);
        params.setProperty (zelk::StateIds::timestamp, 1.0, nullptr);

        initialiseState();
    }

    ~StateTestProcessor() override = default;

    juce::AudioProcessorParameter* getBypassParameter() const override { return hostParams.empty() ? nullptr : hostParams[0]; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    bool canLoadState (const juce::ValueTree& parsed) override
    {
        return zelk::parseVersionNumber (parsed[zelk::StateIds::version].toString()) <= zelk::parseVersionNumber ("1.1.3");
    }

    zelk::HostParam& slot (int index) const { return *hostParams[(size_t) index]; }

    /** The host moves a parameter; the timer carries it into the tree. */
    void hostSets (int index, float normalisedValue)
    {
        slot (index).setValue (normalisedValue);
        timerCallback();
    }

    [[nodiscard]] juce::MemoryBlock chunk()
    {
        juce::MemoryBlock block;
        getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block) { setStateInformation (block.getData(), (int) block.getSize()); }

    void sendGuiEvent (const juce::Identifier& type, const juce::File& file)
    {
        juce::ValueTree event { type };
        event.setProperty (zelk::StateIds::filepath, file.getFullPathName(), nullptr);
        guiEvents.appendChild (event, nullptr);
    }

    [[nodiscard]] const juce::ValueTree& defaults() const { return defaultState; }

private:
    zelk::ParameterRange gainRange { { -60.0f, 12.0f }, "dB" };
    zelk::ParameterRange mixRange { { 0.0f, 100.0f }, "%" };
};

/** Every test starts and ends without the maker's folder (no data folder,
    no settings file, no registry store) in the private application-data folder. */
class StateTest : public ::testing::Test
{
protected:
    void SetUp() override { clearUserFolders(); }
    void TearDown() override { clearUserFolders(); }

    static juce::File makerFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Varnholt");
    }

    static void clearUserFolders() { makerFolder().deleteRecursively(); }

    static juce::File presetsFolder() { return zelk::getPresetsFolder(); }

    static juce::File writePreset (const juce::String& relativePath, const juce::String& xml)
    {
        const auto file = presetsFolder().getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (file.replaceWithText (xml));
        return file;
    }
};

/** A state as XML text, with the product's root properties unless given. */
inline juce::String stateXml (const juce::String& params, const juce::String& rootAttributes = "magic=\"Kestra\" version=\"0.9.0\"", const juce::String& moreChildren = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plugindata " + rootAttributes + "><params " + params + "/>" + moreChildren + "</plugindata>";
}

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace statetest
