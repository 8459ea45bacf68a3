#pragma once

#include "framework/state/ParameterRange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace zelk
{
class PluginProcessor;

/** One host-parameter slot: a juce::AudioProcessorParameter bound to one
    "params" property through a ParameterRange. The host knows it only by its
    registration index.

    Host changes (setValue, on a host thread or the audio thread) store the
    plain value, which the product's audio code reads in the next block, and
    queue the slot; the processor's timer writes it into the tree. Tree changes
    reach the slot as listener calls, update the plain value and are passed on
    to the host.

    Everything that comes from the host or from text is made safe here: plain
    values are always finite (a non-finite result becomes the default) and
    normalised values always lie in 0..1. */
class HostParam : public juce::AudioProcessorParameter
    , public juce::ValueTree::Listener
{
public:
    /** An unbound slot named "reserve" + slotNumber, converting 0..1 linearly. */
    explicit HostParam (int slotNumber);
    ~HostParam() override;

    HostParam (const HostParam&) = delete;
    HostParam& operator= (const HostParam&) = delete;

    //==============================================================================
    float getValue() const override;
    /** Any thread, audio thread included: no allocation, one short lock. */
    void setValue (float newNormalisedValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isOrientationInverted() const override { return false; }
    bool isAutomatable() const override { return true; }
    bool isMetaParameter() const override { return true; }
    Category getCategory() const override { return genericParameter; }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;

    //==============================================================================
    /** Binds the slot to a property (detaching from an earlier one first); the
        property's current value becomes the plain value. Construction thread. */
    void bind (PluginProcessor* owner,
        juce::ValueTree treeToListenTo,
        const juce::Identifier& property,
        const ParameterRange* rangeToUse,
        const juce::String& longName,
        const juce::String& shortNameToUse,
        int hostIndex,
        float plainDefault);

    /** The current plain value, in the range's units. Any thread (the DSP reads it per block). */
    [[nodiscard]] float getPlainValue() const noexcept { return value.load (std::memory_order_relaxed); }
    [[nodiscard]] float getPlainDefault() const noexcept { return defaultValue.load (std::memory_order_relaxed); }
    /** Start-up: the host's default becomes the value now loaded. */
    void setPlainDefault (float plainDefault) noexcept;
    [[nodiscard]] const ParameterRange& getRange() const noexcept { return *range; }
    [[nodiscard]] const juce::Identifier& getPropertyId() const noexcept { return propertyId; }
    [[nodiscard]] int getHostIndex() const noexcept { return index; }

private:
    friend class PluginProcessor;

    /** A normalised value from the host or a conversion, made safe: non-finite
        gives the default's position, anything else is clamped to 0..1. */
    [[nodiscard]] float sanitiseNormalised (float normalisedValue) const noexcept;
    /** A plain value made safe: non-finite gives the default. */
    [[nodiscard]] float sanitisePlain (float plainValue) const noexcept;
    /** The property's value as the slot's plain value (a missing property reads as 0). */
    [[nodiscard]] float readPlainFromTree() const;
    /** The processor goes: no more host changes are queued and no tree is heard. */
    void unbind();

    std::atomic<float> value { 0.0f }; // plain; written by host threads and tree writers, read by the DSP
    std::atomic<float> defaultValue { 0.0f }; // plain
    bool writingBack = false; // message thread: set while the slot writes its own property
    std::atomic<PluginProcessor*> processor { nullptr }; // not owned; null while unbound
    juce::ValueTree tree; // the bound node; this slot listens to this handle
    juce::Identifier propertyId;
    juce::String name, shortName;
    int index = 0;
    const ParameterRange* range = nullptr; // not owned; points to ownRange until bound
    ParameterRange ownRange;
};
} // namespace zelk
