// The trace mode read back, so that code which changes it for a while can
// give the caller's mode back afterwards.
#pragma once
#include "YError.h"

Y_TRACE_MODE YGetTraceMode();
