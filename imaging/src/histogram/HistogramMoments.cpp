// Moments, features and entropy of a grey-level histogram.
#include "histogram/HistogramMoments.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "ImgHistogramOps.h"
#include "core/Frame.h"

namespace lumarix::imaging {
namespace {

// Computes statistics of grey-level histograms without touching the image. The moment functions
// share one path: Sums validates the bins and range and gathers power sums, CentreSums turns them
// into moments about the mean where needed, and the results are narrowed to float at the end. The
// named statistics sit on top and learn of a failure through the library's error state, so they
// must read it straight after the moments call. The feature queries for the typed and older
// vectors check their input separately and meet in Feature, while the running sum and the entropy
// work on histograms of other lengths too.
constexpr Y_ERRORS kErrBins = 1613;
constexpr Y_ERRORS kMomentsErrDivision = 1051;
constexpr Y_ERRORS kErrFirst = 1011;
constexpr Y_ERRORS kErrLast = 1012;

// A 256-bin histogram and a range inside it.
bool CheckHistogram(core::OpFrame& op, YBW8HistogramVector* hist, std::int64_t first, std::int64_t last) {
  // The order matters: the pointer is tested before it is used. Widening to 64 bits lets one range
  // test reject both an int of -1 and an unsigned of 0xFFFFFFFF. A range with first > last passes
  // here and is treated as empty later on.
  return op.Check(hist != nullptr && hist->GetNumElements() == 256 && hist->GetDataPtr() != nullptr, kErrBins) &&
         op.Check(first >= 0 && first < 256, kErrFirst) && op.Check(last >= 0 && last < 256, kErrLast);
}

// Power sums of the bins first..last: n, then sum of v^k h[v] for k = 1..4.
// The count and the first sum are exact integers; the higher orders are
// built by one multiply-add per order and bin in double precision.
struct PowerSums {
  // Exact because the levels 0..255 add up to 32640, so even full 32-bit counts keep s1 below
  // 2^47.
  std::uint64_t n = 0, s1 = 0;
  double s2 = 0, s3 = 0, s4 = 0;
};
PowerSums SumPowers(const unsigned* h, unsigned first, unsigned last) {
  PowerSums p;
  for (unsigned v = first; v <= last; ++v) {
    const std::uint64_t c = h[v];
    p.n += c;
    p.s1 += c * v;
    // A 32-bit count times v squared needs at most 48 bits, so this product is exact in a double;
    // rounding can only enter with the sums and the higher orders.
    double t = static_cast<double>(c) * v * v;
    p.s2 += t;
    t *= v;
    p.s3 += t;
    t *= v;
    p.s4 += t;
  }
  return p;
}

struct Centred {
  double mean, c2, c3, c4;
};
// Expands the powers of (v - m) so that no second pass over the bins is needed. Divides by n, not
// n - 1, and needs n > 0. One pixel at level 1 and one at 3 give n = 2, s1 = 4, s2 = 10, s3 = 28,
// s4 = 82, hence mean 2, c2 = 5 - 4 = 1, c3 = -16 + 16 = 0 and c4 = 49 - 48 = 1.
Centred CentreSums(const PowerSums& p) {
  const double n = static_cast<double>(p.n), m = static_cast<double>(p.s1) / n;
  return {m, p.s2 / n - m * m, (p.s3 - 3 * m * p.s2) / n + 2 * m * m * m,
          (p.s4 - 4 * m * p.s3 + 6 * m * m * p.s2) / n - 3 * m * m * m * m};
}

// The sums of a checked, non-empty range; false (traced) otherwise.
bool Sums(const char* trace, YBW8HistogramVector* hist, unsigned first, unsigned last, PowerSums& sums) {
  core::OpFrame op(trace);
  if (!CheckHistogram(op, hist, first, last)) return false;
  sums = SumPowers(hist->GetDataPtr(), first, last);
  // Guards the divisions by n in the callers; a reversed range ends here as well, since its loop
  // never ran.
  return op.Check(sums.n > 0, kMomentsErrDivision);
}

// A named statistic that failed in its moments: its own trace too, result 0.
float FailedStatistic(const char* trace) {
  YTraceError(trace);
  return 0.0f;
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using imaging::PowerSums;

// Accepts any histogram length and resizes the target to match. Counts 2, 0, 3 become 2, 2, 5; the
// 32-bit sum wraps modulo 2^32.
void ImgCumulateHistogram(YBW8HistogramVector* hist, YBW8HistogramVector* cumulated) {
  core::OpFrame op("ImgCumulateHistogram");
  if (!op.Check(hist != nullptr && cumulated != nullptr, 1601)) return;
  const unsigned n = hist->GetNumElements();
  if (cumulated->GetNumElements() != n) {
    YOk();
    cumulated->SetNumElements(n);
    if (!op.Passed()) return;
  }
  // Both pointers are fetched after the resize, so c refers to the storage as resized.
  const unsigned* h = hist->GetDataPtr();
  unsigned* c = cumulated->GetDataPtr();
  std::uint32_t sum = 0;
  // h[i] is read before c[i] is written, so hist and cumulated may be the same vector.
  for (unsigned i = 0; i < n; ++i) c[i] = sum += h[i];
}

// Raw moments are power sums divided by the pixel count, in double until the last step. Pixels at
// levels 1 and 3 give m1 = 2, and in the longer forms m2 = 5, m3 = 14, m4 = 41.
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, unsigned first, unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramMoments (1)", hist, first, last, s)) return;
  m1 = static_cast<float>(static_cast<double>(s.s1) / static_cast<double>(s.n));
}
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, float& m2, unsigned first, unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramMoments (1, 2)", hist, first, last, s)) return;
  const double n = static_cast<double>(s.n);
  m1 = static_cast<float>(static_cast<double>(s.s1) / n);
  m2 = static_cast<float>(s.s2 / n);
}
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, float& m2, float& m3, unsigned first, unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramMoments (1, 2, 3)", hist, first, last, s)) return;
  const double n = static_cast<double>(s.n);
  m1 = static_cast<float>(static_cast<double>(s.s1) / n);
  m2 = static_cast<float>(s.s2 / n);
  m3 = static_cast<float>(s.s3 / n);
}
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, float& m2, float& m3, float& m4, unsigned first,
                         unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramMoments (1, 2, 3, 4)", hist, first, last, s)) return;
  const double n = static_cast<double>(s.n);
  m1 = static_cast<float>(static_cast<double>(s.s1) / n);
  m2 = static_cast<float>(s.s2 / n);
  m3 = static_cast<float>(s.s3 / n);
  m4 = static_cast<float>(s.s4 / n);
}

