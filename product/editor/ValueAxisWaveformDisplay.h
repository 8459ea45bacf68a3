#pragma once

#include "framework/gui/DisplayAxisLinear.h"

namespace zelk
{
/** The waveform display's amplitude axis: a signed amplitude maps to a signed
    position on a dB scale, silence at the centre, full scale + 6 dB at the
    edges. Positions run from -1 at `min` to +1 at `max` like a linear axis;
    the dB shaping happens before the linear step. Message thread. */
class ValueAxisWaveformDisplay : public DisplayAxisLinear
{
public:
    ValueAxisWaveformDisplay() = default;
    ~ValueAxisWaveformDisplay() override = default;

    void valuesToPixels (const double* values, float* pixels, int count) override;
    void pixelsToValues (const float* pixels, double* values, int count) override;
    void valuesToPixels (const float* values, float* pixels, int count) override;
    void pixelsToValues (const float* pixels, float* values, int count) override;

    /** -36 dB, added to every magnitude so that silence sits at the centre. */
    float floorGain = 0.015848925f;
    /** The dB span from the centre to the edge: 36 + 20 log10 (1 + floorGain). */
    float dbRange = 36.136566f;
    float inverseDbRange = 0.027672801f;
    /** -6 dB, applied to the amplitude first, so that +6 dBFS reaches the edge. */
    float gainScale = 0.50118715f;
    float inverseGainScale = 1.9952626f;

    /** The dB that the centre stands for, below 0 dBFS. */
    static constexpr float centreDb = 36.0f;

private:
    [[nodiscard]] double toPosition (double value) const noexcept;
    [[nodiscard]] double toValue (float pixel) const noexcept;
};
} // namespace zelk
