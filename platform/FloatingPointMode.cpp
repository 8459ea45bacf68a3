/*
 * Reads and writes MXCSR through the SSE intrinsics on x86 builds; on other processors the mode
 * reads as 0 and setting it does nothing.
 */
#include "platform/FloatingPointMode.h"

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
    #include <xmmintrin.h>
    #define ZELK_HAS_MXCSR 1
#else
    #define ZELK_HAS_MXCSR 0
#endif

namespace zelk::platform
{
std::uint32_t getFloatingPointMode() noexcept
{
#if ZELK_HAS_MXCSR
    return _mm_getcsr();
#else
    // With 0 read and nothing written, ScopedFlushDenormals leaves the processor's mode as it was.
    return 0;
#endif
}

void setFloatingPointMode ([[maybe_unused]] std::uint32_t mode) noexcept
{
#if ZELK_HAS_MXCSR
    _mm_setcsr (mode);
#endif
}
} // namespace zelk::platform
