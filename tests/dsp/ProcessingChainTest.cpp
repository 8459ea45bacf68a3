#include "product/processor/dsp/BoxFilterCascade.h"
#include "product/processor/dsp/DelayLine.h"
#include "product/processor/dsp/GainRamp.h"
#include "product/processor/dsp/GapHold.h"
#include "product/processor/dsp/GateDebounce.h"
#include "product/processor/dsp/SEventDetector.h"
#include "product/processor/dsp/SampleFunctions.h"
#include "product/processor/dsp/SegmentPeakLookahead.h"

#include "common/AllocationCounter.h"
#include "TestSignals.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <memory>

using namespace zelk;

namespace
{
// The kit's objects chained the way the product processor chains them, on a
// mono signal: detector, line-up and window delays, debounce, the S-Range
// look-ahead, gap hold, complement and both crossfade filters, level ramps.
struct Chain
{
    static constexpr int maxBlock = 1024;

    SEventDetector detector;
    DelayLine lineUpDelay, windowDelay, gateLookahead, signalLookahead;
    GateDebounce debounce;
    SegmentPeakLookahead peakLookahead;
    GapHold gapHold;
    BoxFilterCascade gateFilter, complementFilter;
    GainRamp sRamp, nonSRamp;
    std::vector<float> gate, complement, peak, sPart;

    explicit Chain (double rate)
    {
        detector.setSampleRate (rate);
        detector.setFrameSize (1024);
        detector.levelOn = dbToGain (-86.0f);
        detector.levelOff = 0.5f * detector.levelOn;
        detector.brightOn = 0.35f;
        detector.brightOff = 0.25f;
        detector.noiseOn = 0.45f;
        detector.noiseOff = 0.35f;

        const auto ms = rate * 0.001;
        lineUpDelay.setDelay (512 + detector.getHop());
        // Room for the longest crossfade (100 ms) and window (20 ms), so that
        // moving those parameters while playing allocates nothing.
        gateFilter.reserve ((int) (100 * ms));
        complementFilter.reserve ((int) (100 * ms));
        windowDelay.reserve ((int) (20 * ms));
        setTimings ((int) (5 * ms), (int) (10 * ms));
        peakLookahead.setLookahead ((int) (100 * ms));
        gateLookahead.setDelay ((int) (100 * ms));
        signalLookahead.setDelay ((int) (100 * ms));
        sRamp.prepare (rate);
        nonSRamp.prepare (rate);

        gate.resize (maxBlock);
        complement.resize (maxBlock);
        peak.resize (maxBlock);
        sPart.resize (maxBlock);
    }

    void setTimings (int crossfade, int window)
    {
        gateFilter.setLength (crossfade);
        complementFilter.setLength (crossfade);
        gapHold.setHoldLength (crossfade);
        debounce.setLength (window);
        windowDelay.setDelay (window);
    }

    // x: one block of the mono signal, replaced by its non-S part plus S part;
    // the smoothed gate of the block is left in gate.
    void process (float* x, int n)
    {
        detector.process (x, gate.data(), n);
        lineUpDelay.process (x, n);
        debounce.process (gate.data(), n);
        windowDelay.process (x, n);
        peakLookahead.process (x, gate.data(), peak.data(), n);
        gateLookahead.process (gate.data(), n);
        signalLookahead.process (x, n);
        gapHold.process (gate.data(), n);
        invertGate (complement.data(), gate.data(), n);
        gateFilter.process (gate.data(), n);
        complementFilter.process (complement.data(), n);
        for (int i = 0; i < n; ++i)
        {
            sPart[(std::size_t) i] = x[i] * gate[(std::size_t) i];
            x[i] *= complement[(std::size_t) i];
        }
        nonSRamp.setTarget (dbToGain (-3.0f));
        sRamp.setTarget (dbToGain (-12.0f));
        float* nonS[] = { x };
        float* s[] = { sPart.data() };
        nonSRamp.process (nonS, 1, n);
        sRamp.process (s, 1, n);
        addBuffers (x, x, sPart.data(), n);
    }
};

kestra_test::BurstSignal fixture()
{
    return kestra_test::noiseBursts (8, 4000, 9000, 0.1f, 48000.0, 0.02f);
}
} // namespace

TEST (ProcessingChain, AllocationCounterSeesCppAndFftwAllocations)
{
    // Guards the test below against counting nothing at all.
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";
    kestra_test::ScopedAllocationCount count;
    auto vector = std::make_unique<std::vector<int>> (100);
    fftwf_free (fftwf_malloc (256));
    EXPECT_GE (count.count(), 2);
}

TEST (ProcessingChain, ProcessingAllocatesNothing)
{
    if (! kestra_test::allocationsAreCounted())
        GTEST_SKIP() << "sanitizer build: allocations are not counted";

    auto chain = std::make_unique<Chain> (48000.0);
    auto signal = fixture().samples;

    // Also the parameter moves the processor makes between blocks, within the
    // reserved room.
    long allocations = 0;
    {
        kestra_test::ScopedAllocationCount count;
        for (std::size_t i = 0; i + 512 <= signal.size(); i += 512)
        {
            if (i % 8192 == 0)
                chain->setTimings ((int) (i / 8192) * 500 % 4800, (int) (i / 8192) * 70 % 960);
            chain->detector.framePhase = (int) (i % 48);
            chain->process (signal.data() + i, 512);
        }
        allocations = count.count();
    }
    EXPECT_EQ (allocations, 0);
}

TEST (ProcessingChain, SmoothedGateIsBitIdenticalForEveryBlockSize)
{
    const auto signal = fixture().samples;

    const auto runWith = [&] (int blockSize)
    {
        auto chain = std::make_unique<Chain> (48000.0);
        std::vector<float> x = signal, smoothedGate;
        for (std::size_t i = 0; i < x.size(); i += (std::size_t) blockSize)
        {
            const auto n = (int) std::min ((std::size_t) blockSize, x.size() - i);
            chain->process (x.data() + i, n);
            smoothedGate.insert (smoothedGate.end(), chain->gate.begin(), chain->gate.begin() + n);
        }
        return std::make_pair (smoothedGate, x);
    };

    const auto reference = runWith (1);
    ASSERT_GT (std::count_if (reference.first.begin(), reference.first.end(), [] (float g)
                   { return g > 0.5f; }),
        10000);
    for (const int blockSize : { 7, 64, 512, 1024 })
    {
        const auto result = runWith (blockSize);
        EXPECT_EQ (result.first, reference.first) << "block size " << blockSize;
        EXPECT_EQ (result.second, reference.second) << "block size " << blockSize;
    }
}
