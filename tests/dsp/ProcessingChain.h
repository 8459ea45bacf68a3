#pragma once

// The DSP kit's objects chained the way the product processor chains them,
// shared by the kit's tests and its benchmark.

#include "product/processor/dsp/BoxFilterCascade.h"
#include "product/processor/dsp/DelayLine.h"
#include "product/processor/dsp/GainRamp.h"
#include "product/processor/dsp/GapHold.h"
#include "product/processor/dsp/GateDebounce.h"
#include "product/processor/dsp/SEventDetector.h"
#include "product/processor/dsp/SampleFunctions.h"
#include "product/processor/dsp/SegmentPeakLookahead.h"

#include <cstddef>
#include <vector>

namespace kestra_test
{
// The kit's objects chained the way the product processor chains them, on a
// mono signal: detector, line-up and window delays, debounce, the S-Range
// look-ahead, gap hold, complement and both crossfade filters, level ramps.
struct ProcessingChain
{
    static constexpr int maxBlock = 1024;

    zelk::SEventDetector detector;
    zelk::DelayLine lineUpDelay, windowDelay, gateLookahead, signalLookahead;
    zelk::GateDebounce debounce;
    zelk::SegmentPeakLookahead peakLookahead;
    zelk::GapHold gapHold;
    zelk::BoxFilterCascade gateFilter, complementFilter;
    zelk::GainRamp sRamp, nonSRamp;
    std::vector<float> gate, complement, peak, sPart;

    explicit ProcessingChain (double rate)
    {
        detector.setSampleRate (rate);
        detector.setFrameSize (1024);
        detector.levelOn = zelk::dbToGain (-86.0f);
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
        zelk::invertGate (complement.data(), gate.data(), n);
        gateFilter.process (gate.data(), n);
        complementFilter.process (complement.data(), n);
        for (int i = 0; i < n; ++i)
        {
            sPart[(std::size_t) i] = x[i] * gate[(std::size_t) i];
            x[i] *= complement[(std::size_t) i];
        }
        nonSRamp.setTarget (zelk::dbToGain (-3.0f));
        sRamp.setTarget (zelk::dbToGain (-12.0f));
        float* nonS[] = { x };
        float* s[] = { sPart.data() };
        nonSRamp.process (nonS, 1, n);
        sRamp.process (s, 1, n);
        zelk::addBuffers (x, x, sPart.data(), n);
    }
};
} // namespace kestra_test
