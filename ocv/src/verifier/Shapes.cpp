// Point shapes built from character contours, the translation search that
// slides them over a location image, and the affine coefficients of a text
// transform.
#include <algorithm>
#include <climits>
#include <cmath>

#include "YOCV.h"
#include "YUnits.h"
#include "core/Numeric.h"
#include "verifier/Shape.h"
#include "verifier/ShapeRows.h"

namespace lumarix::ocv {
namespace {

// These run parallel to YOCV::m_WhiteShape and YOCV::m_BlackShape: entry i of both describes the
// same point. There is one shape at a time, and every build replaces it.
std::vector<ShapePoint> g_white, g_black;

// Maps template coordinates to pixel displacements and gathers their bounds. It is
// brace-initialised in the order a, b, tx, c, d, ty, pitch, so the fields must keep that order.
// The bounds start inverted, so that the first Widen sets all four.
struct Builder {
  float a, b, tx, c, d, ty;
  int pitch;
  int xMin = INT_MAX, xMax = INT_MIN, yMin = INT_MAX, yMax = INT_MIN;

  // Floor, unlike truncation, rounds the same way on both sides of zero. With the 0.5 the callers
  // put into tx and ty it gives the nearest pixel: -1.3 becomes -0.8 and then -1.
  void Map(float x, float y, int& X, int& Y) const {
    X = core::FloorToInt(a * x + b * y + tx);
    Y = core::FloorToInt(c * x + d * y + ty);
  }
  void Widen(int X, int Y) {
    xMin = std::min(xMin, X);
    xMax = std::max(xMax, X);
    yMin = std::min(yMin, Y);
    yMax = std::max(yMax, Y);
  }
  // Takes the mapped box into the bounds, so that they cover it even when the contours are empty
  // or thinned out. All four corners are needed, because under rotation or shear any of them can
  // be the extreme one.
  void Corners(int left, int top, int right, int bottom) {
    const int xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
      int X, Y;
      Map(static_cast<float>(xs[i]), static_cast<float>(ys[i]), X, Y);
      Widen(X, Y);
    }
  }
  // Appends every step-th contour point to the white or black shape.
  void Contour(const YPathVector& contour, unsigned step, bool white) {
    const unsigned n = contour.GetNumElements();
    const YPath* p = contour.GetDataPtr();
    YBW32Vector& shape = white ? YOCV::m_WhiteShape : YOCV::m_BlackShape;
    std::vector<ShapePoint>& points = white ? g_white : g_black;
    for (unsigned i = 0; i < n; i += step) {
      int X, Y;
      Map(static_cast<float>(p[i].x), static_cast<float>(p[i].y), X, Y);
      // A point outside the corners' box widens the bounds, so the search
      // never reads outside its region.
      Widen(X, Y);
      // The product is formed in 64 bits, and a negative offset is stored wrapped: Y = -2, X = 3
      // at pitch 100 gives -197, kept as 4294967099. BestShapeTranslation reads the vector back as
      // signed 32-bit values. The offsets hold only for images with this row pitch.
      shape.AddElement(static_cast<unsigned>(static_cast<std::int64_t>(Y) * pitch + X));
      points.push_back({X, Y});
    }
  }
  // Publishes the bounds that BestShapeTranslation uses to keep the shape inside its region, so it
  // must come after the last Corners or Contour call.
  void Finish() const {
    YOCV::m_n32ShapeXMin = xMin;
    YOCV::m_n32ShapeXMax = xMax;
    YOCV::m_n32ShapeYMin = yMin;
    YOCV::m_n32ShapeYMax = yMax;
  }
};

// Offsets and displacements are emptied together, otherwise their indices would no longer match.
void ClearShapes() {
  YOCV::m_WhiteShape.Empty();
  YOCV::m_BlackShape.Empty();
  g_white.clear();
  g_black.clear();
}

// The division rounds down, so a shape may get more points than wanted: 1000 points with 300
// wanted give step 3 and 334 points. A wanted count of 0 is taken as 1, and the step is at least
// 1, so the loop in Contour advances.
unsigned StepOf(unsigned length, unsigned wanted) {
  const unsigned step = length / std::max(1u, wanted);
  return std::max(1u, step);
}

}  // namespace

