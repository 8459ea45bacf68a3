#pragma once

// Every range class of the framework and the predefined ranges, for code
// that uses several of them.
#include "framework/state/ParameterRange.h"
#include "framework/state/ParameterRangeEvenInt.h"
#include "framework/state/ParameterRangeFrequency.h"
#include "framework/state/ParameterRangeInt.h"
#include "framework/state/ParameterRangeLog.h"
#include "framework/state/ParameterRangeMidiNote.h"
#include "framework/state/ParameterRangeMixerGain.h"
#include "framework/state/ParameterRangeOnOff.h"
#include "framework/state/ParameterRangePower.h"
#include "framework/state/ParameterRangePowerSym.h"
#include "framework/state/PredefinedRanges.h"
