#pragma once

namespace zelk
{
/** A fast 10^(dB / 20) in single precision (within about 0.0001 % of the
    exact value). The argument is clamped to minGainDb..maxGainDb, the span
    in which the result is a normal float; NaN gives the smallest gain. */
[[nodiscard]] float dbToGain (float decibels) noexcept;

inline constexpr float minGainDb = -758.0f; // dB
inline constexpr float maxGainDb = 764.0f; // dB

/** The fast 2^x behind dbToGain, for callers that work in octaves of gain.
    The argument is clamped to the octaves of minGainDb..maxGainDb; NaN gives
    the smallest value. */
[[nodiscard]] float fastExp2 (float octaves) noexcept;

/** The fast counterpart of dbToGain: 20 log10 (gain) in single precision
    (within about 0.01 dB); a gain that is not above 0 (or NaN) gives
    gainToDbFloor. */
[[nodiscard]] float gainToDb (float gain) noexcept;

inline constexpr float gainToDbFloor = -1000.0f; // dB

/** first[i] := 0.5 (first[i] + second[i]). */
void downmixToMono (float* first, const float* second, int numSamples) noexcept;

/** output[i] := 1 where gate[i] is 0, else 0. output may be gate. */
void invertGate (float* output, const float* gate, int numSamples) noexcept;

/** The number of leading samples that are gate values (non-zero) when
    nonZero is true, or gaps (0 of either sign, or NaN) when it is false. */
[[nodiscard]] int leadingRunOf (const float* samples, int numSamples, bool nonZero) noexcept;

/** destination[i] := a[i] + b[i]. destination may be a or b. */
void addBuffers (float* destination, const float* a, const float* b, int numSamples) noexcept;
} // namespace zelk
