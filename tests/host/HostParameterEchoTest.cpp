// A host's automation reaches the plug-in in a block's parameter queue. The
// plug-in does not hand it back in the block's output changes, where the
// host would take it for an edit made in the plug-in (and, writing
// automation, record it again). JUCE's host keeps those output changes to
// itself, so the blocks here go to the plug-in's audio processor directly.

#include "tests/host/HeldByTheTest.h"
#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace hosttest
{
namespace
{
using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

/** The points of one parameter in one block. */
class ValueQueue final : public HeldByTheTest<Steinberg::Vst::IParamValueQueue>
{
public:
    explicit ValueQueue (ParamID parameter)
        : id (parameter) {}

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return Steinberg::kInvalidArgument;

        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return Steinberg::kResultOk;
    }

private:
    const ParamID id;
    std::vector<std::pair<int32, ParamValue>> points;
};

/** A block's parameter changes, incoming or outgoing. */
class Changes final : public HeldByTheTest<Steinberg::Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, int32& index) override
    {
        for (index = 0; index < getParameterCount(); ++index)
            if (queues[(size_t) index]->getParameterId() == id)
                return queues[(size_t) index].get();

        queues.push_back (std::make_unique<ValueQueue> (id));
        return queues.back().get();
    }

    [[nodiscard]] bool has (ParamID id)
    {
        for (auto& queue : queues)
            if (queue->getParameterId() == id)
                return true;

        return false;
    }

private:
    std::vector<std::unique_ptr<ValueQueue>> queues;
};
} // namespace

TEST (HostParameterEcho, TheHostsAutomationIsNotSentBackInTheBlock)
{
    constexpr int blockSize = 512;
    HostedKestra k (44100.0, blockSize);
    ASSERT_TRUE (k.isLoaded());
    ASSERT_TRUE (k.setLayout (2));
    k.prepare (44100.0, blockSize);

    // A block through the host first: it has set the processor going.
    auto noise = makeNoise (2, blockSize, 0.3f);
    k.processBlock (noise);

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_NE (k.component(), nullptr);
    ASSERT_EQ (k.component()->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)), Steinberg::kResultOk);

    auto* level = k.parameter ("level S");
    ASSERT_NE (level, nullptr);
    const auto levelId = static_cast<ParamID> (level->getParameterIndex()); // the plug-in's ids are its indices

    // Stereo main buses; any other bus without channels.
    juce::AudioBuffer<float> audio (2, blockSize);
    float* channels[] = { audio.getWritePointer (0), audio.getWritePointer (1) };
    Steinberg::Vst::AudioBusBuffers buses[2][4] {};
    for (auto& direction : buses)
    {
        direction[0].numChannels = 2;
        direction[0].channelBuffers32 = channels;
    }

    for (const auto value : { 0.3, 0.8 })
    {
        SCOPED_TRACE (testing::Message() << "level S to " << value);
        Changes incoming;
        Changes outgoing;
        int32 index = 0;
        incoming.addParameterData (levelId, index)->addPoint (0, value, index);

        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = std::min (k.component()->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kInput), 4);
        data.numOutputs = std::min (k.component()->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput), 4);
        data.inputs = buses[0];
        data.outputs = buses[1];
        data.inputParameterChanges = &incoming;
        data.outputParameterChanges = &outgoing;

        // On a thread of its own, as a host's audio thread.
        std::thread audioThread ([&]
            { processor->process (data); });
        audioThread.join();

        EXPECT_FALSE (outgoing.has (levelId));
    }

    processor->release();
}
} // namespace hosttest