// The centred forms also differ only in how many results they copy out; CentreSums computes all
// orders each time.
void ImgHistogramCenteredMoments(YBW8HistogramVector* hist, float& mean, float& c2, unsigned first, unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramCenteredMoments (2)", hist, first, last, s)) return;
  const imaging::Centred c = imaging::CentreSums(s);
  mean = static_cast<float>(c.mean);
  c2 = static_cast<float>(c.c2);
}
void ImgHistogramCenteredMoments(YBW8HistogramVector* hist, float& mean, float& c2, float& c3, unsigned first,
                                 unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramCenteredMoments (2, 3)", hist, first, last, s)) return;
  const imaging::Centred c = imaging::CentreSums(s);
  mean = static_cast<float>(c.mean);
  c2 = static_cast<float>(c.c2);
  c3 = static_cast<float>(c.c3);
}
void ImgHistogramCenteredMoments(YBW8HistogramVector* hist, float& mean, float& c2, float& c3, float& c4,
                                 unsigned first, unsigned last) {
  PowerSums s;
  if (!imaging::Sums("ImgHistogramCenteredMoments (2, 3, 4)", hist, first, last, s)) return;
  const imaging::Centred c = imaging::CentreSums(s);
  mean = static_cast<float>(c.mean);
  c2 = static_cast<float>(c.c2);
  c3 = static_cast<float>(c.c3);
  c4 = static_cast<float>(c.c4);
}

float ImgHistogramMean(YBW8HistogramVector* hist, unsigned first, unsigned last) {
  float m1 = 0;
  ImgHistogramMoments(hist, m1, first, last);
  // The moments function returns nothing, so failure is read from the error state, where codes
  // from 1000 up count as errors.
  if (YGetError() >= 1000) return imaging::FailedStatistic("ImgHistogramMean");
  return m1;
}

// On failure the result is 0 but the caller's mean keeps its old value.
float ImgHistogramVariance(YBW8HistogramVector* hist, float& mean, unsigned first, unsigned last) {
  float c2 = 0;
  ImgHistogramCenteredMoments(hist, mean, c2, first, last);
  if (YGetError() >= 1000) return imaging::FailedStatistic("ImgHistogramVariance");
  return c2;
}

