#pragma once

#include "platform/AlignedBuffer.h"
#include "platform/RealFft.h"

namespace zelk
{
/** Periodicity and fundamental of one frame by the YIN method: the
    difference function comes from an FFT autocorrelation, corrected for the
    shrinking overlap of the two frame parts at longer lags.

    setFrameSize() allocates (call it while preparing); analyse() allocates
    nothing and runs on the audio thread. Where the processor has AVX2, the
    passes over the lags take eight at a time instead of four from frames of
    16 on; the choice is made with the frame size, so one analyser gives the
    same results for the same frame. */
class YinAnalyser
{
public:
    static constexpr int minFrameSize = 8;
    static constexpr int maxFrameSize = 32768;

    struct Result
    {
        float frequency = 0.0f; // cycles per sample (normalised frequency)
        float periodicity = 0.0f; // 0 (no period found) .. 1 (exactly periodic)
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

    /** The analyser's own frame buffer, N samples: a caller that assembles
        its frame there (instead of handing one to analyse()) saves a copy,
        then calls analyseFrameBuffer(). Null while empty. */
    [[nodiscard]] float* getFrameBuffer() noexcept { return frameSize > 0 ? padded.data() : nullptr; }

    /** Analyses the N samples in the frame buffer (left unchanged). */
    [[nodiscard]] Result analyseFrameBuffer() noexcept;

    /** The spectrum of the last frame analysed, zero-padded to 2N: N + 1
        complex bins, interleaved as RealFft gives them. Bin 2m is bin m of
        the frame's own N-point transform. Valid until the next analysis;
        null while empty. */
    [[nodiscard]] const float* getPaddedSpectrum() const noexcept { return frameSize > 0 ? spectrum.data() : nullptr; }

private:
    void release() noexcept;

    platform::RealFft fft; // size 2N
    platform::AlignedBuffer<float> padded; // 2N: the frame, then zeros (the forward transform leaves its input alone)
    platform::AlignedBuffer<float> spectrum; // N + 1 complex values, interleaved: the padded frame's transform
    platform::AlignedBuffer<float> power; // N + 1 complex values: the power spectrum, destroyed by the inverse
    platform::AlignedBuffer<float> autocorrelation; // 2N: r(t), then the difference D(t) for t < N/2
    platform::AlignedBuffer<float> cmnd; // N/2 (and a little padding): cumulative mean normalised difference
    platform::AlignedBuffer<float> overlapWeight; // N/2 + 1: overlap correction per lag
    int frameSize = 0;
    bool wide = false; // the AVX2 passes, chosen with the frame size
};
} // namespace zelk
