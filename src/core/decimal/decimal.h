// The decimal area in one include: the value type, its text, float, and
// arithmetic operations, rounding, serialized state, grains and recorded
// amounts.
#pragma once

#include "decimal/arithmetic.h"
#include "decimal/decimal_error.h"
#include "decimal/float_convert.h"
#include "decimal/format.h"
#include "decimal/grains.h"
#include "decimal/parse.h"
#include "decimal/power.h"
#include "decimal/recorded.h"
#include "decimal/state.h"
#include "decimal/truncate.h"
#include "decimal/value.h"
