// The image-processing library: point operators, statistics, thresholds,
// lookups, conversions and the path, peak, histogram and image vectors.
// Brings in the base library's API too.
#pragma once
#include "Orva.h"
#if __has_include("ImgVectors.h")
#include "ImgVectors.h"
#endif
#if __has_include("ImgArith.h")
#include "ImgArith.h"
#endif
#if __has_include("ImgStatistics.h")
#include "ImgStatistics.h"
#endif
#if __has_include("ImgThreshold.h")
#include "ImgThreshold.h"
#endif
#if __has_include("ImgLinearAlgebra.h")
#include "ImgLinearAlgebra.h"
#endif
#if __has_include("ImgLookup.h")
#include "ImgLookup.h"
#endif
#if __has_include("ImgGainOffset.h")
#include "ImgGainOffset.h"
#endif
#if __has_include("ImgProfile.h")
#include "ImgProfile.h"
#endif
#if __has_include("ImgConvert.h")
#include "ImgConvert.h"
#endif
