#pragma once

#include "platform/AlignedBuffer.h"

#include <algorithm>
#include <cstring>

/** The dry input of one main channel, held on a power-of-two ring until it
    has aged by the plug-in's latency. A block is written at the write
    position, the block delayed by the latency is read back from behind it,
    and only then does the write position move on, so a latency shorter than
    the block takes part of its samples from the same block.

    grow() allocates and runs while preparing; write(), readDelayed() and
    advance() run on the audio thread and never allocate. */
class DryRing
{
public:
    /** Makes room for at least minimumSize samples (a power of two; the ring
        never shrinks), then clears it. False, with an empty ring, when the
        memory is not there. */
    bool grow (int minimumSize)
    {
        if (minimumSize > size)
        {
            int newSize = 1;
            while (newSize < minimumSize && newSize < (1 << 30))
                newSize <<= 1;

            if (! data.allocate (static_cast<std::size_t> (newSize)))
            {
                size = mask = 0;
                writePos = 0;
                return false;
            }
            size = newSize;
            mask = newSize - 1;
        }

        data.zero();
        writePos = 0;
        return size > 0;
    }

    [[nodiscard]] int getSize() const noexcept { return size; }

    /** Copies the block in at the write position, wrapping; the position stays. */
    void write (const float* block, int numSamples) noexcept
    {
        copyIn (writePos, block, numSamples);
    }

    /** The numSamples samples that start delay samples before the write position. */
    void readDelayed (float* destination, int numSamples, int delay) const noexcept
    {
        copyOut ((writePos - delay) & mask, destination, numSamples);
    }

    void advance (int numSamples) noexcept { writePos = (writePos + numSamples) & mask; }

private:
    void copyIn (int position, const float* source, int numSamples) noexcept
    {
        const auto first = std::min (numSamples, size - position);
        std::memcpy (data.data() + position, source, sizeof (float) * static_cast<std::size_t> (first));
        std::memcpy (data.data(), source + first, sizeof (float) * static_cast<std::size_t> (numSamples - first));
    }

    void copyOut (int position, float* destination, int numSamples) const noexcept
    {
        const auto first = std::min (numSamples, size - position);
        std::memcpy (destination, data.data() + position, sizeof (float) * static_cast<std::size_t> (first));
        std::memcpy (destination + first, data.data(), sizeof (float) * static_cast<std::size_t> (numSamples - first));
    }

    zelk::platform::AlignedBuffer<float> data;
    int size = 0;
    int mask = 0;
    int writePos = 0;
};
