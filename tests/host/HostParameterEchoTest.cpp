// A host's automation reaches the plug-in in a block's parameter queue. The
// plug-in does not hand it back in the block's output changes, where the
// host would take it for an edit made in the plug-in (and, writing
// automation, record it again). JUCE's host keeps those output changes to
// itself, so the blocks here go to the plug-in's audio processor directly.

#include "tests/host/HostSignals.h"
#include "tests/host/HostedKestra.h"
#include "tests/host/ParameterChanges.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace hosttest
{
using Steinberg::Vst::ParamID;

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
        ParameterChanges incoming;
        ParameterChanges outgoing;
        incoming.add (levelId, value);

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
