#pragma once

#include <cstdint>

namespace zelk::platform
{
/** The processor's floating-point control state. On x86-64 this is MXCSR;
    elsewhere the calls do nothing and the mode reads as 0. */
[[nodiscard]] std::uint32_t getFloatingPointMode() noexcept;
void setFloatingPointMode (std::uint32_t mode) noexcept;

inline constexpr std::uint32_t flushToZeroBit = 0x8000;      // MXCSR FTZ
inline constexpr std::uint32_t denormalsAreZeroBit = 0x0040; // MXCSR DAZ

/** Sets flush-to-zero and denormals-are-zero for its lifetime and restores
    the caller's mode afterwards, whatever path the scope leaves by. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
        : savedMode (getFloatingPointMode())
    {
        setFloatingPointMode (savedMode | flushToZeroBit | denormalsAreZeroBit);
    }

    ~ScopedFlushDenormals() noexcept { setFloatingPointMode (savedMode); }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    std::uint32_t savedMode;
};
} // namespace zelk::platform
