#pragma once

namespace zelk
{
/** Holds back short flickers of the detector's 0/1 gate: a closed gate opens
    after length consecutive detections (more when they are interrupted), an
    open gate closes after length + 1 consecutive non-detections. Output is
    always 0 or 1. Audio thread, in place. */
class GateDebounce
{
public:
    static constexpr int maxLength = 1 << 20; // samples; keeps the ramp step well above rounding

    /** The window length in samples, clamped to 1..maxLength. */
    void setLength (int samples) noexcept;
    [[nodiscard]] int getLength() const noexcept { return length; }

    void process (float* block, int numSamples) noexcept;

    /** Closed gate, ramp at 0. */
    void reset() noexcept;

private:
    float ramp = 0.0f; // 0..1; crossing 0.5 switches the gate
    float gate = 0.0f; // 0 or 1
    int length = 480; // samples
};
} // namespace zelk