const std::vector<ShapePoint>& WhitePoints() { return g_white; }
const std::vector<ShapePoint>& BlackPoints() { return g_black; }

// Works from the displacements because a byte offset alone cannot tell a point past the row's end
// from one on the next row. A clipped point adds nothing, whether white or black, so scores at
// different positions may rest on different numbers of points.
std::uint64_t ClippedShapeScore(YROIBW8& image, int x, int y) {
  const int w = image.GetWidth(), h = image.GetHeight();
  std::uint64_t score = 0;
  for (const ShapePoint& p : g_white) {
    const int px = x + p.x, py = y + p.y;
    if (px >= 0 && py >= 0 && px < w && py < h) score += *image.GetImagePtr(px, py);
  }
  for (const ShapePoint& p : g_black) {
    const int px = x + p.x, py = y + p.y;
    if (px >= 0 && py >= 0 && px < w && py < h) score += 255u - *image.GetImagePtr(px, py);
  }
  return score;
}

unsigned TextShapeSize(const YOCVText& text) {
  const unsigned step = StepOf(text.m_un32TotalContourPoints, text.m_un32NumContourPoints);
  unsigned n = 0;
  // Rounds up per character, as Contour starts at point 0 of each one: 10 points at step 3 take 0,
  // 3, 6 and 9, and (10 + 2) / 3 is 4. The step must be derived as in TextToShape for the counts
  // to agree.
  for (unsigned i = 0; i < text.m_Chars.GetNumElements(); ++i)
    n += (text.m_Chars.GetDataPtr()[i].m_Contour.GetNumElements() + step - 1) / step;
  return n;
}

}  // namespace lumarix::ocv

using namespace lumarix::ocv;

// The result maps x to c1 x + c2 y + c3 and y to c4 x + c5 y + c6. Scaling comes first, then the
// shear, which moves x by -tan(shear) times y, then the rotation by skew, then the shift. With
// both angles 0 only scaleX, scaleY and the shifts remain.
void YOCV::TransformCoefficients(float scaleX, float scaleY, float shear, float skew, float shiftX, float shiftY,
                                 float& c1, float& c2, float& c3, float& c4, float& c5, float& c6) {
  const double theta = YToRadians(skew), phi = YToRadians(shear);
  const float cs = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
  const float tn = static_cast<float>(std::tan(phi));
  c1 = scaleX * cs;
  c2 = -scaleY * (sn + tn * cs);
  c3 = shiftX;
  c4 = scaleX * sn;
  c5 = scaleY * (cs - tn * sn);
  c6 = shiftY;
}

// Only ever extends the bounds passed in, so one set can gather several transforms, and the caller
// must initialise it. The absolute coefficients give the extent of the transformed box: half width
// 10, scale 1, no angles and shift 3 reach from -7 to 13.
void YOCV::Bound(float& xMin, float& xMax, float& yMin, float& yMax, float halfWidth, float halfHeight, float scaleX,
                 float scaleY, float shear, float skew, float shiftX, float shiftY) {
  float a, b, tx, c, d, ty;
  TransformCoefficients(scaleX, scaleY, shear, skew, shiftX, shiftY, a, b, tx, c, d, ty);
  xMin = std::min(xMin, -std::fabs(a) * halfWidth - std::fabs(b) * halfHeight + tx);
  xMax = std::max(xMax, std::fabs(a) * halfWidth + std::fabs(b) * halfHeight + tx);
  yMin = std::min(yMin, -std::fabs(c) * halfWidth - std::fabs(d) * halfHeight + ty);
  yMax = std::max(yMax, std::fabs(c) * halfWidth + std::fabs(d) * halfHeight + ty);
}

