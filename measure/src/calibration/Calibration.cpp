// The process-wide point-pair calibration: normal equations gathered pair by
// pair, a linear (6-coefficient) or perspective (8-coefficient) solve, point
// maps both ways, and whole-image warps in fixed point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "YBaseImage.h"
#include "YLinearSolve.h"
#include "YMeasure.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace {

// The state shared by every caller. The right-hand side of the normal
// equations is kept apart from the solved coefficients, so pairs added after
// a setup still add onto sums, and a failed solve leaves the last good
// calibration in place.
struct Calibration {
  unsigned count = 0;
  float normal[64] = {};  // 8 x 8, symmetric
  float rhs[8] = {};
  float coef[8] = {};
  float inverse[8] = {};
} g_cal;

// Solves the leading n x n block of the normal equations; the solution in
// `x`. 0, or 1050 for a matrix that is not positive definite.
Y_ERRORS Solve(int n, float* x) {
  float a[64];
  std::memcpy(a, g_cal.normal, sizeof a);
  std::copy(g_cal.rhs, g_cal.rhs + n, x);
  return lumarix::SolveCholesky(a, 8, x, n);
}

}  // namespace

void MsrEmptyCalibrationPointPairs() {
  g_cal.count = 0;
  std::fill(std::begin(g_cal.normal), std::end(g_cal.normal), 0.0f);
  std::fill(std::begin(g_cal.rhs), std::end(g_cal.rhs), 0.0f);
  std::fill(std::begin(g_cal.coef), std::end(g_cal.coef), 0.0f);
}

void MsrAddCalibrationPointPair(float x, float y, float X, float Y) {
  ++g_cal.count;
  const float rows[2][8] = {{x, y, 1, 0, 0, 0, -x * X, -y * X}, {0, 0, 0, x, y, 1, -x * Y, -y * Y}};
  const float targets[2] = {X, Y};
  for (int o = 0; o < 2; ++o) {
    const float* a = rows[o];
    for (int r = 0; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) g_cal.normal[r + 8 * k] += a[r] * a[k];
      g_cal.rhs[r] += targets[o] * a[r];
    }
  }
}

namespace {

// The steps both setups share: enough pairs (1007), the solve of the first
// `n` unknowns (1050 keeps the last calibration), the new coefficients, and
// their 2 x 2 determinant (1051: the inverse is not updated). True when the
// caller may go on to the inverse with `c` and `det`.
bool SolveCoefficients(lumarix::core::OpFrame& op, unsigned minPairs, int n, float* c, float& det) {
  if (!op.Check(g_cal.count >= minPairs, 1007)) return false;
  std::fill(c, c + 8, 0.0f);
  if (Y_ERRORS code = Solve(n, c)) return op.Fail(code);
  std::copy(c, c + 8, g_cal.coef);
  det = c[0] * c[4] - c[1] * c[3];
  return op.Check(det != 0.0f, 1051);
}

}  // namespace

void MsrSetupLinearCalibration() {
  lumarix::core::OpFrame op("MsrSetupLinearCalibration");
  float c[8], det;
  if (!SolveCoefficients(op, 3, 6, c, det)) return;
  float* i = g_cal.inverse;
  i[0] = c[4] / det;
  i[1] = -c[1] / det;
  i[2] = (c[1] * c[5] - c[4] * c[2]) / det;
  i[3] = -c[3] / det;
  i[4] = c[0] / det;
  i[5] = (c[3] * c[2] - c[0] * c[5]) / det;
  i[6] = i[7] = 0.0f;
}

void MsrSetupPerspectiveCalibration() {
  lumarix::core::OpFrame op("MsrSetupPerspectiveCalibration");
  float c[8], det;
  if (!SolveCoefficients(op, 4, 8, c, det)) return;
  float* i = g_cal.inverse;
  i[0] = (c[4] - c[5] * c[7]) / det;
  i[1] = (c[2] * c[7] - c[1]) / det;
  i[2] = (c[1] * c[5] - c[2] * c[4]) / det;
  i[3] = (c[5] * c[6] - c[3]) / det;
  i[4] = (c[0] - c[2] * c[6]) / det;
  i[5] = (c[2] * c[3] - c[0] * c[5]) / det;
  i[6] = (c[3] * c[7] - c[4] * c[6]) / det;
  i[7] = (c[1] * c[6] - c[0] * c[7]) / det;
}

