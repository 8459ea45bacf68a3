#pragma once

#include <cstdint>
#include <type_traits>

namespace zelk
{
/** What sanitizeSamples keeps: the exponent field of the sample type (all ones
    is infinity or not-a-number, all zeros is zero or subnormal) and the largest
    magnitude a sample may have. */
template <typename SampleType>
struct SanitizeLimits
{
    static_assert (std::is_same_v<SampleType, float> || std::is_same_v<SampleType, double>,
        "samples are float or double");

    using Bits = std::conditional_t<std::is_same_v<SampleType, float>, std::uint32_t, std::uint64_t>;

    /** The IEEE-754 exponent bits of the sample type. */
    static constexpr Bits exponentBitsOfType = std::is_same_v<SampleType, float>
                                                   ? Bits (0x7f800000u)
                                                   : Bits (0x7ff0000000000000ull);

    /** `limitToUse` is a magnitude (a negative or not-a-number limit clamps to 0). */
    constexpr explicit SanitizeLimits (SampleType limitToUse) noexcept
        : limit (limitToUse)
    {
    }

    Bits exponentMask = exponentBitsOfType;
    SampleType limit;
};

/** The magnitude the audio path limits every sample to, before and after the
    product's processing (linear, 1 = full scale; about +60 dBFS). */
inline constexpr double audioPathSampleLimit = 1000.0;

/** Replaces every sample that is infinite, not a number, zero or subnormal by
    +0, then clamps every sample to -limit .. +limit. Works in place; any
    thread (the audio thread and the waveform display use it); never allocates.
    A null pointer or a count of 0 or less does nothing. */
void sanitizeSamples (float* samples, int numSamples, const SanitizeLimits<float>& limits) noexcept;
void sanitizeSamples (double* samples, int numSamples, const SanitizeLimits<double>& limits) noexcept;
} // namespace zelk
