#include "framework/state/PredefinedRanges.h"

namespace zelk::pr
{
// Built at module load before any processor exists; 0..1, no unit, 3 digits,
// default 0 (the on/off range's defaults).
ParameterRangeOnOff onOff;
} // namespace zelk::pr
