// The base library: errors and trace, pixel types, images and regions of
// interest, vectors and object files, units, image files and drawing.
#pragma once
#include "YError.h"
#include "YTypes.h"
#include "Gdi.h"
#include "YUnits.h"
#include "YVectorTemplate.h"
#include "YGenericROI.h"
#include "YROI.h"
#include "YBaseImage.h"
#include "YVector.h"
#include "YPlotVectors.h"
#include "YImageFile.h"
#include "YLinearSolve.h"
#include "YDraw.h"
