// The colour library: colour systems and conversions, lookups, components,
// Bayer and 4:2:2 formats, calibration, white balance and classification.
#pragma once
#include "Orva.h"
#include "ClrTypes.h"
#include "ClrConvert.h"
#include "ClrLookup.h"
#include "ClrComponents.h"
#include "ClrVectors.h"
#include "ClrTransform.h"
#include "ClrFormats.h"
#include "ClrRegister.h"
#include "ClrCalibration.h"
#include "ClrClassify.h"
#include "ClrConstants.h"
