#pragma once

#include "product/processor/ProductRanges.h"
#include "product/processor/ProductStateIds.h"

/** The ranges through which the editor converts values and texts. They are
    the processor's own objects, not copies: both sides must agree to the
    last digit, and one set built at module load (and destroyed at unload)
    guarantees it. Read-only after load. The state identifiers are shared the
    same way (ProductStateIds). */
namespace EditorRanges
{
using ProductRanges::brightDarkRange;
using ProductRanges::crossfadeRange;
using ProductRanges::levelRange;
using ProductRanges::quietLoudRange;
using ProductRanges::sMaxRange;
using ProductRanges::sMinRange;
using ProductRanges::toneNoiseRange;
using ProductRanges::windowRange;
} // namespace EditorRanges
