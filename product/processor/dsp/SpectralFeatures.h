#pragma once

#include "product/processor/dsp/WindowFunction.h"

namespace zelk
{
/** out[k] = sqrt (re[k]^2 + im[k]^2) * scale for k = 0..count-1. out may be
    re or im. */
void computeMagnitudes (const float* re, const float* im, float* out, int count, float scale) noexcept;

struct CentroidResult
{
    float centroid = 0.0f; // Hz; 0 when the bins hold no magnitude
    double magnitudeSum = 0.0; // sum of the magnitudes that were weighed
};

/** The magnitude-weighted mean frequency of bins startBin..endBin-1 of a
    spectrum of count bins spanning 0 Hz to sampleRate / 2. An endBin that is
    negative or beyond count means count; a negative startBin means 0. */
[[nodiscard]] CentroidResult spectralCentroid (const float* magnitudes,
    int count,
    double sampleRate,
    int startBin,
    int endBin) noexcept;

/** The same centroid over the magnitudes of an interleaved spectrum (re, im
    of count bins) scaled by scale, as computeMagnitudes() would make them,
    without storing them: exactly the result of the two calls. */
[[nodiscard]] CentroidResult spectralCentroidOfSpectrum (const float* spectrum,
    int count,
    double sampleRate,
    int startBin,
    int endBin,
    float scale) noexcept;

/** The same centroid over the spectrum as window.applyToSpectrum (spectrum,
    stride, ...) leaves it, without storing that: exactly the result of
    applyToSpectrum() over the bounds, then spectralCentroidOfSpectrum() with
    count = N/2 + 1 (N the window's length), whichever vector form runs. An
    empty window gives 0. */
[[nodiscard]] CentroidResult spectralCentroidOfWindowedSpectrum (const float* spectrum,
    int stride,
    const WindowFunction& window,
    double sampleRate,
    int startBin,
    int endBin,
    float scale) noexcept;
} // namespace zelk