namespace {

void MapLinear(const float* k, float x, float y, float& X, float& Y) {
  X = k[0] * x + k[1] * y + k[2];
  Y = k[3] * x + k[4] * y + k[5];
}

void MapPerspective(const float* k, float x, float y, float& X, float& Y) {
  const float w = k[6] * x + 1.0f + k[7] * y;
  X = (k[0] * x + k[1] * y + k[2]) / w;
  Y = (k[3] * x + k[4] * y + k[5]) / w;
}

}  // namespace

void MsrLinearCalibration(float x, float y, float& X, float& Y) { MapLinear(g_cal.coef, x, y, X, Y); }
void MsrPerspectiveCalibration(float x, float y, float& X, float& Y) { MapPerspective(g_cal.coef, x, y, X, Y); }
void MsrInvLinearCalibration(float X, float Y, float& x, float& y) { MapLinear(g_cal.inverse, X, Y, x, y); }
void MsrInvPerspectiveCalibration(float X, float Y, float& x, float& y) { MapPerspective(g_cal.inverse, X, Y, x, y); }

void MsrGetCalibration(float& c0, float& c1, float& c2, float& c3, float& c4, float& c5, float& c6, float& c7) {
  const float* c = g_cal.coef;
  c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4], c5 = c[5], c6 = c[6], c7 = c[7];
}

void MsrGetInvCalibration(float& i0, float& i1, float& i2, float& i3, float& i4, float& i5, float& i6, float& i7) {
  const float* i = g_cal.inverse;
  i0 = i[0], i1 = i[1], i2 = i[2], i3 = i[3], i4 = i[4], i5 = i[5], i6 = i[6], i7 = i[7];
}

void MsrGetCalibrationAngles(float& a1, float& a2, float& a3) {
  const double c0 = g_cal.coef[0], c1 = g_cal.coef[1], c3 = g_cal.coef[3], c4 = g_cal.coef[4];
  const double c6 = g_cal.coef[6], c7 = g_cal.coef[7];
  a1 = YFromRadians(static_cast<float>(std::atan2(std::sqrt(c0 * c0 + c3 * c3), c6)));
  a2 = YFromRadians(static_cast<float>(std::atan2(std::sqrt(c1 * c1 + c4 * c4), c7)));
  const double u = c1 * c7 - c4 * c6, v = c3 * c6 - c0 * c7;
  a3 = YFromRadians(static_cast<float>(std::atan2(std::sqrt(u * u + v * v), c0 * c4 - c3 * c1)));
}

// ---- Image warps -----------------------------------------------------------

