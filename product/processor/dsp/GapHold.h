#pragma once

#include <cstdint>

namespace zelk
{
/** Fills gaps of up to the hold length between non-zero gate values with the
    last non-zero value; longer gaps keep their first holdLength samples
    filled. Audio thread, in place. */
class GapHold
{
public:
    /** Samples (the crossfade length); negative counts as 0. */
    void setHoldLength (int samples) noexcept { holdLength = samples > 0 ? samples : 0; }
    [[nodiscard]] int getHoldLength() const noexcept { return holdLength; }

    void process (float* block, int numSamples) noexcept;

    /** Held value 0, counter 0. */
    void reset() noexcept
    {
        held = 0.0f;
        counter = 0;
    }

private:
    float held = 0.0f;
    std::int64_t counter = 0; // samples since the last non-zero value
    int holdLength = 0;
};
} // namespace zelk
