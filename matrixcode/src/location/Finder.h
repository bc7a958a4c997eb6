// Finder-pattern measures of the known-size location: the correlation of a
// (W + 2) x (H + 2) window's two border rings with the ideal pattern, and
// the module-to-pixel transform shared by the location steps.
#pragma once
#include "YMatrixCode.h"

namespace lumarix::mxc {

// Border model of the window: 1 (dark) / 0 (light) for border position
// (column c, row r) of the (W + 2) x (H + 2) window; -1 inside.
int FinderModel(int W, int H, int c, int r);

// Threshold halfway between the mean dark and light finder modules of the
// window whose top-left module is (column, row) of a 1 pixel/module image.
unsigned FinderThreshold(YROIBW8& image, int W, int H, int column, int row);

// Pearson correlation of the window's border values with the model (no
// contrast sign); 0 when either side has no spread.
float FinderScore(YROIBW8& image, int W, int H, int column, int row);

// Module-to-pixel transform of the last location step (process-wide).
struct Transform {
  float x0, y0, ax, ay, bx, by;
};
Transform& LastTransform();
Transform MakeTransform(float cx, float cy, float theta, float s, float pX, float pY, int w, int h, int k);

}  // namespace lumarix::mxc
