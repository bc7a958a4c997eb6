// The image-processing library: point operators, statistics, thresholds,
// lookups, conversions and the path, peak, histogram and image vectors.
// Brings in the base library's API too.
#pragma once
#include "Orva.h"
#include "ImgVectors.h"
#include "ImgArith.h"
#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "ImgLinearAlgebra.h"
#include "ImgLookup.h"
#include "ImgGainOffset.h"
#include "ImgProfile.h"
#include "ImgConvert.h"
#include "ImgMirror.h"
#include "ImgCorrelation.h"
#include "ImgFocus.h"
#include "ImgAverage.h"
#include "ImgHistogramOps.h"
#include "ImgGeometry.h"
#include "ImgFourier.h"
#include "ImgContour.h"
#include "ImgInterlace.h"
