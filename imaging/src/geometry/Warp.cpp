// Resampling under an affine map, and the operations that build the map:
// scale and rotation about a pivot, and registration on pivot pairs.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "ImgGeometry.h"
#include "ImgLinearAlgebra.h"
#include "YUnits.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "geometry/WarpRows.h"

namespace lumarix::imaging {
namespace {

// Resamples images under an affine map given from source to destination. Registration derives the
// map from pivot pairs: one or two pairs go through ImgScaleRotate, three go straight to
// ImgLinearTransform. LinearTransform rejects a map with no inverse, copies a source that shares
// memory with the destination, inverts the map into 16.16 fixed point and lets WarpRows fetch a
// source position for each destination pixel. Errors travel through the library's error state,
// which ScaleRotate also turns into its return code.
constexpr Y_ERRORS kErrSelector = 1007;
constexpr Y_ERRORS kErrSingular = 1050;
constexpr Y_ERRORS kErrNullConstant = 1411;

// A single-precision coefficient in 16.16 fixed point, truncated toward zero
// and held to the 32-bit range so that no map makes the walk overflow.
std::int32_t Fixed(float v) {
  const double scaled = static_cast<double>(v) * 65536.0;
  // NaN is unequal to itself; it would fail both range tests below and reach a cast that is
  // undefined for it.
  if (!(scaled == scaled)) return 0;
  if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

// The inverse of (a, b, c, d, e, f) in 16.16 fixed point, from its
// single-precision coefficients.
WarpMap InverseMap(float a, float b, float c, float d, float e, float f, float det) {
  // The forward map is X = a x + b y + c, Y = d x + e y + f, and det must not be zero. With a = e
  // = 2, b = d = 0, c = 10 and f = 4, det is 4, ia and ie are 0.5, and the offsets are -5 and -2,
  // so destination (10, 4) reads source (0, 0).
  const float ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
  const float x0 = -(c * ia - f * (b / det));
  const float y0 = -(c * id + f * ie);
  return {Fixed(ia), Fixed(ib), Fixed(id), Fixed(ie), Fixed(x0), Fixed(y0)};
}

template <class T>
void LinearTransform(YROI<T>* src, float a, float b, float c, float d, float e, float f, YROI<T>* dst, int bits,
                     const char* trace) {
  core::OpFrame op(trace);
  if (!op.HasMemory(src) || !op.HasMemory(dst)) return;
  const float det = a * e - b * d;
  // bits = 0 selects nearest sampling, 4 or 8 the weight bits of the bilinear one; WarpRows would
  // treat any other value as 8.
  if (!op.Check(det != 0.0f, kErrNullConstant) || !op.Check(bits == 0 || bits == 4 || bits == 8, kErrSelector)) return;
  bool failed = false;
  const std::unique_ptr<YImage<T>> aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  WarpRows(core::RowsOf(aside ? aside.get() : src), core::RowsOf(dst), InverseMap(a, b, c, d, e, f, det), bits);
}

// Picks C and F so that the source pivot lands on the destination pivot: with scale 2, no
// rotation, spx = 10 and dpx = 30, C is 10. A positive rotation turns +x toward smaller y, so a
// quarter turn sends the offset (1, 0) to (0, -1). A zero scale makes the determinant zero, which
// LinearTransform refuses.
template <class T>
short ScaleRotate(YROI<T>* src, float spx, float spy, float dpx, float dpy, float sx, float sy, float rotation,
                  YROI<T>* dst, int bits, const char* trace, const char* transformTrace) {
  core::OpFrame op(trace);
  const float phi = YToRadians(rotation);
  const float cs = std::cos(phi), sn = std::sin(phi);
  const float A = sx * cs, B = sy * sn, D = -sx * sn, E = sy * cs;
  const float C = dpx - (A * spx + B * spy), F = dpy - (D * spx + E * spy);
  LinearTransform(src, A, B, C, D, E, F, dst, bits, transformTrace);
  op.Passed();
  return YShortCode(YGetError());
}

template <class T>
void RegisterTwo(YROI<T>* src, YROI<T>* dst, float sx0, float sy0, float sx1, float sy1, float dx0, float dy0,
                 float dx1, float dy1, int bits, int resize, const char* trace) {
  const float srcLength = std::hypot(sx1 - sx0, sy1 - sy0);
  {
    // Coincident source pivots give no direction to turn.
    core::OpFrame op(trace);
    if (!op.Check(srcLength > 0.0f, kErrSingular)) return;
  }
  const float ts = std::atan2(sy1 - sy0, sx1 - sx0), td = std::atan2(dy1 - dy0, dx1 - dx0);
  // atan2 grows from +x toward +y, opposite to ScaleRotate's sense, hence the minus sign. Source
  // pivots (0, 0), (10, 0) and destination pivots (0, 0), (0, 20) give minus a quarter turn.
  const float rotation = -YFromRadians(td - ts);
  // Without resize the second pivot only gets the right direction from the first; its distance
  // stays that of the source.
  const float scale = resize ? std::hypot(dx1 - dx0, dy1 - dy0) / srcLength : 1.0f;
  ImgScaleRotate(src, sx0, sy0, dx0, dy0, scale, scale, rotation, dst, bits);
}

// a xi + b yi + c = ui for the three pivots: (a, b, c) replaces u.
bool SolvePivots(const float* x, const float* y, float* u) {
  // Stored column by column: m[i], m[i + 3] and m[i + 6] form row i.
  float m[9] = {x[0], x[1], x[2], y[0], y[1], y[2], 1, 1, 1};  // row i: (xi, yi, 1)
  // Clears an earlier error, which would otherwise read as a failed solve.
  YOk();
  Cramer3x3(m, 3, u);
  return YGetError() == 0;
}

// Each pair gives one equation for X and one for Y, so the six coefficients split into two systems
// over the same source pivots. row0 goes in as destination x values and comes out as a, b, c; row1
// likewise gives d, e, f. Sources (0, 0), (10, 0), (0, 10) sent to (5, 5), (25, 5), (5, 25) yield
// 2, 0, 5 and 0, 2, 5.
template <class T>
void RegisterThree(YROI<T>* src, YROI<T>* dst, const float (&s)[6], const float (&d)[6], int bits, const char* trace) {
  const float xs[3] = {s[0], s[2], s[4]}, ys[3] = {s[1], s[3], s[5]};
  float row0[3] = {d[0], d[2], d[4]}, row1[3] = {d[1], d[3], d[5]};
  {
    core::OpFrame op(trace);
    const bool solved = SolvePivots(xs, ys, row0) && SolvePivots(xs, ys, row1);
    if (!op.Check(solved, kErrSingular)) return;
  }
  ImgLinearTransform(src, row0[0], row0[1], row0[2], row1[0], row1[1], row1[2], dst, bits);
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using namespace lumarix::imaging;

void ImgLinearTransform(YROIBW8* src, float a, float b, float c, float d, float e, float f, YROIBW8* dst,
                        int InterpolationBits) {
  LinearTransform(src, a, b, c, d, e, f, dst, InterpolationBits, "ImgLinearTransform");
}

short ImgScaleRotate(YROIBW8* src, float SrcPivotX, float SrcPivotY, float DstPivotX, float DstPivotY, float scaleX,
                     float scaleY, float Rotation, YROIBW8* dst, int InterpolationBits) {
  return ScaleRotate(src, SrcPivotX, SrcPivotY, DstPivotX, DstPivotY, scaleX, scaleY, Rotation, dst, InterpolationBits,
                     "ImgScaleRotate", "ImgLinearTransform");
}

// One pair fixes only a shift: X = x + dstX0 - srcX0, and the same in y.
void ImgRegister(YROIBW8* src, YROIBW8* dst, float srcX0, float srcY0, float dstX0, float dstY0,
                 int InterpolationBits) {
  ImgScaleRotate(src, srcX0, srcY0, dstX0, dstY0, 1, 1, 0, dst, InterpolationBits);
}
void ImgRegister(YROIC24* src, YROIC24* dst, float srcX0, float srcY0, float dstX0, float dstY0,
                 int InterpolationBits) {
  ImgScaleRotate(src, srcX0, srcY0, dstX0, dstY0, 1, 1, 0, dst, InterpolationBits);
}

void ImgRegister(YROIBW8* src, YROIBW8* dst, float srcX0, float srcY0, float srcX1, float srcY1, float dstX0,
                 float dstY0, float dstX1, float dstY1, int InterpolationBits, int Resize) {
  RegisterTwo(src, dst, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, InterpolationBits, Resize,
              "ImgRegister (BW8, 2 pivots)");
}
void ImgRegister(YROIC24* src, YROIC24* dst, float srcX0, float srcY0, float srcX1, float srcY1, float dstX0,
                 float dstY0, float dstX1, float dstY1, int InterpolationBits, int Resize) {
  RegisterTwo(src, dst, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, InterpolationBits, Resize,
              "ImgRegister (C24, 2 pivots)");
}

// Three pairs also fix shear and unequal scales, so there is no Resize choice.
void ImgRegister(YROIBW8* src, YROIBW8* dst, float srcX0, float srcY0, float srcX1, float srcY1, float srcX2,
                 float srcY2, float dstX0, float dstY0, float dstX1, float dstY1, float dstX2, float dstY2,
                 int InterpolationBits) {
  RegisterThree(src, dst, {srcX0, srcY0, srcX1, srcY1, srcX2, srcY2}, {dstX0, dstY0, dstX1, dstY1, dstX2, dstY2},
                InterpolationBits, "ImgRegister (BW8, 3 pivots)");
}
void ImgRegister(YROIC24* src, YROIC24* dst, float srcX0, float srcY0, float srcX1, float srcY1, float srcX2,
                 float srcY2, float dstX0, float dstY0, float dstX1, float dstY1, float dstX2, float dstY2,
                 int InterpolationBits) {
  RegisterThree(src, dst, {srcX0, srcY0, srcX1, srcY1, srcX2, srcY2}, {dstX0, dstY0, dstX1, dstY1, dstX2, dstY2},
                InterpolationBits, "ImgRegister (C24, 3 pivots)");
}
