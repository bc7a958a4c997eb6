// Plane registration: each colour plane of a C24 region is moved by its own
// whole-pixel offset (positive dx to the right, positive dy down); the band
// the move uncovers repeats the plane's nearest edge pixel. Works in place.
#pragma once
#include "YROI.h"

void ClrRegisterPlanes(YROIC24* src, YROIC24* dst, int dx0, int dx1, int dx2, int dy0, int dy1, int dy2);
