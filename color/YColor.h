// The colour library: colour systems and conversions, lookups, components,
// Bayer and 4:2:2 formats, calibration, white balance and classification.
#pragma once
#include "Orva.h"
#if __has_include("ClrTypes.h")
#include "ClrTypes.h"
#endif
#if __has_include("ClrConvert.h")
#include "ClrConvert.h"
#endif
#if __has_include("ClrLookup.h")
#include "ClrLookup.h"
#endif
#if __has_include("ClrComponents.h")
#include "ClrComponents.h"
#endif
#if __has_include("ClrVectors.h")
#include "ClrVectors.h"
#endif
#if __has_include("ClrTransform.h")
#include "ClrTransform.h"
#endif
#if __has_include("ClrFormats.h")
#include "ClrFormats.h"
#endif
#if __has_include("ClrRegister.h")
#include "ClrRegister.h"
#endif
#if __has_include("ClrCalibration.h")
#include "ClrCalibration.h"
#endif
#if __has_include("ClrClassify.h")
#include "ClrClassify.h"
#endif