float ImgHistogramStandardDeviation(YBW8HistogramVector* hist, float& mean, unsigned first, unsigned last) {
  float c2 = 0;
  ImgHistogramCenteredMoments(hist, mean, c2, first, last);
  if (YGetError() >= 1000) return imaging::FailedStatistic("ImgHistogramStandardDeviation");
  return std::sqrt(c2);
}

float ImgHistogramSkewness(YBW8HistogramVector* hist, float& mean, float& variance, unsigned first, unsigned last) {
  float c3 = 0;
  ImgHistogramCenteredMoments(hist, mean, variance, c3, first, last);
  if (YGetError() >= 1000) return imaging::FailedStatistic("ImgHistogramSkewness");
  // The third centred moment over the cubed standard deviation. Three pixels at 0 and one at 4
  // give variance 3 and c3 = 6, so 6 / sqrt(27), about 1.15.
  return c3 / std::sqrt(variance * variance * variance);
}

float ImgHistogramKurtosis(YBW8HistogramVector* hist, float& mean, float& variance, float& skewness, unsigned first,
                           unsigned last) {
  float c3 = 0, c4 = 0;
  ImgHistogramCenteredMoments(hist, mean, variance, c3, c4, first, last);
  if (YGetError() >= 1000) return imaging::FailedStatistic("ImgHistogramKurtosis");
  skewness = c3 / std::sqrt(variance * variance * variance);
  // Subtracting 3 makes a normal distribution score 0. The same four pixels have c4 = 21, giving
  // 21 / 9 - 3, about -0.67.
  return c4 / (variance * variance) - 3.0f;
}

// ---- Features ------------------------------------------------------------------

namespace lumarix::imaging {
namespace {

// Feature `feature` of bins lo..hi (an empty range when lo > hi); integer
// features in `whole`, the average and spread in `real`. False for a
// feature number outside 0..8.
bool Feature(const unsigned* h, int lo, int hi, int feature, std::int64_t& whole, float& real) {
  switch (feature) {
    case 0:
    case 1: {
      // The strict comparison keeps the lowest level among equal counts. If no bin holds a pixel,
      // both level and count stay 0, even when lo is above 0.
      unsigned best = 0;
      int at = 0;
      for (int v = lo; v <= hi; ++v)
        if (h[v] > best) best = h[v], at = v;
      whole = feature == 0 ? at : best;
      return true;
    }
    case 2:
    case 3: {
      // Empty bins take part, so a least count of 0 is normal. Ties go to the lowest level; an
      // empty range leaves level 0 and the count 0xFFFFFFFF, which the callers turn into -1.
      unsigned least = std::numeric_limits<unsigned>::max();
      int at = 0;
      for (int v = lo; v <= hi; ++v)
        if (h[v] < least) least = h[v], at = v;
      whole = feature == 2 ? at : static_cast<std::int64_t>(least);
      return true;
    }
    case 4: {
      // With no occupied bin the scan runs off the end: bins 10..20 all zero give 21 here and 9 in
      // the downward scan of case 5.
      int v = lo;
      while (v <= hi && h[v] == 0) ++v;
      whole = v;
      return true;
    }
    case 5: {
      int v = hi;
      while (v >= lo && h[v] == 0) --v;
      whole = v;
      return true;
    }
    case 6: {
      std::uint64_t n = 0;
      for (int v = lo; v <= hi; ++v) n += h[v];
      whole = static_cast<std::int64_t>(n);
      return true;
    }
    case 7: {
      std::uint64_t n = 0, s1 = 0;
      for (int v = lo; v <= hi; ++v) n += h[v], s1 += std::uint64_t{h[v]} * static_cast<unsigned>(v);
      real = n == 0 ? 0.0f : static_cast<float>(static_cast<double>(s1) / static_cast<double>(n));
      return true;
    }
    case 8: {
      // Single-precision sums from the top bin down.
      std::uint64_t n = 0;
      float s1 = 0, s2 = 0;
      for (int v = hi; v >= lo; --v) {
        const float t = static_cast<float>(std::uint64_t{h[v]} * static_cast<unsigned>(v));
        n += h[v];
        s1 += t;
        s2 += t * static_cast<float>(v);
      }
      if (n == 0) {
        real = 0.0f;
      } else {
        const float fn = static_cast<float>(n), m = s1 / fn;
        // Rounding in single precision can push the difference slightly below zero; fabs keeps the
        // square root real.
        real = std::sqrt(std::fabs(s2 / fn - m * m));
      }
      return true;
    }
    default: return false;
  }
}

// The older vector as a 256-bin histogram: type 2 (else `typeCode`) with
// its 1024 bytes (else 1601).
bool CheckHistogramVector(core::OpFrame& op, YVector* hist, Y_ERRORS typeCode) {
  if (!op.Check(hist != nullptr, 1601) || !op.Check(hist->IsSameVectType(2) != 0, typeCode)) return false;
  return op.Check(hist->GetDataPtr() != nullptr && hist->GetAllocatedSize() >= 256 * 4, 1601);
}

template <class R>
short AnalyseVector(YVector* hist, int minIndex, int maxIndex, int feature, R& result) {
  core::OpFrame op("ImgAnalyseHistogram");
  if (!CheckHistogramVector(op, hist, 1602) || !op.Check(minIndex >= 0 && minIndex < 256, kErrFirst) ||
      !op.Check(maxIndex >= 0 && maxIndex < 256, kErrLast))
    return YShortCode(YGetError());
  std::int64_t whole = 0;
  float real = 0;
  constexpr bool kInteger = std::is_same_v<R, int>;
  // The result type selects the features: int takes 0..6, float takes 7 and 8. Another pairing
  // returns 0 and leaves result untouched.
  if ((kInteger && feature >= 0 && feature <= 6) || (!kInteger && (feature == 7 || feature == 8))) {
    Feature(static_cast<const unsigned*>(hist->GetDataPtr()), minIndex, maxIndex, feature, whole, real);
    // Going through 32 bits turns the 0xFFFFFFFF of an empty range into -1, matching the typed
    // form.
    if constexpr (kInteger) result = static_cast<int>(static_cast<std::uint32_t>(whole));
    else result = real;
  }
  return 0;
}

}  // namespace
}  // namespace lumarix::imaging

