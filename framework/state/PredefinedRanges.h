#pragma once

#include "framework/state/ParameterRangeOnOff.h"

namespace zelk::pr
{
/** The framework's switch range (0..1, off by default), built when the module
    loads and never changed afterwards; read from any thread. */
extern ParameterRangeOnOff onOff;
} // namespace zelk::pr
