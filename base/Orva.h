// The base library: errors and trace, pixel types, images and regions of
// interest, vectors and object files, units, image files and drawing.
#pragma once
#include "YError.h"
#include "YTypes.h"
#include "Gdi.h"
#if __has_include("YUnits.h")
#include "YUnits.h"
#endif
#if __has_include("YVectorTemplate.h")
#include "YVectorTemplate.h"
#endif
#if __has_include("YGenericROI.h")
#include "YGenericROI.h"
#endif
#if __has_include("YROI.h")
#include "YROI.h"
#endif
#if __has_include("YBaseImage.h")
#include "YBaseImage.h"
#endif
#if __has_include("YVector.h")
#include "YVector.h"
#endif
#if __has_include("YPlotVectors.h")
#include "YPlotVectors.h"
#endif
#if __has_include("YImageFile.h")
#include "YImageFile.h"
#endif
#if __has_include("YLinearSolve.h")
#include "YLinearSolve.h"
#endif
#if __has_include("YDraw.h")
#include "YDraw.h"
#endif
