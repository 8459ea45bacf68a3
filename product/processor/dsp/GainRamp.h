#pragma once

namespace zelk
{
/** A gain that moves linearly to each new target over a fixed time (10 ms
    once prepared), applied to a set of channels. After a full ramp the gain
    equals the target exactly. Audio thread, except prepare(). */
class GainRamp
{
public:
    /** Sets the ramp time to 10 ms at this rate and jumps to the target. A rate
        that is not a positive number counts as 44100 Hz. */
    void prepare (double sampleRate) noexcept;

    /** Starts a ramp of the full length from the current gain; nothing when
        the target is unchanged. A gain that is not finite counts as 0. */
    void setTarget (float gain) noexcept;

    /** Multiplies numSamples samples of each of the numChannels channels by the
        ramping gain; null channels are skipped, and so are samples at rest on
        a gain of exactly 1. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    [[nodiscard]] float getCurrentGain() const noexcept { return current; }
    [[nodiscard]] float getTargetGain() const noexcept { return target; }
    /** Samples of a full ramp. */
    [[nodiscard]] int getLength() const noexcept { return (int) length; }

private:
    double sampleRate = 44100.0;
    float rampTime = 0.002f; // seconds
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f; // gain per sample
    float remaining = 0.0f; // whole samples left
    float length = 88.0f; // whole samples
};
} // namespace zelk
