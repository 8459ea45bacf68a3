#pragma once

// Code with an AVX2 form builds that form function by function (the rest of
// the build stays SSE2, for every x86-64 processor) and runs it only where
// hasAvx2() says so. ZELK_AVX2_FORMS is 1 where the compiler can build such
// functions (with <immintrin.h>); ZELK_AVX2_TARGET marks one.
#if defined(__GNUC__) && defined(__x86_64__)
    #define ZELK_AVX2_FORMS 1
    #define ZELK_AVX2_TARGET __attribute__ ((target ("avx2")))
#else
    #define ZELK_AVX2_FORMS 0
    #define ZELK_AVX2_TARGET
#endif

namespace zelk::platform
{
/** Whether this processor, and the system's saving of its registers, allow
    AVX2 code: asked of the processor once per process. Code that has an
    AVX2 form beside its SSE2 one picks it where this says so, and keeps its
    choice for as long as its sizes stay set, so that its results never
    change in the middle. */
[[nodiscard]] bool hasAvx2() noexcept;

/** For tests that reach the SSE2 forms on an AVX2 machine: false makes
    hasAvx2() answer false from now on (true gives the processor's answer
    again). Objects set up before keep their choice. */
void allowAvx2 (bool allowed) noexcept;
} // namespace zelk::platform
