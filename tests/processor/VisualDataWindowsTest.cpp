// The visual data as the editor reads it on a tick: three windows that are
// whole and cover the same span even when the tick falls between the audio
// thread's appends to the three histories, with "esssignal", the display's
// cue that a new set is complete, written last.

#include "ProcessorTestSupport.h"

#include "framework/state/StateIds.h"
#include "product/processor/ProductStateIds.h"
#include "product/processor/dsp/WaveformPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace processor_test;
namespace ids = ProductStateIds;
constexpr double rate = 44100.0;

std::vector<zelk::WaveformPoint> pointsOf (const juce::var& blob)
{
    std::vector<zelk::WaveformPoint> points;
    if (const auto* block = blob.getBinaryData())
        zelk::decodeWaveformPoints (block->getData(), block->getSize(), points);
    return points;
}

/** Bucket times agree to far below a sample (they are sums of sample periods). */
bool sameTime (double a, double b) noexcept
{
    return std::abs (a - b) < 1.0e-9;
}

/** The properties written into "vd", in order. */
struct WriteOrder final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { written.push_back (property); }
    std::vector<juce::Identifier> written;
};
} // namespace

// The audio thread appends every block to the input, peak and gate histories
// one after the other, in blocks as short as one sample, while the message
// thread ticks as fast as it can: many ticks land between two appends.
TEST (KestraVisualDataWindows, WholeAndEqualWhenATickFallsBetweenTheHistories)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, 64);
    processor->params.setProperty (zelk::StateIds::editorsopen, 1, nullptr);

    // 4 s of history first, so every window is a whole 3.7 s.
    const auto input = add (burst (noise (44100, 0.3f), 5000, 30000), sine (44100, 220.0, rate, 0.2f));
    run (*processor, { add (sine (static_cast<int> (4 * rate), 220.0, rate, 0.2f), noise (static_cast<int> (4 * rate), 0.05f)) }, 64);

    std::atomic<bool> running { true };
    std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 7);
            juce::MidiBuffer midi;
            const int sizes[] = { 1, 1, 2, 7, 1, 3 };
            for (int k = 0, position = 0; running.load(); ++k)
            {
                const auto n = sizes[k % 6];
                position = (position + n) % (44100 - 8);
                buffer.setSize (2, n, false, false, true);
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input.data() + position, n);
                processor->processBlock (buffer, midi);
            }
        });

    int ticks = 0, unequal = 0, broken = 0;
    const auto vd = processor->state.getChildWithName (zelk::StateIds::vd);
    for (; ticks < 3000; ++ticks)
    {
        processor->timerCallback();
        const auto in = pointsOf (vd[ids::inputsignal]);
        const auto peak = pointsOf (vd[ids::seventgainsignal]);
        const auto gate = pointsOf (vd[ids::esssignal]);

        if (in.size() != 615 || peak.size() != 615 || gate.size() != 615)
            ++broken;
        else if (! sameTime (in.front().time, gate.front().time) || ! sameTime (peak.front().time, gate.front().time)
                 || ! sameTime (in.back().time, gate.back().time) || ! sameTime (peak.back().time, gate.back().time))
            ++unequal;
    }

    running = false;
    audio.join();
    EXPECT_EQ (broken, 0) << "every window holds 3.7 s";
    EXPECT_EQ (unequal, 0) << "the three windows cover the same span";
}

// On each tick the meters come first, then the windows, "esssignal" last of all.
TEST (KestraVisualDataWindows, TheGateIsWrittenLast)
{
    auto processor = makeProcessor (false);
    processor->prepareToPlay (rate, 512);
    processor->params.setProperty (zelk::StateIds::editorsopen, 1, nullptr);
    run (*processor, { add (sine (static_cast<int> (2 * rate), 220.0, rate, 0.2f), noise (static_cast<int> (2 * rate), 0.2f)) }, 512);

    auto vd = processor->state.getChildWithName (zelk::StateIds::vd);
    WriteOrder order;
    vd.addListener (&order);
    processor->timerCallback();
    run (*processor, { noise (2048, 0.3f) }, 512);
    processor->timerCallback();
    vd.removeListener (&order);

    ASSERT_FALSE (order.written.empty());
    EXPECT_EQ (order.written.back(), ids::esssignal);
    const auto firstGate = std::find (order.written.begin(), order.written.end(), ids::esssignal);
    ASSERT_NE (firstGate, order.written.end());
    EXPECT_NE (std::find (order.written.begin(), firstGate, ids::inputsignal), firstGate) << "the input before the gate";
    EXPECT_NE (std::find (order.written.begin(), firstGate, ids::seventgainsignal), firstGate) << "the peak before the gate";
    EXPECT_NE (std::find (order.written.begin(), firstGate, ids::meterlevel), firstGate) << "the meters before the windows";
}
