// The caliper box of a convex polygon: the box of least width around it.
// The Feret features of the analysis are this box of an object's convex
// hull; a library that needs the hull as well measures both on one hull.
#pragma once
#include "YObject.h"

namespace lumarix::blobs {

// Width (the least caliper distance), height (the extent along the winning
// edge), centre and angle in radians of the polygon's vertices, listed
// counterclockwise on screen. 32767 for an empty polygon (nothing written).
short FeretBox(YPathVector* polygon, float& width, float& height, float& centreX, float& centreY, float& angle);

}  // namespace lumarix::blobs
