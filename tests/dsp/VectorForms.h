#pragma once

// The DSP kit has AVX2 forms of some passes beside the SSE2 ones and picks
// them where the processor has AVX2. Tests of those passes run their body
// once per form this machine can run.

#include "platform/CpuFeatures.h"

#include <gtest/gtest.h>

namespace kestra_test
{
/** Runs body() with the AVX2 forms (where the processor has them), then with
    the SSE2 forms only; objects the body makes pick their form then. */
template <typename Body>
void forEachVectorForm (Body&& body)
{
    if (zelk::platform::hasAvx2())
    {
        SCOPED_TRACE ("AVX2 forms");
        body();
    }

    zelk::platform::allowAvx2 (false);
    {
        SCOPED_TRACE ("SSE2 forms");
        body();
    }
    zelk::platform::allowAvx2 (true);
}
} // namespace kestra_test
