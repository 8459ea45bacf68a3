#pragma once

#include "platform/AlignedBuffer.h"
#include "product/processor/dsp/WindowFunction.h"
#include "product/processor/dsp/YinAnalyser.h"

#include <algorithm>
#include <atomic>

namespace zelk
{
/** One feature of the detector as it is used per sample: it moves linearly to
    each new analysis over one hop. remaining and length hold whole numbers. */
struct FeatureRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f; // per sample
    float remaining = 0.0f; // samples left to the target
    float length = 44.0f; // samples of one ramp (the hop)

    void jumpTo (float value) noexcept
    {
        current = target = value;
        remaining = 0.0f;
    }

    void retarget (float newTarget) noexcept
    {
        if (newTarget != target)
        {
            target = newTarget;
            remaining = length;
            step = (target - current) / length;
        }
    }

    void advance() noexcept
    {
        if (remaining > 0.0f)
        {
            remaining -= 1.0f;
            current = target - remaining * step;
        }
    }

    /** The value after `count` calls of advance(), without changing the
        ramp: the same bits (remaining holds whole numbers of samples, which
        it counts down exactly). */
    [[nodiscard]] float valueAfter (int count) const noexcept
    {
        if (count <= 0 || remaining <= 0.0f)
            return current;
        return target - (remaining - std::min ((float) count, remaining)) * step;
    }

    /** `count` calls of advance() at once. */
    void advanceBy (int count) noexcept
    {
        if (count <= 0 || remaining <= 0.0f)
            return;
        remaining -= std::min ((float) count, remaining);
        current = target - remaining * step;
    }
};

/** The peak of one detector feature since the editor last looked. Written by
    the audio thread at the end of every block, read and restarted by the
    processor's timer on the message thread. */
struct FeatureMeter
{
    std::atomic<bool> restart { true };
    std::atomic<float> peak { 0.0f };

    /** Message thread: the peak so far; the next block starts a new one. */
    float readAndRestart() noexcept
    {
        restart.store (true, std::memory_order_relaxed);
        return peak.load (std::memory_order_relaxed);
    }

    /** Audio thread, once per block. */
    void update (float blockPeak) noexcept
    {
        if (restart.exchange (false, std::memory_order_relaxed))
            peak.store (blockPeak, std::memory_order_relaxed);
        else if (blockPeak > peak.load (std::memory_order_relaxed))
            peak.store (blockPeak, std::memory_order_relaxed);
    }
};

/** Marks, sample by sample, where the mono detection signal is inside a
    sibilant event.

    Every hop (1 ms) it analyses the last frameSize samples for level (RMS),
    noisiness (from YIN's periodicity) and brightness (spectral centroid).
    Each feature drives a gate with hysteresis; the output is 1 while all
    three are open. A new analysis takes effect from the sample after the one
    that completed the hop, whatever the block size.

    setSampleRate() and setFrameSize() allocate and run while preparing;
    process() runs on the audio thread and allocates nothing. */
class SEventDetector
{
public:
    static constexpr int minFrameSize = 16;
    static constexpr int maxFrameSize = 16384;

    SEventDetector();

    /** Changes the hop (floor of 1 ms, at least 1 sample) and the ramp
        lengths when the rate changes; always resets. A rate that is not a
        positive number counts as 44100 Hz. */
    void setSampleRate (double rate);

    /** The analysis frame: rounded to the nearest power of two within
        16..16384. Re-creates the FFTs and the window when it changes, then
        resets. 0 or less (or a failed allocation) leaves the detector not
        ready: process() then outputs zeros. */
    void setFrameSize (int size);

    /** Clears the signal state (frame ring, features, gates). Thresholds,
        meters and expertBrightness are kept. */
    void reset() noexcept;

    /** Audio thread. output[i] is 1 inside an S event, else 0. output may be
        input. */
    void process (const float* input, float* output, int numSamples) noexcept;

    /** One analysis of the frame ring; process() calls it once per hop.
        Public so that its cost can be measured on its own. */
    void analyseFrame() noexcept;

    [[nodiscard]] bool isReady() const noexcept { return frameSize > 0; }
    [[nodiscard]] int getFrameSize() const noexcept { return frameSize; }
    [[nodiscard]] int getHop() const noexcept { return hop; }
    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }

    // Gate thresholds, written by the processor before every block (audio
    // thread). Each gate opens above its "on" value and stays open while at
    // least its "off" value.
    float noiseOn = 0.8f, noiseOff = 0.7f; // noisiness 0..1
    float levelOn = 0.000251188f, levelOff = 0.0001f; // linear RMS (-72 dB, -80 dB)
    float brightOn = 0.2f, brightOff = 0.1f; // centroid / 12 kHz, 0..1

    /** Samples since the last analysis. The processor may set it before a
        block to put the analyses on host positions that are multiples of the
        hop; a negative value delays the next analysis by that much. */
    int framePhase = 0;

    /** When set, the brightness meter measures in every sample, not only
        where the level and noise gates are open. Audio thread. */
    bool expertBrightness = false;

    FeatureMeter levelMeter; // linear RMS
    FeatureMeter noisinessMeter; // 0..1, measured while the level gate is open
    FeatureMeter brightnessMeter; // 0..1

private:
    struct BlockPeaks
    {
        float level = 0.0f, noisiness = 0.0f, brightness = 0.0f;
    };

    void runGates (float* output, int count, BlockPeaks& peaks) noexcept;
    [[nodiscard]] bool runSteadyGates (float* output, int count, BlockPeaks& peaks) noexcept;
    void releaseFrame() noexcept;

    // Signal state; audio thread between prepares.
    int frameWritePos = 0;
    int frameSize = 0;
    int hop = 44;
    double sampleRate = 44100.0;

    bool noiseGateOpen = false;
    bool levelGateOpen = false;
    bool brightGateOpen = false;

    FeatureRamp brightnessRamp;
    FeatureRamp levelRamp;
    FeatureRamp noisinessRamp;

    // The level's sum of squares, kept per block of the ring: an analysis
    // sums again only the blocks written since the one before.
    void updateBlockSquares() noexcept;
    [[nodiscard]] double frameSumOfSquares() const noexcept;

    platform::AlignedBuffer<float> frameRing; // the last frameSize inputs, circular
    platform::AlignedBuffer<double> blockSquares; // per squaresBlock samples of the ring: the sum of their squares
    int squaresBlock = 16;
    int unsummedFrom = 0; // ring position of the first sample written since the blocks were summed
    int unsummedCount = 0; // samples written since then (at most frameSize)
    WindowFunction window;
    // Its transform of the frame zero-padded to twice the length also gives
    // the frame's own spectrum (every other bin), so the brightness needs no
    // transform of its own: the window is applied to that spectrum.
    YinAnalyser yin { 1024 };
};
} // namespace zelk
