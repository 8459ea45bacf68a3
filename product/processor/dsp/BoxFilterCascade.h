#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zelk
{
/** Three moving averages in series whose lengths add up to n + 2, so that a
    0-to-1 step of the gate becomes a smooth (piecewise quadratic) transition
    of n samples.

    Samples are held as 64-bit fixed-point values (47 fractional bits,
    divided by the stage length), so each running sum is exactly the stage's
    average and never drifts over hours of running.

    setLength() allocates only when a stage grows beyond what it has held (or
    been reserved) before; process() and reset() never allocate. Audio
    thread, in place. */
class BoxFilterCascade
{
public:
    static constexpr int maxLength = 1 << 20; // samples

    BoxFilterCascade();

    /** The transition length in samples, clamped to 1..maxLength. A stage
        whose length changes carries its current average over, so the output
        stays continuous. */
    void setLength (int samples);
    [[nodiscard]] int getLength() const noexcept { return length; }

    /** Makes room for a transition of up to this many samples, so that later
        setLength() calls up to it never allocate. */
    void reserve (int samples);

    /** The length of stage 0, 1 or 2. */
    [[nodiscard]] int getStageLength (int stage) const noexcept;

    void process (float* block, int numSamples) noexcept;

    /** Every stage's sum and carried average 0, lead-in a full stage. */
    void reset() noexcept;

    /** The gate values this filter carries are 0..1; anything beyond this
        magnitude is clamped (and NaN read as 0) so the fixed-point sums
        cannot overflow. */
    static constexpr float maxMagnitude = 1024.0f;

private:
    struct BoxStage
    {
        std::vector<std::int64_t> taps; // fixed point, 47 fractional bits / L
        std::int64_t sum = 0; // the stage's average, 47 fractional bits
        double scale = 0.0; // 2^47 / L
        int writePos = 0;
        int leadIn = 0; // samples left that subtract carriedAverage instead of a tap
        std::int64_t carriedAverage = 0; // the average at the last length change, per tap
        // The most recent steadyTaps taps written all hold steadyValue (capped
        // at the stage length): once every tap holds it, a block of inputs
        // that converts to it leaves the sum, and so the output, unchanged.
        std::int64_t steadyValue = 0;
        int steadyTaps = 0;

        void setStageLength (int newLength);
        /** True when the block came out as one repeated value (so the next
            stage need not look at every input to know it is constant).
            inputConstant: the caller knows the block holds one value. */
        bool process (float* block, int numSamples, bool inputConstant) noexcept;
        void reset() noexcept;

    private:
        [[nodiscard]] bool holdsSteady (const float* block, int numSamples, bool inputConstant) const noexcept;
        void trackSteady (int firstPos, int numSamples) noexcept;
    };

    static constexpr int numStages = 3;
    std::array<BoxStage, numStages> stages;
    int length = 190; // three stages of 64 at construction
};
} // namespace zelk
