#pragma once

#include <vector>

namespace zelk
{
/** A whole-sample delay on a power-of-two ring. After every setDelay() or
    reset() it outputs delay zeros before the delayed input, so stale ring
    content is never heard. A delay of 0 passes the block through.

    setDelay() allocates only when the delay grows beyond what the ring has
    held (or been reserved) before; process() and reset() never allocate.
    Audio thread, in place. */
class DelayLine
{
public:
    static constexpr int maxDelay = 1 << 22; // samples (over 10 s at 384 kHz)

    /** Samples, clamped to 0..maxDelay. Nothing happens when it is unchanged. */
    void setDelay (int samples);
    [[nodiscard]] int getDelay() const noexcept { return delay; }

    /** Makes room for delays up to this many samples, so that later
        setDelay() calls up to it never allocate. */
    void reserve (int samples);

    void process (float* block, int numSamples) noexcept;

    /** Starts the zeros of the delay again. */
    void reset() noexcept
    {
        preRoll = delay;
        writePos = 0;
    }

private:
    std::vector<float> ring; // a power of two at least delay long, empty for 0
    int delay = 0;
    int mask = 0;
    int preRoll = 0; // zeros still to output
    int writePos = 0;
};
} // namespace zelk
