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

    [[nodiscard]] const float* getTable() const noexcept { return table.data(); }
    [[nodiscard]] int getLength() const noexcept { return length; }
    [[nodiscard]] Type getType() const noexcept { return type; }

private:
    platform::AlignedBuffer<float> table;
    Type type = Type::hamming;
    int length = 0;
};
} // namespace zelk
