#pragma once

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
} // namespace zelk
