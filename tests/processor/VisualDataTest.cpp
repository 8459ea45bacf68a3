// What the processor publishes for the editor on each timer tick: the time
// stamp, the three meters and, while an editor is open, the last 3.7 s of
// the detection signal, the S-event peak and the S gate as blobs.

#include "common/AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include "framework/state/StateIds.h"
#include "product/processor/ProductStateIds.h"
#include "product/processor/dsp/WaveformHistory.h"
#include "product/processor/dsp/WaveformPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace juce
{
// JUCE's own message dispatch (the body of its message loop); modal loops are
// not built here, so the test delivers pending messages with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace processor_test;
using P = KestraAudioProcessor;
namespace ids = ProductStateIds;

juce::ValueTree visualData (KestraAudioProcessor& processor)
{
    return processor.state.getChildWithName (zelk::StateIds::vd);
}

std::vector<zelk::WaveformPoint> pointsOf (const juce::var& blob)
{
    std::vector<zelk::WaveformPoint> points;
    if (const auto* block = blob.getBinaryData())
        zelk::decodeWaveformPoints (block->getData(), block->getSize(), points);
    return points;
}

void openEditor (KestraAudioProcessor& processor, int count = 1)
{
    processor.params.setProperty (zelk::StateIds::editorsopen, count, nullptr);
}

// Noise bursts in a tone: the gate opens and closes, the peak follows.
Signal voiceLike (int numSamples, double rate)
{
    auto s = sine (numSamples, 220.0, rate, 0.2f);
    const auto hiss = noise (numSamples, 0.3f, 5);
    for (int start = static_cast<int> (rate * 0.3); start < numSamples; start += static_cast<int> (rate * 0.7))
        s = add (s, burst (hiss, start, std::min (numSamples, start + static_cast<int> (rate * 0.25))));
    return s;
}

void expectWellFormed (const std::vector<zelk::WaveformPoint>& points, std::size_t count, double spacing, const char* what)
{
    ASSERT_EQ (points.size(), count) << what;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        ASSERT_LE (points[i].minimum, points[i].maximum) << what << " point " << i;
        if (i > 0)
        {
            ASSERT_NEAR (points[i].time - points[i - 1].time, spacing, 1.0e-9) << what << " point " << i;
        }
    }
}

TEST (KestraVisualData, BlobsAfterTenSecondsAt44100)
{
    constexpr double rate = 44100.0;
    auto processor = makeProcessor (false);
    setPlain (*processor, P::sRangeParam, 1.0);
    processor->prepareToPlay (rate, 512);
    openEditor (*processor);

    const auto input = voiceLike (static_cast<int> (rate * 10.0), rate);
    run (*processor, { input, input }, 512);
    processor->timerCallback();

    const auto vd = visualData (*processor);
    EXPECT_NEAR (static_cast<double> (processor->params[zelk::StateIds::timestamp]), 10.0, 1.0e-9) << "the audio clock";

    const auto input_ = pointsOf (vd[ids::inputsignal]);
    const auto peak_ = pointsOf (vd[ids::seventgainsignal]);
    const auto gate = pointsOf (vd[ids::esssignal]);
    EXPECT_EQ (vd[ids::esssignal].getBinaryData()->getSize(), 615u * 16u);
    expectWellFormed (input_, 615, 265.0 / rate, "inputsignal");
    expectWellFormed (peak_, 615, 265.0 / rate, "seventgainsignal");
    expectWellFormed (gate, 615, 265.0 / rate, "esssignal");
    EXPECT_NEAR (gate.back().time - gate.front().time, 614 * 265.0 / rate, 1.0e-9) << "3.7 s";
    EXPECT_EQ (gate.front().time, input_.front().time) << "the three windows cover the same span";
    EXPECT_EQ (peak_.front().time, input_.front().time);

    bool opened = false, closed = false;
    for (const auto& p : gate)
    {
        EXPECT_TRUE (p.minimum == 0.0f || p.minimum == 1.0f);
        EXPECT_TRUE (p.maximum == 0.0f || p.maximum == 1.0f);
        opened = opened || p.maximum == 1.0f;
        closed = closed || p.minimum == 0.0f;
    }
    EXPECT_TRUE (opened && closed) << "the bursts open the gate, the tone closes it";

    float loudest = 0.0f;
    for (const auto& p : peak_)
        loudest = std::max (loudest, p.maximum);
    EXPECT_GT (loudest, 0.3f) << "S-Range on: the events' peaks";
    EXPECT_LE (loudest, 0.5f + 1.0e-6f);
}

TEST (KestraVisualData, APrepareAtAnotherRateRebuildsTheHistories)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (44100.0, 512);
    openEditor (*processor);
    run (*processor, { voiceLike (44100 * 5, 44100.0) }, 512);
    processor->timerCallback();
    ASSERT_EQ (pointsOf (visualData (*processor)[ids::esssignal]).size(), 615u);

    // The points are lost: empty blobs until a bucket at the new rate is complete.
    processor->prepareToPlay (48000.0, 480);
    processor->timerCallback();
    auto vd = visualData (*processor);
    EXPECT_TRUE (vd[ids::inputsignal].isVoid());
    EXPECT_TRUE (vd[ids::seventgainsignal].isVoid());
    EXPECT_TRUE (vd[ids::esssignal].isVoid());

    const auto clockBefore = static_cast<double> (processor->params[zelk::StateIds::timestamp]);
    run (*processor, { voiceLike (48000 * 5, 48000.0) }, 480);
    processor->timerCallback();
    vd = visualData (*processor);
    const auto gate = pointsOf (vd[ids::esssignal]);
    expectWellFormed (gate, 462, 384.0 / 48000.0, "esssignal at 48 kHz");
    expectWellFormed (pointsOf (vd[ids::inputsignal]), 462, 384.0 / 48000.0, "inputsignal at 48 kHz");
    EXPECT_GT (gate.front().time, clockBefore) << "the clock runs on across the prepare";
}