namespace {

using Rows8 = lumarix::core::RowView<std::uint8_t>;

// A coefficient in 16.16 fixed point, truncated toward zero and limited so
// that no sum over an image's rows and columns can leave 64 bits.
std::int64_t Fixed(float k) {
  const double v = std::trunc(double(k) * 65536.0);
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  if (!(v == v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
}

// Whether every accumulated value of a w x h warp fits in 64 bits.
bool FitsIn64(const std::int64_t* k, int n, int w, int h) {
  double bound = 0;
  for (int i = 0; i < n; ++i) bound += std::fabs(double(k[i])) * (double(w) + double(h) + 1.0);
  return bound < 4.0e18;
}

template <class Acc>
void WarpLinearRows(const Rows8& s, const Rows8& d, const std::int64_t* k) {
  for (int j = 0; j < d.height; ++j) {
    Acc u = Acc(k[1]) * j + k[2], v = Acc(k[4]) * j + k[5];
    std::uint8_t* out = d.Row(j);
    for (int i = 0; i < d.width; ++i, u += k[0], v += k[3]) {
      const Acc col = u >> 16, row = v >> 16;  // floor
      out[i] = (col >= 0 && col < s.width && row >= 0 && row < s.height) ? s.Row(int(row))[int(col)] : 0;
    }
  }
}

// u / w truncated toward zero, through a double division (several times
// faster than a 64-bit integer one) and one exact correction step. A
// quotient beyond 2^31 is only ever compared against image sizes: it is
// returned limited to that.
inline std::int64_t DivTrunc(std::int64_t u, std::int64_t w) {
  const double q = static_cast<double>(u) / static_cast<double>(w);
  if (!(std::fabs(q) < 2147483648.0)) return q < 0 ? -2147483648ll : 2147483648ll;
  std::int64_t t = static_cast<std::int64_t>(q);
  const std::int64_t r = u - t * w;
  const bool negative = (u < 0) != (w < 0);
  if (r != 0 && (r < 0) != (u < 0)) t += negative ? 1 : -1;               // one too far from zero
  else if ((r < 0 ? -r : r) >= (w < 0 ? -w : w)) t += negative ? -1 : 1;  // one short
  return t;
}

template <class Acc>
inline Acc Quotient(Acc u, Acc w) {
  if constexpr (sizeof(Acc) == 8) return DivTrunc(u, w);
  else return u / w;
}

template <class Acc>
void WarpPerspectiveRows(const Rows8& s, const Rows8& d, const std::int64_t* k) {
  for (int j = 0; j < d.height; ++j) {
    Acc u = Acc(k[1]) * j + k[2], v = Acc(k[4]) * j + k[5], w = Acc(k[7]) * j + 65536;
    std::uint8_t* out = d.Row(j);
    for (int i = 0; i < d.width; ++i, u += k[0], v += k[3], w += k[6]) {
      if (w == 0) {
        out[i] = 0;
        continue;
      }
      const Acc col = Quotient(u, w), row = Quotient(v, w);  // toward zero
      out[i] = (col >= 0 && col < s.width && row >= 0 && row < s.height) ? s.Row(int(row))[int(col)] : 0;
    }
  }
}

bool SharePixels(YROIBW8* a, YROIBW8* b) {
  if (a->GetTopParent() != b->GetTopParent()) return false;
  const int ax = a->GetTotalOrgX(), ay = a->GetTotalOrgY(), bx = b->GetTotalOrgX(), by = b->GetTotalOrgY();
  return ax < bx + b->GetWidth() && bx < ax + a->GetWidth() && ay < by + b->GetHeight() && by < ay + a->GetHeight();
}

void Warp(YROIBW8* source, YROIBW8* destination, const float* coefficients, bool perspective, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!op.HasMemory(source) || !op.HasMemory(destination)) return;
  // The warp moves pixels anywhere: a source sharing pixels with the
  // destination (the same region included) is read from a copy.
  std::unique_ptr<YImageBW8> copy;
  YROIBW8* from = source;
  if (SharePixels(source, destination)) {
    copy.reset(new (std::nothrow) YImageBW8());
    if (copy) copy->SetSize(source->GetWidth(), source->GetHeight());
    if (!copy || copy->GetImagePtr(0, 0) == nullptr) {
      op.Fail(1301);
      return;
    }
    const Rows8 a = lumarix::core::RowsOf(source), b = lumarix::core::RowsOf(copy.get());
    for (int y = 0; y < a.height; ++y) std::copy(a.Row(y), a.Row(y) + a.width, b.Row(y));
    from = copy.get();
  }
  std::int64_t k[8];
  for (int i = 0; i < 8; ++i) k[i] = Fixed(coefficients[i]);
  const Rows8 s = lumarix::core::RowsOf(from), d = lumarix::core::RowsOf(destination);
  const bool narrow = FitsIn64(k, perspective ? 8 : 6, d.width, d.height) && std::llabs(k[2]) < (1ll << 61) &&
                      std::llabs(k[5]) < (1ll << 61);
  if (perspective) {
    if (narrow) WarpPerspectiveRows<std::int64_t>(s, d, k);
    else WarpPerspectiveRows<__int128>(s, d, k);
  } else {
    if (narrow) WarpLinearRows<std::int64_t>(s, d, k);
    else WarpLinearRows<__int128>(s, d, k);
  }
}

}  // namespace

void MsrLinearCalibration(YROIBW8* source, YROIBW8* destination) {
  Warp(source, destination, g_cal.inverse, false, "MsrLinearCalibration (BW8 image)");
}
void MsrPerspectiveCalibration(YROIBW8* source, YROIBW8* destination) {
  Warp(source, destination, g_cal.inverse, true, "MsrPerspectiveCalibration (BW8 image)");
}
void MsrInvLinearCalibration(YROIBW8* source, YROIBW8* destination) {
  Warp(source, destination, g_cal.coef, false, "MsrInvLinearCalibration (BW8 image)");
}
void MsrInvPerspectiveCalibration(YROIBW8* source, YROIBW8* destination) {
  Warp(source, destination, g_cal.coef, true, "MsrInvPerspectiveCalibration (BW8 image)");
}
