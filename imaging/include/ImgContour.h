// Contour tracing: the boundary of a thresholded object followed from one
// of its pixels, as a chain of boundary pixels.
//
// A pixel is part of the object when its value is >= threshold (above) or
// <= threshold (below). The tracer follows the object's boundary clockwise
// or anticlockwise as displayed (y downwards), in 4- or 8-connexity. At the
// region's border it stops (code 106, a success that raises no trace, and an
// open path), treats the outside as background so the path closes along the
// border, or goes back from the first border contact in the other sense so
// that the path runs from one border contact to the other. Coordinates are
// relative to the region.
//
// Failures: 1009 bad mode (output untouched), 1400 no pixel memory, 1500
// start pixel not an object pixel (or outside the region), 1501 start pixel
// with no background neighbour, 1502 start pixel with no object neighbour.
#pragma once
#include "ImgVectors.h"
#include "YROI.h"
#include "YVector.h"

enum CONTOUR_MODE {
  IMG_CONTOUR_CLOCKWISE = 0,
  IMG_CONTOUR_CLOCKWISE_ALWAYS_CLOSED = 1,
  IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER = 2,
  IMG_CONTOUR_ANTICLOCKWISE = 3,
  IMG_CONTOUR_ANTICLOCKWISE_CONTINUE_IF_BORDER = 4,
  IMG_CONTOUR_ANTICLOCKWISE_ALWAYS_CLOSED = 5,
};
enum CONTOUR_THRESHOLD { IMG_CONTOUR_ABOVE_THRESHOLD = 0, IMG_CONTOUR_BELOW_THRESHOLD = 1 };
enum CONNEXITY { IMG_CONTOUR_CONNEXITY_4 = 0, IMG_CONTOUR_CONNEXITY_8 = 1 };

void ImgContour(YROIBW8* src, CONTOUR_MODE ContourMode, int StartX, int StartY, CONTOUR_THRESHOLD ThresholdMode,
                unsigned threshold, CONNEXITY ConnexityMode, YPathVector* path);
// Each point carries the direction code (0 east, 1 north-east ... 7
// south-east) of the move that leaves it when storeDirection is non-zero,
// else its pixel value.
void ImgContour(YROIBW8* src, CONTOUR_MODE ContourMode, int StartX, int StartY, CONTOUR_THRESHOLD ThresholdMode,
                unsigned threshold, CONNEXITY ConnexityMode, YBW8PathVector* path, int storeDirection);
// Points as (x, y, direction) groups of a type-1 vector; at most
// width x height / 8 points (then 1504). Returns the error code.
short ImgContour(YROIBW8* src, CONTOUR_MODE ContourMode, int StartX, int StartY, CONTOUR_THRESHOLD ThresholdMode,
                 unsigned threshold, CONNEXITY ConnexityMode, YVector* path);