TEST (KestraVisualData, NoBlobsWhileNoEditorIsOpen)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (44100.0, 512);
    run (*processor, { voiceLike (44100 * 5, 44100.0) }, 512);
    processor->timerCallback();

    auto vd = visualData (*processor);
    EXPECT_FALSE (vd.hasProperty (ids::inputsignal));
    EXPECT_FALSE (vd.hasProperty (ids::seventgainsignal));
    EXPECT_FALSE (vd.hasProperty (ids::esssignal));
    EXPECT_TRUE (vd.hasProperty (ids::meterlevel));
    EXPECT_GT (static_cast<double> (processor->params[zelk::StateIds::timestamp]), 4.9);

    // Opened, then closed again: the last blobs stay as they were.
    openEditor (*processor);
    processor->timerCallback();
    const auto last = vd[ids::esssignal];
    ASSERT_NE (last.getBinaryData(), nullptr);
    openEditor (*processor, 0);
    run (*processor, { voiceLike (44100, 44100.0) }, 512);
    processor->timerCallback();
    EXPECT_EQ (vd[ids::esssignal], last);
}

TEST (KestraVisualData, MetersShowThePeakSinceTheLastTick)
{
    constexpr double rate = 44100.0;
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, 512);
    processor->timerCallback();
    auto vd = visualData (*processor);
    EXPECT_EQ (static_cast<double> (vd[ids::meterlevel]), 0.0) << "nothing measured yet";

    const auto hiss = noise (22050, 0.5f);
    run (*processor, { hiss, hiss }, 512);
    processor->timerCallback();
    const auto level = static_cast<double> (vd[ids::meterlevel]);
    EXPECT_NEAR (level, 0.5 / std::sqrt (3.0), 0.03) << "the RMS of the noise";
    EXPECT_GT (static_cast<double> (vd[ids::meterpitch]), 50.0) << "noise is noisy";
    EXPECT_GT (static_cast<double> (vd[ids::meterbrightness]), 30.0);
    EXPECT_LE (static_cast<double> (vd[ids::meterbrightness]), 100.0);

    // The tick restarted the meters: silence long enough to fill a frame reads 0.
    run (*processor, { silence (4096) }, 512);
    processor->timerCallback();
    run (*processor, { silence (512) }, 512);
    processor->timerCallback();
    EXPECT_EQ (static_cast<double> (vd[ids::meterlevel]), 0.0);
    EXPECT_EQ (static_cast<double> (vd[ids::meterbrightness]), 0.0);
}

// The expert view's brightness meter measures in every sample, not only
// inside events: a steady tone (no event) shows its brightness only then.
TEST (KestraVisualData, TheExpertViewMetersBrightnessOutsideEvents)
{
    constexpr double rate = 44100.0;
    const auto tone = sine (22050, 3000.0, rate, 0.3f);

    for (const bool expert : { false, true })
    {
        auto processor = makeProcessor (false);
        processor->globalParams.setProperty (ids::expertsettings, expert, nullptr);
        processor->prepareToPlay (rate, 512);
        run (*processor, { tone, tone }, 512);
        processor->timerCallback();

        const auto brightness = static_cast<double> (visualData (*processor)[ids::meterbrightness]);
        if (expert)
        {
            EXPECT_NEAR (brightness, 100.0 * 3000.0 / 12000.0, 5.0) << "the tone's centroid";
        }
        else
        {
            EXPECT_EQ (brightness, 0.0);
        }
    }
}

TEST (KestraVisualData, AddingABlockAllocatesNothing)
{
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";
    zelk::WaveformHistory history;
    history.setup (P::historySeconds, P::constructionViewSeconds, 44100.0, P::historyPointsPerView);
    const auto input = noise (8192, 0.5f);

    kestra_test::ScopedAllocationCount allocations;
    double time = 0.0;
    for (int round = 0; round < 200; ++round)
        for (const int n : { 512, 1, 265, 1024, 77 })
        {
            history.addBlock (input.data(), n, time);
            time += n / 44100.0;
        }
    EXPECT_EQ (allocations.count(), 0);
}

// A host may destroy the plug-in on its own thread while the message thread
// is inside a timer tick that publishes the windows: the destruction waits
// for the tick, and the tick never meets a member that is already gone.
TEST (KestraVisualData, DestroyedOnAHostThreadDuringATick)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (44100.0, 512);
    openEditor (*processor);
    run (*processor, { voiceLike (44100 * 4, 44100.0) }, 512);

    // Called inside the tick, by its first write into "vd".
    struct DuringTheTick final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            if (auto callback = std::exchange (action, nullptr))
                callback();
        }
        std::function<void()> action;
    } duringTheTick;

    std::atomic<bool> destroyed { false };
    std::thread hostThread;
    auto* raw = processor.release();
    duringTheTick.action = [&]
    {
        hostThread = std::thread ([&]
            {
            delete raw;
            destroyed = true; });
        // Time enough for the host thread to take apart whatever it does not wait for.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    };

    auto vd = visualData (*raw);
    vd.addListener (&duringTheTick);
    raw->timerCallback();
    EXPECT_FALSE (destroyed.load()) << "the destruction waits for the tick";

    while (! destroyed)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();
    hostThread.join();
    vd.removeListener (&duringTheTick);
    EXPECT_EQ (pointsOf (vd[ids::esssignal]).size(), 615u) << "the tick published whole windows";
}
} // namespace