void YOCV::CharToShape(YOCVText& text, YOCVChar& ch, YROIBW8& image) {
  float c1, c2, c3, c4, c5, c6;
  TransformCoefficients(text.m_f32ScaleX, text.m_f32ScaleY, text.m_f32Shear, text.m_f32Skew, 0, 0, c1, c2, c3, c4, c5,
                        c6);
  // Offset of the character's centre from the text's centre, before the transform: a character
  // from 10 to 20 in a text from 0 to 100 gives (30 - 100) / 2 = -35. The sums are taken in 64
  // bits so that large coordinates cannot overflow.
  const float o = static_cast<float>(std::int64_t{ch.m_n32Left} + ch.m_n32Right - text.m_n32Left - text.m_n32Right) / 2;
  const float u = static_cast<float>(std::int64_t{ch.m_n32Top} + ch.m_n32Bottom - text.m_n32Top - text.m_n32Bottom) / 2;
  ch.m_f32TemplateCenterX = c1 * o + c2 * u;
  ch.m_f32TemplateCenterY = c4 * o + c5 * u;
  const float sx = static_cast<float>(std::int64_t{ch.m_n32Left} + ch.m_n32Right);
  const float sy = static_cast<float>(std::int64_t{ch.m_n32Top} + ch.m_n32Bottom);
  // The translation brings the centre of the character's box to displacement 0 and adds the
  // rounding half. For a box from 10 to 20 at scale 1 it is -14.5, so the edges map to -5 and 5.
  Builder bld{c1,
              c2,
              -0.5f * c1 * sx - 0.5f * c2 * sy + 0.5f,
              c4,
              c5,
              -0.5f * c4 * sx - 0.5f * c5 * sy + 0.5f,
              image.GetRowPitch()};
  ClearShapes();
  bld.Corners(ch.m_n32Left, ch.m_n32Top, ch.m_n32Right, ch.m_n32Bottom);
  // The step comes from this character's own contour, whereas TextToShape uses one step for all
  // characters of the text.
  bld.Contour(ch.m_Contour, StepOf(ch.m_Contour.GetNumElements(), ch.m_un32NumContourPoints), ch.m_bWhiteOnBlack != 0);
  bld.Finish();
}

// Uses the scales and angles passed in, not those stored in the text, so a caller can build
// candidate transforms without changing the text. The shape is centred on the text's box and
// carries no shift.
void YOCV::TextToShape(YOCVText& text, float scaleX, float scaleY, float shear, float skew, YROIBW8& image) {
  float a, b, tx, c, d, ty;
  TransformCoefficients(scaleX, scaleY, shear, skew, 0, 0, a, b, tx, c, d, ty);
  const float sx = static_cast<float>(std::int64_t{text.m_n32Left} + text.m_n32Right);
  const float sy = static_cast<float>(std::int64_t{text.m_n32Top} + text.m_n32Bottom);
  Builder bld{
      a, b, -0.5f * a * sx - 0.5f * b * sy + 0.5f, c, d, -0.5f * c * sx - 0.5f * d * sy + 0.5f, image.GetRowPitch()};
  ClearShapes();
  bld.Corners(text.m_n32Left, text.m_n32Top, text.m_n32Right, text.m_n32Bottom);
  const unsigned step = StepOf(text.m_un32TotalContourPoints, text.m_un32NumContourPoints);
  for (unsigned i = 0; i < text.m_Chars.GetNumElements(); ++i) {
    YOCVChar& ch = text.m_Chars.GetDataPtr()[i];
    bld.Contour(ch.m_Contour, step, ch.m_bWhiteOnBlack != 0);
  }
  bld.Finish();
}

