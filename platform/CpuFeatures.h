#pragma once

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
