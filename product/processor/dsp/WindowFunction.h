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

    [[nodiscard]] const float* getTable() const noexcept { return table.data(); }
    [[nodiscard]] int getLength() const noexcept { return length; }
    [[nodiscard]] Type getType() const noexcept { return type; }

private:
    platform::AlignedBuffer<float> table;
    Type type = Type::hamming;
    int length = 0;
};
} // namespace zelk
