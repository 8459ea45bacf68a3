#pragma once

#include "platform/AlignedBuffer.h"

namespace zelk::platform
{
/** A real FFT of size N, a power of two, both directions unscaled.

    The spectrum is in the complex-conjugate-symmetric layout: N + 2 floats
    holding the real and imaginary part of bins 0..N/2, interleaved
    (re0, im0, re1, im1, ...). Bin 0 and bin N/2 have a zero imaginary part.

    setSize() allocates and plans; call it while preparing, never on the audio
    thread. Several instances may be set up at the same time on different
    threads. Plans are measured: the first plan of each size in the process
    times FFTW's candidates (a bounded while, see maxPlanningSecondsPerPlan)
    and leaves the winner in FFTW's wisdom in memory, so every later plan of
    that size, in any instance, is made at once and is the same algorithm
    (same results, bit for bit). The transforms themselves allocate nothing and may run on the
    audio thread; one instance must not run transforms on two threads at once
    (the inverse uses the instance's scratch buffer). Buffers handed to the
    transforms are fastest when 64-byte aligned (AlignedBuffer); others are
    copied through the instance's own buffers. */
class RealFft
{
public:
    static constexpr int minOrder = 1; // N = 2
    static constexpr int maxOrder = 16; // N = 65536

    /** FFTW's bound on the measuring of one plan. The detector's sizes for
        one sample rate take two plans (a forward and an inverse of the frame
        padded to twice its length): well within half a second, once per
        process. */
    static constexpr double maxPlanningSecondsPerPlan = 0.16;

    RealFft() noexcept = default;
    explicit RealFft (int transformSize) { setSize (transformSize); }
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Sets up a transform of the power of two nearest to size (its order is
        log2 (size) rounded), kept within 2..65536. A size of 0 or less, or a
        failed allocation, leaves the transform empty (isReady() false).
        Returns isReady(). */
    bool setSize (int size);

    [[nodiscard]] bool isReady() const noexcept { return forwardPlan != nullptr; }
    [[nodiscard]] int getSize() const noexcept { return size; }
    /** N/2 + 1, the number of complex bins of the spectrum. */
    [[nodiscard]] int getNumBins() const noexcept { return size > 0 ? size / 2 + 1 : 0; }
    /** 1/N, the factor that makes inverse (forward (x)) equal to x. */
    [[nodiscard]] float getScale() const noexcept { return size > 0 ? 1.0f / (float) size : 0.0f; }

    /** N real samples in, N + 2 floats of spectrum out. Does nothing when the
        transform is empty. The input is not changed. */
    void forward (const float* input, float* spectrum) noexcept;

    /** N + 2 floats of spectrum in, N real samples out, unscaled: the result
        is N times the signal. The input is not changed. */
    void inverse (const float* spectrum, float* output) noexcept;

    /** The autocorrelation of numInput samples (at most N), zero-padded to
        N, written to output (N floats). For lags t = 0..N - numInput it is
        the linear r(t) = sum of x[j] x[j + t], with no lag folded over; the
        lags above hold the negative lags, r(N - t). With numInput = N/2 the
        lower half is linear. spectrum is scratch of N + 2 floats and is
        overwritten. */
    void autocorrelate (const float* input, int numInput, float* spectrum, float* output) noexcept;

    /** The rest of autocorrelate() for a spectrum that forward() has made:
        its power spectrum (scaled by 1/N) goes into scratch (N + 2 floats,
        overwritten) and the inverse of that into output (N floats). The
        spectrum itself is left as it is unless scratch is the spectrum. */
    void autocorrelationOfSpectrum (const float* spectrum, float* scratch, float* output) noexcept;

private:
    void destroyPlans() noexcept;

    // FFTW's plan type is an opaque pointer; kept as void* so that this header
    // does not pull FFTW into every includer.
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    AlignedBuffer<float> realBuffer; // N floats: planning and unaligned fallback
    AlignedBuffer<float> spectrumBuffer; // N + 2 floats: the inverse's scratch copy
    int size = 0;
    bool wide = false; // the power spectrum's AVX2 form, chosen with the size
};
} // namespace zelk::platform
