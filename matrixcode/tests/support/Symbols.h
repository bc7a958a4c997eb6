// Test fixtures: Data Matrix module grids written by the outside encoder
// (libdmtx), an ECC 000-140 encoder written for the tests, and rendering of
// a grid into an image at any pitch, angle and place.
#pragma once
#include <string>
#include <vector>

#include "YBaseImage.h"

namespace mxtest {

struct Grid {
  int width = 0, height = 0;
  std::vector<unsigned char> dark;  // row-major, 1 = ink
  bool At(int c, int r) const { return dark[static_cast<std::size_t>(r * width + c)] != 0; }
};

// ECC 200 symbol of size index 0..29 (10x10 .. 16x48 in the reader's
// order) holding `text`, written by libdmtx with the given scheme (its
// DmtxScheme value; -2 automatic). Empty grid when the peer is missing or
// the text does not fit.
Grid EncodeEcc200(int sizeIndex, const std::string& text, int scheme = 0);
bool HavePeerEncoder();
// The same from zxing-cpp's writer (size chosen by the writer).
Grid EncodeWithZxing(const std::string& text);

// ECC 000-140 symbol of side n, family 0..4, format 0..5, written from the
// definition of the family.
Grid EncodeEcc000(int n, int family, int format, const std::string& text);

struct Render {
  double pitch = 1;         // pixels per module
  double angleDeg = 0;      // turn of the symbol, counter-clockwise on screen is negative y
  double cx = -1, cy = -1;  // centre of the symbol in pixels (-1: image centre)
  int quiet = 2;            // quiet zone in modules (only sizes the image when width 0)
  int width = 0, height = 0;
  unsigned char ink = 0, paper = 200;
  bool mirror = false;
};
// Draws the grid: pixel centres are mapped back into module coordinates.
// Module (c, r) centre lies at centre + R * ((c + 0.5 - W/2) * pitch, (r + 0.5 - H/2) * pitch).
void Draw(const Grid& g, const Render& r, YImage<unsigned char>& image);
// Image position of module centre (c, r) for the same rendering.
void ModuleCentre(const Grid& g, const Render& r, const YImage<unsigned char>& image, double c, double rr, double& x,
                  double& y);

// Draws the grid on a tilted plane: the symbol's outline corners (module
// grid points (0, 0), (W, 0), (W, H), (0, H)) go to `outline`, the rest
// follows the projective map through them; the image is w x h of paper.
void DrawOnPlane(const Grid& g, const double (*outline)[2], int w, int h, YImage<unsigned char>& image,
                 unsigned char ink = 0, unsigned char paper = 200);

}  // namespace mxtest