float ImgAnalyseHistogram(YBW8HistogramVector* hist, IMG_HISTOGRAM_FEATURE feature, int MinIndex, int MaxIndex) {
  core::OpFrame op("ImgAnalyseHistogram");
  if (!imaging::CheckHistogram(op, hist, MinIndex, MaxIndex)) return 0.0f;
  std::int64_t whole = 0;
  float real = 0;
  // An unknown feature number yields 0 without an error being raised here.
  if (!imaging::Feature(hist->GetDataPtr(), MinIndex, MaxIndex, feature, whole, real)) return 0.0f;
  if (feature >= 7) return real;
  // The least frequency of an empty range is the largest count, read as -1.
  return static_cast<float>(feature == 3 && whole == 0xFFFFFFFF ? -1 : whole);
}

short ImgAnalyseHistogram(YVector* hist, int MinIndex, int MaxIndex, int feature, int& result) {
  return imaging::AnalyseVector(hist, MinIndex, MaxIndex, feature, result);
}

short ImgAnalyseHistogram(YVector* hist, int MinIndex, int MaxIndex, int feature, float& result) {
  return imaging::AnalyseVector(hist, MinIndex, MaxIndex, feature, result);
}

// Entropy in bits, computed as log2(N) minus the count-weighted mean of log2(c), which avoids a
// division per bin. Two bins of 4 pixels give N = 8 and 3 - 2 = 1 bit.
float YBW8HistogramVector::Entropy(unsigned first, unsigned last) {
  core::OpFrame op("YBW8HistogramVector::Entropy");
  const unsigned n = GetNumElements();
  if (!op.Check(first < n, 1011) || !op.Check(last == 0xFFFFFFFFu || last < n, 1012)) return 0.0f;
  // 0xFFFFFFFF stands for the last bin. n - 1 cannot wrap, because n = 0 already failed the test
  // of first.
  if (last == 0xFFFFFFFFu) last = n - 1;
  const unsigned* h = GetDataPtr();
  float total = 0, weighted = 0;
  for (unsigned v = first; v <= last; ++v) {
    // log(0) is minus infinity and would turn the sum into NaN; an empty bin contributes nothing.
    if (h[v] == 0) continue;
    const float c = static_cast<float>(h[v]);
    total += c;
    weighted += c * std::log(c);
  }
  // Reached with no pixels or a reversed range, before the division by total.
  if (total == 0) return 0.0f;
  return -(weighted / total - std::log(total)) / std::log(2.0f);
}
