#pragma once

// A framework processor with no product behind it, for widget tests that
// only need a state tree, an undo manager and an editor to sit in.

#include "framework/state/PluginProcessor.h"

namespace kestra_test
{
class BareTestProcessor : public zelk::PluginProcessor
{
public:
    /** `hostParameterSlots` stay unbound; `initialise` runs the state's
        start-up (the "params" tree exists either way). */
    BareTestProcessor (int hostParameterSlots, bool initialise)
        : PluginProcessor (hostParameterSlots)
    {
        if (initialise)
            initialiseState();
    }

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};
} // namespace kestra_test
