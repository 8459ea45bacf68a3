/*
 * Implements the host-parameter slot. It converts between the host's normalised 0..1 values and
 * the plain values of one tree property, and every host or text input passes through
 * sanitiseNormalised or sanitisePlain. bind attaches the slot to a tree, property and range, and
 * unbind detaches it. While the processor pointer is null, host writes and tree changes are
 * dropped. A host write stores the plain value and queues the slot with the processor. A tree
 * change reloads the plain value and reports it to the host by its index.
 */
#include "framework/state/HostParam.h"

#include "framework/state/ParameterRangeOnOff.h"
#include "framework/state/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelk
{
namespace
{
/** The name of an unbound slot, and of a slot bound with an empty name. */
const char* const reserveName = "reserve";
} // namespace

// Starts on ownRange, so every conversion works before bind; slot 3, for example, is named
// "reserve3".
HostParam::HostParam (int slotNumber)
    : name (reserveName + juce::String (slotNumber)), shortName (name), range (&ownRange)
{
}

HostParam::~HostParam()
{
    tree.removeListener (this);
}

//==============================================================================
float HostParam::sanitiseNormalised (float normalisedValue) const noexcept
{
    if (! std::isfinite (normalisedValue))
        return getDefaultValue();

    return juce::jlimit (0.0f, 1.0f, normalisedValue);
}

float HostParam::sanitisePlain (float plainValue) const noexcept
{
    if (std::isfinite (plainValue))
        return plainValue;

    const auto fallback = defaultValue.load (std::memory_order_relaxed);
    return std::isfinite (fallback) ? fallback : 0.0f;
}

float HostParam::readPlainFromTree() const
{
    const auto stored = static_cast<double> (tree[propertyId]);

    // A value a float cannot hold (or NaN/inf from a state or a typed text)
    // would reach the DSP as a non-finite number: take the default instead.
    if (! std::isfinite (stored) || std::abs (stored) > static_cast<double> (std::numeric_limits<float>::max()))
        return sanitisePlain (std::numeric_limits<float>::quiet_NaN());

    // A state or preset may hold any number: the DSP only ever sees values
    // inside the parameter's range.
    const auto lowest = std::min (range->min, range->max);
    // Ordering the bounds keeps the clamp valid for a range whose min lies above its max: with min
    // 10 and max -10, a stored 25 gives 10.
    const auto highest = std::max (range->min, range->max);
    return juce::jlimit (lowest, highest, static_cast<float> (stored));
}

//==============================================================================
float HostParam::getValue() const
{
    return sanitiseNormalised (range->toNormalised (value.load (std::memory_order_relaxed)));
}

void HostParam::setValue (float newNormalisedValue)
{
    // The acquire pairs with bind's release, so a non-null owner means range, tree and index are
    // already set.
    auto* owner = processor.load (std::memory_order_acquire);

    if (owner == nullptr)
        return;

    // The normalised input is clamped before conversion, and the plain result is checked again in
    // case the range's conversion yields a non-finite number.
    value.store (sanitisePlain (range->fromNormalised (sanitiseNormalised (newNormalisedValue))), std::memory_order_relaxed);
    owner->queueHostParameterChange (*this);
}

float HostParam::getDefaultValue() const
{
    const auto normalised = range->toNormalised (defaultValue.load (std::memory_order_relaxed));

    // A range that cannot place the default gives position 0 rather than NaN.
    if (! std::isfinite (normalised))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, normalised);
}

juce::String HostParam::getName (int maximumStringLength) const
{
    if (name.isEmpty())
        return reserveName;

    // An over-long name is cut from shortName, not from name, so the host sees the short form's
    // prefix.
    if (maximumStringLength > 0 && name.length() > maximumStringLength)
        return shortName.substring (0, maximumStringLength);

    return name;
}

juce::String HostParam::getLabel() const
{
    return range->getUnit (0.0f);
}

int HostParam::getNumSteps() const
{
    const auto steps = range->getNumSteps();
    // A range reporting 0 steps is treated as continuous and given JUCE's default step count.
    return steps == 0 ? juce::AudioProcessor::getDefaultNumParameterSteps() : steps;
}

bool HostParam::isDiscrete() const
{
    return range->isDiscrete();
}

bool HostParam::isBoolean() const
{
    // Only an on/off range makes the slot boolean; other discrete ranges stay non-boolean.
    return dynamic_cast<const ParameterRangeOnOff*> (range) != nullptr;
}

juce::String HostParam::getText (float normalisedValue, int maximumStringLength) const
{
    // The current value is shown from its plain value: the way back from its
    // normalised position is not exact (0 dB would read as -0).
    const auto current = value.load (std::memory_order_relaxed);
    // Only the exact current position takes the stored plain value; every other position goes
    // through the range.
    const auto plain = normalisedValue == getValue() ? sanitisePlain (current)
                                                     : sanitisePlain (range->fromNormalised (sanitiseNormalised (normalisedValue)));
    const auto text = range->valueToText (plain);

    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float HostParam::getValueForText (const juce::String& text) const
{
    return sanitiseNormalised (range->toNormalised (sanitisePlain (range->textToValue (text))));
}

//==============================================================================
void HostParam::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // The listener also hears descendants and other properties, so only the bound property of this
    // node counts. Writes the slot makes itself (writingBack) are not echoed back to the host.
    if (writingBack || property != propertyId || changedTree != tree)
        return;

    auto* owner = processor.load (std::memory_order_acquire);

    if (owner == nullptr)
        return;

    value.store (readPlainFromTree(), std::memory_order_relaxed);
    owner->notifyHostParameterChanged (index, getValue());
}

//==============================================================================
void HostParam::bind (PluginProcessor* owner,
    juce::ValueTree treeToListenTo,
    const juce::Identifier& property,
    const ParameterRange* rangeToUse,
    const juce::String& longName,
    const juce::String& shortNameToUse,
    int hostIndex,
    float plainDefault)
{
    // The listener belongs to the old handle, so it is removed before the handle is replaced.
    tree.removeListener (this);

    tree = std::move (treeToListenTo);
    propertyId = property;
    range = rangeToUse != nullptr ? rangeToUse : &ownRange;
    name = longName;
    shortName = shortNameToUse.isNotEmpty() ? shortNameToUse : longName;
    index = hostIndex;
    defaultValue.store (std::isfinite (plainDefault) ? plainDefault : 0.0f, std::memory_order_relaxed);
    value.store (readPlainFromTree(), std::memory_order_relaxed);
    // Published last with release, after every field it guards is written.
    processor.store (owner, std::memory_order_release);

    // The AAX and VST3 clients hear the bound value at once, so the host shows
    // it before any state call; JUCE's own plug-in host is left out.
    if (owner != nullptr)
    {
        const auto wrapper = owner->wrapperType;
        const bool report = wrapper == juce::AudioProcessor::wrapperType_AAX
                            || (wrapper == juce::AudioProcessor::wrapperType_VST3 && ! juce::PluginHostType().isJUCEPluginHost());

        if (report)
            owner->notifyHostParameterChanged (index, getValue());
    }

    // Listening starts only once the value, range and owner are in place.
    tree.addListener (this);
}

void HostParam::setPlainDefault (float plainDefault) noexcept
{
    defaultValue.store (std::isfinite (plainDefault) ? plainDefault : 0.0f, std::memory_order_relaxed);
}

void HostParam::unbind()
{
    // The owner is cleared first, so a concurrent setValue stops queuing before the tree is
    // released.
    processor.store (nullptr, std::memory_order_release);
    tree.removeListener (this);
    tree = {};
}
} // namespace zelk