// Slides the shape built last over the region, first at the given strides and then at every
// position around the best one found. The region must have the row pitch the shape was built with.
// The returned x and y are the place of the reference pixel, not of the shape's corner.
void YOCV::BestShapeTranslation(YROI<unsigned char>& roi, int& x, int& y, unsigned int& score, unsigned int stepX,
                                unsigned int stepY) {
  // A stride of 0 would never advance: it counts as 1.
  stepX = std::max(1u, stepX);
  stepY = std::max(1u, stepY);
  const int xMin = m_n32ShapeXMin, xMax = m_n32ShapeXMax, yMin = m_n32ShapeYMin, yMax = m_n32ShapeYMax;
  score = 0;
  // The first position at which the shape's left and top bounds lie in the region; it is also the
  // answer when nothing scores above 0 or there is no image.
  x = lumarix::core::Saturate<int>(-std::int64_t{xMin});
  y = lumarix::core::Saturate<int>(-std::int64_t{yMin});
  const int W = roi.GetWidth(), H = roi.GetHeight();
  const unsigned char* origin = roi.GetImagePtr(0, 0);
  if (!origin) return;
  const std::int64_t pitch = roi.GetRowPitch();
  const ShapeOffsets shape{
      reinterpret_cast<const std::int32_t*>(m_WhiteShape.GetDataPtr()), m_WhiteShape.GetNumElements(),
      reinterpret_cast<const std::int32_t*>(m_BlackShape.GetDataPtr()), m_BlackShape.GetNumElements()};
  // Exclusive ends: with W = 100 and xMax = 5 the last x is 94, whose rightmost point falls on
  // column 99. A shape larger than the region leaves an empty range, and scan is then never given
  // a position to read.
  const std::int64_t xEnd = std::int64_t{W} - xMax, yEnd = std::int64_t{H} - yMax;
  unsigned best = 0;
  std::int64_t bx = x, by = y;
  std::vector<std::uint32_t> row;
  // Positions xs, xs + step ... below xe of row yy, in order; a strict gain
  // replaces the best, so the first of equal scores stays. Rows of close
  // positions are scored by the vector bodies all at once.
  auto scan = [&](std::int64_t yy, std::int64_t xs, std::int64_t xe, unsigned step) {
    if (xe <= xs) return;
    const unsigned char* p = origin + yy * pitch + xs;
    const std::int64_t n = xe - xs;
    int done = 0;
    // For small strides the whole row is scored at once, including positions the stride then
    // skips. Below 16 positions there is no full vector step, and the upper limit keeps the count
    // within int.
    if (step <= 4 && n >= 16 && n < (std::int64_t{1} << 30)) {
      row.resize(static_cast<std::size_t>(n));
      done = ShapeRowSimd(p, shape, static_cast<int>(n), row.data());
    }
    for (std::int64_t k = 0; k < n; k += step) {
      // Positions beyond the prefix the vector bodies wrote, or all of them at the plain level,
      // are scored singly with the same sums.
      const unsigned s = k < done ? row[static_cast<std::size_t>(k)] : ShapeScore(p + k, shape);
      if (s > best) {
        best = s;
        bx = xs + k;
        by = yy;
      }
    }
  };
  for (std::int64_t yy = -std::int64_t{yMin}; yy < yEnd; yy += stepY) scan(yy, -std::int64_t{xMin}, xEnd, stepX);
  // The best position may lie between the coarse ones, so its neighbourhood of one stride each way
  // is searched singly: stride 3 and best x 20 give 17 to 23. The limits are clamped to the range
  // of the first pass, which keeps every read inside the region.
  if (stepX > 1 || stepY > 1) {
    const std::int64_t x0 = bx, y0 = by;
    const std::int64_t ys = std::max<std::int64_t>(-std::int64_t{yMin}, y0 - stepY);
    const std::int64_t ye = std::min<std::int64_t>(yEnd, y0 + stepY + 1);
    const std::int64_t xs = std::max<std::int64_t>(-std::int64_t{xMin}, x0 - stepX);
    const std::int64_t xe = std::min<std::int64_t>(xEnd, x0 + stepX + 1);
    for (std::int64_t yy = ys; yy < ye; ++yy) scan(yy, xs, xe, 1);
  }
  x = static_cast<int>(bx);
  y = static_cast<int>(by);
  score = best;
}
