// Tests on candidate quadrilaterals of the automatic reading.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "YMatrixCode.h"

namespace lumarix::mxc {

// Every corner turns the same way by an angle whose sine is at least 0.985,
// less what whole-pixel corners can turn a side of that length (a pixel
// across its length): a small quadrilateral of a coarse level is not
// turned away for the rounding of its corners.
inline bool CornersSquare(const YMatrixCodeCandidate& q) {
  for (int i = 0; i < 4; ++i) {
    const int p = (i + 3) % 4, n = (i + 1) % 4;
    const std::int64_t ax = q.x[i] - q.x[p], ay = q.y[i] - q.y[p], bx = q.x[n] - q.x[i], by = q.y[n] - q.y[i];
    const float la = std::sqrt(static_cast<float>(ax * ax + ay * ay)),
                lb = std::sqrt(static_cast<float>(bx * bx + by * by));
    if (la <= 0 || lb <= 0) return false;
    const float least = 0.985f - 1.0f / la - 1.0f / lb;
    if (lb * (la * least) > static_cast<float>(ax * by - ay * bx)) return false;
  }
  return true;
}

// The same quadrilateral up to a cyclic renumbering, corners within 2 pixels.
inline bool SameQuad(const YMatrixCodeCandidate& a, const YMatrixCodeCandidate& b) {
  for (int r = 0; r < 4; ++r) {
    bool same = true;
    for (int i = 0; i < 4 && same; ++i) {
      const int k = (i + r) % 4;
      same = std::abs(a.x[i] - b.x[k]) <= 2 && std::abs(a.y[i] - b.y[k]) <= 2;
    }
    if (same) return true;
  }
  return false;
}

// Fits each side of q on its own as a straight edge of the image (BW8,
// full resolution): the line across the middle of the side is shifted and
// turned within `reach` pixels to where the gradient across it, of the
// sign the quadrilateral's outline has, is strongest; the corners become
// the crossings of consecutive lines. The corner search moves all four
// sides together and can stop on the outer edge of a bar of clutter a
// module outside the symbol, or cut the light corner between the clock
// tracks; a side fitted alone leaves the bar for the longer edge of the
// symbol. False when the lines give no quadrilateral.
bool SettleSides(YROIBW8& image, YMatrixCodeCandidate& q, int reach);

// A BW8 image read through one base pointer and its row pitch.
struct PixelRows {
  const unsigned char* base;
  std::ptrdiff_t pitch;
  int w, h;
  explicit PixelRows(YROIBW8& img)
      : base(img.GetImagePtr(0, 0)),
        pitch(img.GetHeight() > 1 ? img.GetImagePtr(0, 1) - img.GetImagePtr(0, 0) : 0),
        w(img.GetWidth()),
        h(img.GetHeight()) {}
};

// Gradient across the segment (x1, y1)-(x2, y2) along its Bresenham walk,
// dy * gx - dx * gy per pixel with central differences, summed apart where
// positive and where negative (as a positive number), each over the
// segment's length. Both 0 when an end is within a pixel of the border or
// the segment is a point. With `plane` (img's gradient plane), the same
// sums read from the plane.
void EdgeContrast(const PixelRows& img, int x1, int y1, int x2, int y2, float& pos, float& neg,
                  const std::int32_t* plane = nullptr);

// The gradient plane of img into plane (w x h pairs, rows w pairs apart):
// each inner pixel's central differences gx (low 16 bits) and gy (high 16
// bits), both signed; the border pairs are left as they are (no walk reads
// them).
void MakeGradientPlane(const PixelRows& img, std::int32_t* plane);

// floor(v) as an integer: within 2^52 the truncation, less one below a
// negative fraction; beyond (and for what is no number) std::floor.
inline std::int64_t FloorOf(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return static_cast<std::int64_t>(std::floor(v));
  const std::int64_t t = static_cast<std::int64_t>(v);
  return t - (static_cast<double>(t) > v ? 1 : 0);
}

// ((n - u) * s0 + u * s1) / n, truncated as integer division does, for
// u = 0, 1, 2, ... (n > 0): the quotient and remainder of the numerator
// step on exactly, with no division per point.
class BlendWalk {
 public:
  BlendWalk(std::int64_t s0, std::int64_t s1, std::int64_t n) : n_(n), q_(s0) {
    const std::int64_t d = s1 - s0;
    stepQ_ = d / n, stepR_ = d % n;
    if (stepR_ < 0) stepR_ += n, --stepQ_;
  }
  // Numerator q * n + r with 0 <= r < n: q is its floor, one more its
  // truncation when it is negative and not a multiple of n.
  std::int64_t Value() const { return q_ + (q_ < 0 && r_ != 0 ? 1 : 0); }
  // u points on at once, from the first (u >= 0, u * |s1 - s0| in 63 bits).
  void Skip(std::int64_t u) {
    const std::int64_t t = (stepQ_ * n_ + stepR_) * u;
    std::int64_t a = t / n_, b = t % n_;
    if (b < 0) b += n_, --a;
    q_ += a, r_ = b;
  }
  // Without a branch: the remainder passes n about as often as not.
  void Next() {
    r_ += stepR_ - n_;
    const std::int64_t under = r_ >> 63;  // all ones when it did not pass n
    r_ += n_ & under;
    q_ += stepQ_ + 1 + under;
  }

 private:
  std::int64_t n_, q_, r_ = 0, stepQ_ = 0, stepR_ = 0;
};

}  // namespace lumarix::mxc
