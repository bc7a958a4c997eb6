// Pixel statistics over the whole rectangle of a region (masks ignored).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ImgStatistics.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace {

using lumarix::core::OpFrame;
using lumarix::core::RowsOf;
using u64 = std::uint64_t;

// The root is taken in double and rounded to float once. Callers pass variances already clamped at
// zero, so the result is not NaN through rounding.
float SqrtF(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// Needs only operator== from the pixel type, so one Compare serves grey and colour pixels. A
// colour pixel counts as one difference however many components differ.
template <class T>
bool Differs(const T& a, const T& b) {
  return !(a == b);
}

// A count for a 32-bit result: the count itself, or, when it does not fit,
// the largest value with 1401 (the region holds more pixels than the result
// can count) rather than the count wrapped.
template <class R>
R PixelCountResult(OpFrame& op, u64 n) {
  // The limit follows the result type: 3,000,000,000 pixels fit an unsigned result unchanged, but
  // an int result becomes 2147483647 with 1401.
  constexpr u64 kMax = static_cast<u64>(std::numeric_limits<R>::max());
  if (n <= kMax) return static_cast<R>(n);
  op.Fail(1401);
  return static_cast<R>(kMax);
}

// Counts the positions at which two regions of equal size differ. A failed check also returns 0,
// so callers must look at the error code to tell that from identical regions.
template <class T>
unsigned Compare(YROI<T>* first, YROI<T>* second, const char* trace) {
  OpFrame op(trace);
  if (!op.NotVoid(first) || !op.NotVoid(second) || !op.SizesMatch(first, second)) return 0;
  const auto a = RowsOf(first), b = RowsOf(second);
  u64 count = 0;
  for (int y = 0; y < a.height; ++y) {
    const T* pa = a[y];
    const T* pb = b[y];
    // A row adds at most its width, so a 32-bit counter is enough here; only the total over the
    // rows needs 64 bits.
    unsigned row = 0;
    for (int x = 0; x < a.width; ++x) row += Differs(pa[x], pb[x]);
    count += row;
  }
  return PixelCountResult<unsigned>(op, count);
}

// Counts the pixels for which the predicate returns a nonzero value. A null predicate is reported
// as 1003 before the region is looked at, and a failed check returns 0.
template <class T, class Pred>
unsigned Count(YROI<T>* src, Pred predicate, const char* trace) {
  OpFrame op(trace);
  if (!op.Check(predicate != nullptr, 1003) || !op.NotVoid(src)) return 0;
  const auto r = RowsOf(src);
  u64 count = 0;
  for (int y = 0; y < r.height; ++y) {
    // The row pointer is not const because the predicates take their pixel by non-const reference,
    // which also means that a predicate can change the image.
    T* p = r[y];
    // The comparison with 0 makes each accepted pixel add exactly one, whatever nonzero value the
    // predicate returns.
    for (int x = 0; x < r.width; ++x) count += predicate(p[x]) != 0;
  }
  return PixelCountResult<unsigned>(op, count);
}

// Both sides are widened before the multiplication: 70000 x 70000 is 4,900,000,000, which a 32-bit
// product could not hold.
u64 PixelCount(YGenericROI* r) { return static_cast<u64>(r->GetWidth()) * static_cast<u64>(r->GetHeight()); }

// Grey sum and sum of squares of the rectangle; the squares are exact
// integers per row, folded into a double total at the end of each row.
struct GreySums {
  u64 sum = 0;
  double squares = 0;
};
GreySums SumGrey(YROIBW8* src) {
  GreySums g;
  const auto r = RowsOf(src);
  for (int y = 0; y < r.height; ++y) {
    const YBW8* p = r[y];
    u64 s = 0, q = 0;
    for (int x = 0; x < r.width; ++x) {
      s += p[x];
      // One square is at most 255 * 255 = 65025, so the 64-bit row total stays exact; rounding can
      // enter only in the double total.
      q += static_cast<unsigned>(p[x]) * p[x];
    }
    g.sum += s;
    g.squares += static_cast<double>(q);
  }
  return g;
}

// Variance and average of the grey rectangle; false (1051) when it is empty.
bool GreyVariance(YROIBW8* src, double& variance, double& average) {
  // The count is checked first because both results divide by it; an empty region leaves them
  // unwritten.
  const u64 n = PixelCount(src);
  if (n == 0) return false;
  const GreySums g = SumGrey(src);
  const double dn = static_cast<double>(n), ds = static_cast<double>(g.sum);
  average = ds / dn;
  // Population variance, (n * squares - sum * sum) / (n * n). For pixels 10 and 20 the sum is 30
  // and the squares 500, giving (2 * 500 - 900) / 4 = 25 with average 15.
  variance = (dn * g.squares - ds * ds) / (dn * dn);
  // Rounding can leave a nearly constant region slightly below zero, and the square root taken
  // later would then be NaN.
  if (variance < 0) variance = 0;
  return true;
}

// Colour sums: components in 64 bits, squares and squared differences per
// row in integers, folded into single-precision totals at the end of each row.
struct ColourMoments {
  float average[3];
  float variance[3];
  float covariance[3];  // 01, 12, 20
};
// Gathers sums, squares and squared differences of neighbouring components in one scan, then
// derives all nine moments. Returns false without touching m when the region is empty.
bool ColourStatistics(YROIC24* src, ColourMoments& m) {
  const u64 n = PixelCount(src);
  if (n == 0) return false;
  const auto r = RowsOf(src);
  u64 sum[3] = {0, 0, 0};
  float sq[3] = {0, 0, 0}, sqd[3] = {0, 0, 0};
  for (int y = 0; y < r.height; ++y) {
    const YC24* p = r[y];
    u64 s[3] = {0, 0, 0}, q[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    for (int x = 0; x < r.width; ++x) {
      const int c[3] = {p[x].C0(), p[x].C1(), p[x].C2()};
      for (int k = 0; k < 3; ++k) {
        s[k] += static_cast<unsigned>(c[k]);
        q[k] += static_cast<unsigned>(c[k] * c[k]);
        // Index k pairs components 0-1, 1-2 and 2-0, the order in which covariance is stored and
        // later handed out.
        const int diff = c[k] - c[(k + 1) % 3];
        d[k] += static_cast<unsigned>(diff * diff);
      }
    }
    // Folding once per row keeps the number of single-precision roundings to one or two per row
    // instead of one per pixel.
    for (int k = 0; k < 3; ++k) {
      sum[k] += s[k];
      sq[k] += static_cast<float>(q[k]);
      sqd[k] += static_cast<float>(d[k]);
    }
  }
  const float fn = static_cast<float>(n);
  for (int k = 0; k < 3; ++k) m.average[k] = static_cast<float>(sum[k]) / fn;
  for (int k = 0; k < 3; ++k) {
    const float v = sq[k] / fn - m.average[k] * m.average[k];
    // Clamped against rounding, as in the grey case. The covariances below are not clamped, since
    // they may properly be negative.
    m.variance[k] = v < 0 ? 0.0f : v;
  }
  for (int k = 0; k < 3; ++k) {
    const int j = (k + 1) % 3;
    // Uses a*b = (a*a + b*b - (a-b)*(a-b)) / 2 to get the mean product without summing products.
    // For pixels with components (10, 20) and (30, 40), the sums are 1000, 2000 and 200, so 2800 /
    // 4 = 700, less 20 * 30, gives 100.
    m.covariance[k] = (sq[k] + sq[j] - sqd[k]) / (2 * fn) - m.average[k] * m.average[j];
  }
  return true;
}

// The smallest or largest pixel: starts at `start` and keeps every pixel
// for which better(pixel, kept) holds. Returns the short status.
template <class Better>
short Extreme(YROIBW8* src, const char* trace, unsigned start, Better better, unsigned char& out) {
  OpFrame op(trace);
  if (!op.NotVoid(src)) return YShortCode(YGetError());
  const auto r = RowsOf(src);
  // With no pixels to scan, this starting value is itself the result, and the status is still 0.
  unsigned m = start;
  for (int y = 0; y < r.height; ++y) {
    const YBW8* p = r[y];
    for (int x = 0; x < r.width; ++x) m = better(p[x], m) ? p[x] : m;
  }
  out = static_cast<unsigned char>(m);
  return 0;
}

// The three counts always add up to the pixel count of the region.
struct Classes {
  u64 below = 0, between = 0, above = 0;
};
// below: v < low; between: low <= v < high; above: the rest (so with
// low > high nothing is between).
Classes Classify(YROIBW8* src, unsigned char low, unsigned char high) {
  Classes c;
  const auto r = RowsOf(src);
  for (int y = 0; y < r.height; ++y) {
    const YBW8* p = r[y];
    int b = 0, a = 0;
    for (int x = 0; x < r.width; ++x) {
      const unsigned char v = p[x];
      b += v < low;
      // Both tests are needed when low > high: with low 100 and high 50, a pixel of 70 is already
      // counted as below and must not count as above too.
      a += v >= low && v >= high;
    }
    c.below += b;
    c.above += a;
  }
  // Taken as the remainder, which is exact because no pixel is counted in both other classes.
  c.between = PixelCount(src) - c.below - c.above;
  return c;
}

}  // namespace

unsigned int ImgPixelCompare(YROIBW8* first, YROIBW8* second) {
  return Compare(first, second, "ImgPixelCompare (BW8)");
}

unsigned int ImgPixelCompare(YROIC24* first, YROIC24* second) {
  return Compare(first, second, "ImgPixelCompare (C24)");
}

// Starts from 255, the largest grey, so any darker pixel replaces it; an empty region therefore
// reports 255.
short ImgPixelMin(YROIBW8* src, unsigned char& un8MinPixVal) {
  return Extreme(
      src, "ImgPixelMin", 255, [](unsigned v, unsigned m) { return v < m; }, un8MinPixVal);
}

// Starts from 0, the mirror of ImgPixelMin; an empty region reports 0.
short ImgPixelMax(YROIBW8* src, unsigned char& un8MaxPixVal) {
  return Extreme(
      src, "ImgPixelMax", 0, [](unsigned v, unsigned m) { return v > m; }, un8MaxPixVal);
}

unsigned int ImgCount(YROIBW8* src, int (*predicate)(unsigned char&)) {
  return Count(src, predicate, "ImgCount (BW8)");
}

unsigned int ImgCount(YROIC24* src, int (*predicate)(YC24&)) { return Count(src, predicate, "ImgCount (C24)"); }

short ImgPixelAverage(YROIBW8* src, float& f32Average) {
  OpFrame op("ImgPixelAverage (BW8)");
  if (!op.NotVoid(src)) return YShortCode(YGetError());
  const u64 n = PixelCount(src);
  if (n == 0) return YShortCode(op.Return(1051));
  const GreySums g = SumGrey(src);
  // The integer sum is divided in long double and rounded to float only at the end.
  f32Average = static_cast<float>(static_cast<long double>(g.sum) / static_cast<long double>(n));
  return 0;
}

// Having no return value, this overload reports failure through the error code alone and then
// leaves the three averages unwritten.
void ImgPixelAverage(YROIC24* src, float& f32Average0, float& f32Average1, float& f32Average2) {
  OpFrame op("ImgPixelAverage (C24)");
  if (!op.NotVoid(src)) return;
  const u64 n = PixelCount(src);
  if (n == 0) return (void)op.Fail(1051);
  const auto r = RowsOf(src);
  u64 sum[3] = {0, 0, 0};
  for (int y = 0; y < r.height; ++y) {
    const YC24* p = r[y];
    for (int x = 0; x < r.width; ++x) {
      sum[0] += p[x].C0();
      sum[1] += p[x].C1();
      sum[2] += p[x].C2();
    }
  }
  // Same float arithmetic as ColourStatistics, so the averages equal those given by the colour
  // ImgPixelVariance.
  const float fn = static_cast<float>(n);
  f32Average0 = static_cast<float>(sum[0]) / fn;
  f32Average1 = static_cast<float>(sum[1]) / fn;
  f32Average2 = static_cast<float>(sum[2]) / fn;
}

// Both outputs are written only on success; an empty region sets 1051.
void ImgPixelVariance(YROIBW8* src, float& f32Variance, float& f32Average) {
  OpFrame op("ImgPixelVariance (BW8)");
  if (!op.NotVoid(src)) return;
  double variance, average;
  if (!GreyVariance(src, variance, average)) return (void)op.Fail(1051);
  f32Variance = static_cast<float>(variance);
  f32Average = static_cast<float>(average);
}

void ImgPixelVariance(YROIC24* src, float& f32Variance0, float& f32Variance1, float& f32Variance2,
                      float& f32Covariance01, float& f32Covariance12, float& f32Covariance20, float& f32Average0,
                      float& f32Average1, float& f32Average2) {
  OpFrame op("ImgPixelVariance (C24)");
  if (!op.NotVoid(src)) return;
  // Results are collected here first, so a failure leaves all nine caller variables as they were.
  ColourMoments m;
  if (!ColourStatistics(src, m)) return (void)op.Fail(1051);
  f32Variance0 = m.variance[0];
  f32Variance1 = m.variance[1];
  f32Variance2 = m.variance[2];
  f32Covariance01 = m.covariance[0];
  f32Covariance12 = m.covariance[1];
  f32Covariance20 = m.covariance[2];
  f32Average0 = m.average[0];
  f32Average1 = m.average[1];
  f32Average2 = m.average[2];
}

short ImgPixelStdDev(YROIBW8* src, float& f32StdDev, float& f32Average) {
  float variance = 0, average = 0;
  ImgPixelVariance(src, variance, average);
  // Codes below 1000 count as success. Otherwise the caller's outputs keep their values and only
  // the status tells of the failure.
  if (YGetError() < 1000) {
    f32StdDev = SqrtF(variance);
    f32Average = average;
  }
  return YShortCode(YTraceError("ImgPixelStdDev"));
}

void ImgPixelStdDev(YROIC24* src, float& f32StdDev0, float& f32StdDev1, float& f32StdDev2, float& f32Correlation01,
                    float& f32Correlation12, float& f32Correlation20, float& f32Average0, float& f32Average1,
                    float& f32Average2) {
  OpFrame op("ImgPixelStdDev");
  // Left uninitialised because ImgPixelVariance fills them only on success; they must not be read
  // before the Passed check.
  float v[3], c[3], a[3];
  ImgPixelVariance(src, v[0], v[1], v[2], c[0], c[1], c[2], a[0], a[1], a[2]);
  if (!op.Passed()) return;
  float sd[3];
  for (int k = 0; k < 3; ++k) sd[k] = SqrtF(v[k]);
  float r[3];
  for (int k = 0; k < 3; ++k) {
    // A constant component has no defined correlation: report 0.
    const float denom = sd[k] * sd[(k + 1) % 3];
    // Covariance over the product of the deviations, with the same pairing 01, 12, 20: variances
    // 100 and 100 with covariance 100 give 1.
    r[k] = denom > 0 ? c[k] / denom : 0.0f;
  }
  f32StdDev0 = sd[0];
  f32StdDev1 = sd[1];
  f32StdDev2 = sd[2];
  f32Correlation01 = r[0];
  f32Correlation12 = r[1];
  f32Correlation20 = r[2];
  f32Average0 = a[0];
  f32Average1 = a[1];
  f32Average2 = a[2];
}

short ImgPixelStat(YROIBW8* src, unsigned char& un8MinPixVal, unsigned char& un8MaxPixVal, float& f32Average) {
  OpFrame op("ImgPixelStat");
  if (!op.NotVoid(src)) return YShortCode(YGetError());
  // Must come before r[0][0] is read, since an empty region has no first pixel.
  if (PixelCount(src) == 0) return YShortCode(op.Return(1051));
  const auto r = RowsOf(src);
  unsigned char lo = r[0][0], hi = r[0][0];
  float total = 0;
  for (int y = 0; y < r.height; ++y) {
    const YBW8* p = r[y];
    u64 s = 0;
    for (int x = 0; x < r.width; ++x) {
      const unsigned char v = p[x];
      // The else is valid because lo and hi start from the same pixel: a value below lo can never
      // also be above hi.
      if (v < lo) lo = v;
      else if (v > hi) hi = v;
      s += v;
    }
    // Adds row means; rows are equally wide, so their mean is the overall mean. Rows (10, 20) and
    // (30, 40) give 15 + 35 = 50, then 25. Rounding may differ slightly from ImgPixelAverage.
    total += static_cast<float>(s) / static_cast<float>(r.width);
  }
  un8MinPixVal = lo;
  un8MaxPixVal = hi;
  f32Average = total / static_cast<float>(r.height);
  return 0;
}

short ImgPixelCount(YROIBW8* src, unsigned char low, unsigned char high, int& n32PixelsBelow, int& n32PixelsBetween,
                    int& n32PixelsAbove) {
  OpFrame op("ImgPixelCount");
  if (!op.NotVoid(src)) return YShortCode(YGetError());
  const Classes c = Classify(src, low, high);
  // One failure (and one trace) however many counts do not fit.
  const u64 largest = std::max({c.below, c.between, c.above});
  if (largest > static_cast<u64>(INT_MAX)) op.Fail(1401);
  // Each count is limited separately, so those that fit stay exact and all three outputs are
  // written even when 1401 is set.
  auto fit = [](u64 n) { return n > static_cast<u64>(INT_MAX) ? INT_MAX : static_cast<int>(n); };
  n32PixelsBelow = fit(c.below);
  n32PixelsBetween = fit(c.between);
  n32PixelsAbove = fit(c.above);
  return YShortCode(YGetError());
}

short ImgArea(YROIBW8* src, unsigned char threshold, int& area) {
  OpFrame op("ImgArea");
  if (!op.NotVoid(src)) return YShortCode(YGetError());
  // With low 0 nothing is below, so above holds exactly the pixels with v >= threshold: for 128,
  // 127 is left out and 128 counted.
  area = PixelCountResult<int>(op, Classify(src, 0, threshold).above);
  return YShortCode(YGetError());
}

short ImgAreaDoubleThreshold(YROIBW8* src, unsigned char low, unsigned char high, int& area) {
  OpFrame op("ImgAreaDoubleThreshold");
  if (!op.NotVoid(src)) return YShortCode(YGetError());
  // The upper bound is exclusive: 50 and 100 count greys 50 to 99. Since high is at most 255, a
  // pixel of 255 is never counted, and low >= high gives 0.
  area = PixelCountResult<int>(op, Classify(src, low, high).between);
  return YShortCode(YGetError());
}
