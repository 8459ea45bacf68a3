/*
 * Runs ProcessingChain on noise bursts at 48 kHz and checks two things: no processing block
 * allocates memory, even while timings change between blocks, and the smoothed gate and the output
 * are bit-identical for every block size. A first test makes sure the allocation counter sees both
 * operator new and FFTW's allocator, so that a zero count means something. Tests that count
 * allocations are skipped where counting is off.
 */
#include "product/processor/dsp/BoxFilterCascade.h"
#include "product/processor/dsp/DelayLine.h"
#include "product/processor/dsp/GainRamp.h"
#include "product/processor/dsp/GapHold.h"
#include "product/processor/dsp/GateDebounce.h"
#include "product/processor/dsp/SEventDetector.h"
#include "product/processor/dsp/SampleFunctions.h"
#include "product/processor/dsp/SegmentPeakLookahead.h"

#include "common/AllocationCounter.h"
#include "ProcessingChain.h"
#include "TestSignals.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <memory>

using namespace zelk;

namespace
{
using Chain = kestra_test::ProcessingChain;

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
    // The vector and its owning pointer plus the FFTW block give at least two counted allocations.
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
        // Only whole 512-sample blocks go through, and any remainder is left out.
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
    // Block size 1 is the reference. More than 10000 samples must have an open gate, so the
    // comparison is not one between all-zero gates.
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
