// The host-parameter slot as the host sees it: names, texts, steps, and
// values that are always finite and normalised values always in 0..1.

#include "BaseTestProcessor.h"

#include "framework/state/ParameterRangeMixerGain.h"

#include <cmath>
#include <limits>

using namespace basetest;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** A range whose conversion breaks down, as a faulty curve would. */
class BrokenRange final : public zelk::ParameterRange
{
public:
    float toNormalised (float) const override { return notANumber; }
    float fromNormalised (float) const override { return infinity; }
};
} // namespace

TEST_F (ProcessorBaseTest, SlotsDescribeThemselvesToTheHost)
{
    BaseTestProcessor proc;
    const auto& levelSlot = proc.slot (levelIndex);

    struct NameCase
    {
        int maximumLength;
        const char* expected;
    };

    for (const auto& c : { NameCase { 8, "levnonS" }, NameCase { 0, "level non-S" }, NameCase { 20, "level non-S" }, NameCase { 3, "lev" } })
        EXPECT_EQ (levelSlot.getName (c.maximumLength), c.expected) << "maximum length " << c.maximumLength;

    EXPECT_EQ (proc.slot (3).getName (0), "reserve3"); // unbound
    EXPECT_EQ (levelSlot.getLabel(), "dB");
    EXPECT_EQ (levelSlot.getNumSteps(), 2147483647); // continuous
    EXPECT_FALSE (levelSlot.isBoolean());
    EXPECT_FALSE (levelSlot.isDiscrete());
    EXPECT_EQ (proc.slot (toggleIndex).getNumSteps(), 2);
    EXPECT_TRUE (proc.slot (toggleIndex).isBoolean());
    EXPECT_TRUE (proc.slot (toggleIndex).isDiscrete());

    // The registration index is the host's identifier.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (proc.getParameters()[i]->getParameterIndex(), i);

    // Texts through the range, cut to the host's maximum length.
    EXPECT_EQ (levelSlot.getText (0.5f, 0), "-24");
    EXPECT_EQ (levelSlot.getText (0.0f, 0), "-60");
    EXPECT_EQ (levelSlot.getText (0.0f, 2), "-6");
    EXPECT_FLOAT_EQ (levelSlot.getValueForText ("-24"), 0.5f);
}

TEST_F (ProcessorBaseTest, CurrentValueReadsFromItsPlainValue)
{
    // A fader law whose way back from 0 dB's position is not exact.
    zelk::pr::ParameterRangeMixerGain fader { { -60.0f, 12.0f }, "dB" };
    BaseTestProcessor proc;
    const juce::Identifier gain { "gain" };
    proc.params.setProperty (gain, 0.0, nullptr);
    auto* slot = proc.bindHostParam (proc.params, gain, &fader, "gain", "gain", 3);

    EXPECT_EQ (slot->getCurrentValueAsText(), "0");
    EXPECT_EQ (slot->getText (slot->getValue(), 0), "0");
}

TEST_F (ProcessorBaseTest, HostValuesAreMadeSafeAtTheBridge)
{
    BaseTestProcessor proc;
    auto& levelSlot = proc.slot (levelIndex);
    const float defaultNormalised = levelSlot.getDefaultValue();
    ASSERT_FLOAT_EQ (defaultNormalised, 60.0f / 72.0f);

    struct Case
    {
        float normalised;
        float expectedPlain;
    };

    for (const auto& c : { Case { 0.5f, -24.0f }, Case { 2.0f, 12.0f }, Case { -1.0f, -60.0f }, Case { notANumber, 0.0f }, Case { infinity, 0.0f } })
    {
        levelSlot.setValue (c.normalised);
        EXPECT_FLOAT_EQ (levelSlot.getPlainValue(), c.expectedPlain) << "normalised " << c.normalised;
        EXPECT_GE (levelSlot.getValue(), 0.0f);
        EXPECT_LE (levelSlot.getValue(), 1.0f);
    }

    // Typed texts: out-of-range numbers clamp, words that are no number read as 0 dB.
    EXPECT_FLOAT_EQ (levelSlot.getValueForText ("1e30"), 1.0f);
    EXPECT_FLOAT_EQ (levelSlot.getValueForText ("-1e30"), 0.0f);
    for (const char* text : { "nan", "inf", "-inf", "abc" })
    {
        const auto normalised = levelSlot.getValueForText (text);
        EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << text;
    }

    EXPECT_EQ (levelSlot.getText (notANumber, 0), levelSlot.getText (defaultNormalised, 0));

    // Values from the tree (a state, a widget) that are no finite float give the default.
    for (const juce::var& stored : { juce::var ("nan"), juce::var ("inf"), juce::var (1.0e300), juce::var (-infinity) })
    {
        proc.params.setProperty (level, -6.0, nullptr);
        proc.params.setProperty (level, stored, nullptr);
        EXPECT_FLOAT_EQ (levelSlot.getPlainValue(), 0.0f) << stored.toString();
    }

    // A plain value outside the range reaches the host clamped.
    HostRecorder host;
    proc.addListener (&host);
    proc.params.setProperty (level, 100.0, nullptr);
    proc.removeListener (&host);
    ASSERT_FALSE (host.events.empty());
    EXPECT_FLOAT_EQ (host.events.back().normalised, 1.0f);
    EXPECT_FLOAT_EQ (levelSlot.getValue(), 1.0f);
}

TEST_F (ProcessorBaseTest, DefaultValueIsClampedAndNeverNaN)
{
    BaseTestProcessor proc;
    BrokenRange broken;
    zelk::ParameterRange narrow { { 0.0f, 1.0f }, {} };
    const juce::Identifier spare { "spare" };

    proc.params.setProperty (spare, 5.0, nullptr); // outside 0..1
    auto* slot = proc.bindHostParam (proc.params, spare, &narrow, "spare", {}, 3);
    ASSERT_EQ (slot, &proc.slot (3));
    EXPECT_FLOAT_EQ (slot->getDefaultValue(), 1.0f);
    EXPECT_EQ (slot->getName (2), "sp"); // an empty short name falls back to the long one

    proc.bindHostParam (proc.params, spare, &broken, "spare", {}, 3);
    EXPECT_EQ (slot->getDefaultValue(), 0.0f);
    EXPECT_TRUE (std::isfinite (slot->getValue()));
    slot->setValue (0.5f);
    EXPECT_TRUE (std::isfinite (slot->getPlainValue()));

    EXPECT_EQ (proc.bindHostParam (proc.params, spare, &narrow, "x", "x", 4), nullptr);
    EXPECT_EQ (proc.bindHostParam (proc.params, spare, &narrow, "x", "x", -1), nullptr);
}

TEST_F (ProcessorBaseTest, UnboundSlotIgnoresTheHost)
{
    BaseTestProcessor proc;
    auto& spare = proc.slot (3);

    const auto before = proc.params.createCopy();
    spare.setValue (0.7f);
    EXPECT_EQ (spare.getPlainValue(), 0.0f);
    proc.tick();
    EXPECT_TRUE (proc.params.isEquivalentTo (before));
    EXPECT_EQ (spare.getText (0.25f, 0), "0.25"); // its own linear 0..1 range
}
