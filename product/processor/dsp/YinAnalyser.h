#pragma once

#include "platform/AlignedBuffer.h"
#include "platform/RealFft.h"

namespace zelk
{
/** Periodicity and fundamental of one frame by the YIN method: the
    difference function comes from an FFT autocorrelation, corrected for the
    shrinking overlap of the two frame parts at longer lags.

    setFrameSize() allocates (call it while preparing); analyse() allocates
    nothing and runs on the audio thread. */
class YinAnalyser
{
public:
    static constexpr int minFrameSize = 8;
    static constexpr int maxFrameSize = 32768;

    struct Result
    {
        float frequency = 0.0f; // cycles per sample (normalised frequency)
        float periodicity = 0.0f; // 0 (no period found) .. 1 (exactly periodic)
        double sumOfSquares = 0.0; // of the frame's samples (each square in single precision)
    };

    YinAnalyser() = default;
    explicit YinAnalyser (int initialFrameSize) { setFrameSize (initialFrameSize); }

    /** The frame size N is rounded to the nearest power of two within
        8..32768; 0 or less, or a failed allocation, leaves the analyser
        empty. Lags up to N/2 are searched. Returns isReady(). */
    bool setFrameSize (int frameSize);

    [[nodiscard]] bool isReady() const noexcept { return frameSize > 0; }
    [[nodiscard]] int getFrameSize() const noexcept { return frameSize; }

    /** Analyses N samples. An empty analyser gives a periodicity of 0. */
    [[nodiscard]] Result analyse (const float* frame) noexcept;

private:
    void release() noexcept;

    platform::RealFft fft; // size 2N
    platform::AlignedBuffer<float> autocorrelation; // 2N: r(t), then the difference D(t) for t < N/2
    platform::AlignedBuffer<float> cmnd; // N/2 (and a little padding): cumulative mean normalised difference
    platform::AlignedBuffer<float> energy; // N/2: head(t) + tail(t) energies
    platform::AlignedBuffer<float> overlapWeight; // N/2: overlap correction per lag
    platform::AlignedBuffer<float> spectrum; // N + 1 complex values, interleaved
    int frameSize = 0;
};
} // namespace zelk
