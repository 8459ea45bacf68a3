#pragma once

#include "platform/AlignedBuffer.h"

namespace zelk
{
/** A table of window weights applied to a frame before its FFT. The periodic
    forms are used (the cosine's period is the length, not length - 1), as
    wanted for spectral analysis of overlapping frames. */
class WindowFunction
{
public:
    enum class Type
    {
        hann,
        hamming
    };

    /** Refills the table for the type and length; allocates, so call it while
        preparing. A length of 0 or less, or a failed allocation, leaves the
        table empty. Returns false then. */
    bool fill (Type newType, int newLength);

    /** data[i] *= table[i] for the table's length. */
    void apply (float* data) const noexcept;

    /** The window applied to a frame of the table's length N, done on the
        frame's transform instead: bins startBin..endBin-1 (within 0..N/2) of
        the windowed frame's transform go to out[2m], out[2m + 1]. Bin m of the
        frame's own transform is read at spectrum[2 stride m] (real) and the
        float after it (imaginary), interleaved as RealFft gives it: stride 1
        for the N-point transform, 2 for the transform of the frame
        zero-padded to 2N. A periodic cosine window is a three-bin convolution
        there, W(m) = a0 X(m) - a1/2 (X(m - 1) + X(m + 1)), with X(-1) and
        X(N/2 + 1) the conjugates of X(1) and X(N/2 - 1): the same values as
        apply() followed by a transform, up to rounding. */
    void applyToSpectrum (const float* spectrum, int stride, int startBin, int endBin, float* out) const noexcept;

    /** The two weights of that convolution: W(m) = centre X(m) - side
        (X(m - 1) + X(m + 1)). */
    struct SpectrumKernel
    {
        float centre = 0.0f;
        float side = 0.0f;
    };
    [[nodiscard]] SpectrumKernel getSpectrumKernel() const noexcept { return kernel; }

    /** Bin m (within 0..N/2) of applyToSpectrum(), alone: the same
        operations, so the same bits. Bins outside, or an empty table, give
        0. */
    void windowedBin (const float* spectrum, int stride, int m, float& re, float& im) const noexcept
    {
        // Bins beyond either end mirror as conjugates: bin -1 is bin 1, bin
        // N/2 + 1 is bin N/2 - 1.
        const int last = length / 2; // the Nyquist bin
        if (length < 2 || stride < 1 || m < 0 || m > last)
        {
            re = im = 0.0f;
            return;
        }

        const auto step = 2 * (std::size_t) stride;
        const auto reAt = [&] (int bin) noexcept { return spectrum[step * (std::size_t) bin]; };
        const auto imAt = [&] (int bin) noexcept { return spectrum[step * (std::size_t) bin + 1]; };

        const int below = m > 0 ? m - 1 : 1;
        const int above = m < last ? m + 1 : last - 1;
        const auto belowIm = m > 0 ? imAt (below) : -imAt (below);
        const auto aboveIm = m < last ? imAt (above) : -imAt (above);
        const auto sumRe = reAt (below) + reAt (above);
        const auto sumIm = belowIm + aboveIm;

        re = kernel.centre * reAt (m) - kernel.side * sumRe;
        im = kernel.centre * imAt (m) - kernel.side * sumIm;
    }

    [[nodiscard]] const float* getTable() const noexcept { return table.data(); }
    [[nodiscard]] int getLength() const noexcept { return length; }
    [[nodiscard]] Type getType() const noexcept { return type; }

private:
    void setKernel() noexcept;

    platform::AlignedBuffer<float> table;
    Type type = Type::hamming;
    int length = 0;
    SpectrumKernel kernel;
};
} // namespace zelk
