// Automatic threshold selection over a 256-bin grey-level histogram.
//
// Counts, grey-level sums and the black/white costs are kept in 64 bits: a
// 32-bit sum wraps from about 16.8 million pixels (and the squared costs
// from about 66,000), while results below those sizes are unchanged.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "ImgArith.h"
#include "ImgThreshold.h"
#include "core/Frame.h"

namespace {

using lumarix::core::Fail;
using lumarix::core::OpFrame;
using u64 = std::uint64_t;

constexpr unsigned kBins = 256;
constexpr unsigned Code(int mode) { return static_cast<unsigned>(mode); }

// Mean of a class in extended precision, or the fallback for an empty class.
float ClassMean(u64 sum, u64 count, unsigned fallback) {
  if (count == 0) return static_cast<float>(fallback);
  return static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(count));
}

// Count and grey-level sum of the bins from..to (empty when from > to).
void SumBins(const unsigned* h, int from, int to, u64& n, u64& s) {
  n = 0;
  s = 0;
  for (int i = from; i <= to; ++i) {
    n += h[i];
    s += static_cast<u64>(i) * h[i];
  }
}

// A count or grey-level sum as a float: the 64-bit sums stay far below
// 2^63, where the signed conversion rounds as the unsigned one does.
float ToFloat(u64 v) { return static_cast<float>(static_cast<std::int64_t>(v)); }

// The first and last occupied bins of lo..hi; false when none is. A split
// counts only above the first and up to the last (below, the lower class
// is empty; above, the upper).
bool Occupied(const unsigned* h, unsigned lo, unsigned hi, unsigned& first, unsigned& last) {
  first = lo, last = hi;
  while (first <= hi && h[first] == 0) ++first;
  if (first > hi) return false;
  while (h[last] == 0) --last;
  return true;
}

// Codes -5/-6: the lowest candidate with the smallest criterion; 0 when
// no split leaves a pixel on both sides. The walk goes over the occupied
// bins, its sums there as a walk over the whole range would have them.
template <int mode>
unsigned SelectByWalk(const unsigned* h, unsigned lo, unsigned hi) {
  unsigned first = 0, last = 0;
  if (!Occupied(h, lo, hi, first, last)) return 0;
  u64 nl = 0, sl = 0, nu = 0, su = 0;
  float el = 0.0f, eu = 0.0f;
  float entropy[kBins];
  for (unsigned i = first; i <= last; ++i) {
    nu += h[i];
    su += static_cast<u64>(i) * h[i];
    if (mode == IMG_MAX_ENTROPY_THRESHOLD) {
      const float f = static_cast<float>(h[i]);
      entropy[i] = h[i] ? f * Log(f) : 0.0f;
      eu += entropy[i];
    }
  }
  float best = FLT_MAX;
  unsigned chosen = 0;
  for (unsigned t = first; t <= last; ++t) {
    if (nl > 0 && nu > 0) {
      const float fnl = ToFloat(nl), fnu = ToFloat(nu);
      const float fsl = ToFloat(sl), fsu = ToFloat(su);
      float c;
      if (mode == IMG_MAX_ENTROPY_THRESHOLD) {
        c = (el / fnl - Log(fnl)) + (eu / fnu - Log(fnu));
      } else {
        c = Abs(0.5f * fsl / fnl + 0.5f * fsu / fnu - static_cast<float>(t));
      }
      if (c < best) {
        best = c;
        chosen = t;
      }
    }
    nl += h[t];
    nu -= h[t];
    sl += static_cast<u64>(t) * h[t];
    su -= static_cast<u64>(t) * h[t];
    if (mode == IMG_MAX_ENTROPY_THRESHOLD) {
      el += entropy[t];
      eu -= entropy[t];
    }
  }
  return chosen;
}

// Code -4, the least residue, likewise, in three steps over the splits t of
// first + 1 .. last, all of which count: the class sums at each split, the
// criteria of all splits (independent of each other, so the divisions of
// several are under way at once), then the lowest split of the smallest.
// Each criterion is computed operation for operation as a walk would.
unsigned SelectLeastResidue(const unsigned* h, unsigned lo, unsigned hi) {
  unsigned first = 0, last = 0;
  if (!Occupied(h, lo, hi, first, last)) return 0;
  u64 nu = 0, su = 0;
  SumBins(h, static_cast<int>(first), static_cast<int>(last), nu, su);
  const unsigned n = last - first;  // splits
  float fnl[kBins], fsl[kBins], fnu[kBins], fsu[kBins], c[kBins];
  u64 nl = 0, sl = 0;
  for (unsigned k = 0; k < n; ++k) {
    const unsigned t = first + k;  // the last bin below split t + 1
    nl += h[t];
    nu -= h[t];
    sl += static_cast<u64>(t) * h[t];
    su -= static_cast<u64>(t) * h[t];
    fnl[k] = ToFloat(nl), fnu[k] = ToFloat(nu), fsl[k] = ToFloat(sl), fsu[k] = ToFloat(su);
  }
  for (unsigned k = 0; k < n; ++k) c[k] = -(Square(fsl[k]) / fnl[k]) - (Square(fsu[k]) / fnu[k]);
  float best = FLT_MAX;
  unsigned chosen = 0;
  for (unsigned k = 0; k < n; ++k)
    if (c[k] < best) best = c[k], chosen = first + 1 + k;
  return chosen;
}

// Codes -4..-6.
unsigned SelectByCriterion(const unsigned* h, unsigned lo, unsigned hi, int mode) {
  switch (mode) {
    case IMG_MIN_RESIDUE_THRESHOLD: return SelectLeastResidue(h, lo, hi);
    case IMG_MAX_ENTROPY_THRESHOLD: return SelectByWalk<IMG_MAX_ENTROPY_THRESHOLD>(h, lo, hi);
    default: return SelectByWalk<IMG_ISODATA_THRESHOLD>(h, lo, hi);
  }
}

// Codes -7/-8: lower class [lo, t], upper [t+1, hi]; the highest t with the
// smallest cost. The distance to white is always taken to 255.
unsigned SelectBlackWhite(const unsigned* h, unsigned lo, unsigned hi, bool squared) {
  auto dist = [squared](u64 d) { return squared ? d * d : d; };
  u64 lower = 0, upper = 0;
  for (unsigned i = lo; i <= hi; ++i) lower += dist(i) * h[i];
  u64 best = UINT64_MAX;
  unsigned chosen = hi;
  for (unsigned t = hi + 1; t-- > lo;) {
    if (t < hi) {
      lower -= dist(t + 1) * h[t + 1];
      upper += dist(255 - (t + 1)) * h[t + 1];
    }
    const u64 cost = lower + upper;
    if (cost < best) {
      best = cost;
      chosen = t;
    }
  }
  return chosen;
}

// Code -3: the largest t for which at most trunc(N * fraction) pixels of the
// range lie below t (hi + 1 when that is all of them).
unsigned SelectRelative(const unsigned* h, unsigned lo, unsigned hi, float fraction) {
  u64 n = 0;
  for (unsigned i = lo; i <= hi; ++i) n += h[i];
  const u64 below = static_cast<u64>(static_cast<long double>(n) * static_cast<long double>(fraction));
  const u64 target = n - below;
  u64 upper = 0;
  unsigned t = hi + 1;
  for (unsigned i = hi + 1; i-- > lo && upper < target;) {
    upper += h[i];
    t = i;
  }
  return t;
}

// Iterates t' = (mean below + mean above) / 2 with the lower class [lo, t],
// at most 16 times, in truncating integer arithmetic.
unsigned IsodataIterate(const unsigned* h, unsigned lo, unsigned hi) {
  u64 n[kBins], m[kBins];
  u64 cn = 0, cm = 0;
  for (unsigned i = lo; i <= hi; ++i) {
    cn += h[i];
    cm += static_cast<u64>(i) * h[i];
    n[i] = cn;
    m[i] = cm;
  }
  unsigned t = (lo + hi + 1) / 2;
  for (int iter = 0; iter < 16; ++iter) {
    const u64 m1 = n[t] > 0 ? m[t] / n[t] : (lo + t) / 2;
    const u64 upperCount = n[hi] - n[t];
    const u64 m2 = upperCount > 0 ? (m[hi] - m[t]) / upperCount : (t + hi + 1) / 2;
    const unsigned next = static_cast<unsigned>((m1 + m2) / 2);
    if (next == t) break;
    t = next;
  }
  return t;
}

bool HasBins(YBW8HistogramVector* h) { return h != nullptr && h->GetNumElements() == kBins && h->GetDataPtr(); }

}  // namespace

void ImgHistogramThreshold(YBW8HistogramVector* histogram, unsigned int& threshold, float& averageBelow,
                           float& averageAbove, float relativeFraction, unsigned int minLevel, unsigned int maxLevel) {
  OpFrame op("ImgHistogramThreshold");
  if (!op.Check(HasBins(histogram), 1613) || !op.Check(minLevel < kBins, 1015) || !op.Check(maxLevel < kBins, 1016) ||
      !op.Check(minLevel < maxLevel, 1007))
    return;
  const unsigned value = threshold;
  const bool scored = value >= Code(IMG_BLACK_WHITE_SQUARE_THRESHOLD) && value <= Code(IMG_MIN_RESIDUE_THRESHOLD);
  if (value == Code(IMG_RELATIVE_THRESHOLD)) {
    if (!op.Check(relativeFraction >= 0.0f && relativeFraction <= 1.0f, 1015)) return;
  } else if (!op.Check(scored || (value >= minLevel && value <= maxLevel), 1012)) {
    return;
  }

  const unsigned* h = histogram->GetDataPtr();
  const unsigned lo = minLevel, hi = maxLevel;
  unsigned t = value;
  // The lower class is [lo, split - 1], the upper [split, hi].
  unsigned split = value;
  bool bothEmpty = false;
  switch (static_cast<int>(value)) {
    case IMG_RELATIVE_THRESHOLD: t = split = SelectRelative(h, lo, hi, relativeFraction); break;
    case IMG_MIN_RESIDUE_THRESHOLD:
    case IMG_MAX_ENTROPY_THRESHOLD:
    case IMG_ISODATA_THRESHOLD:
      t = split = SelectByCriterion(h, lo, hi, static_cast<int>(value));
      // A counted candidate is never 0 (its lower class [lo, -1] would be
      // empty), so 0 means that no split counted: both classes are empty.
      bothEmpty = t == 0;
      break;
    case IMG_BLACK_WHITE_ABSOLUTE_THRESHOLD:
    case IMG_BLACK_WHITE_SQUARE_THRESHOLD:
      t = SelectBlackWhite(h, lo, hi, value == Code(IMG_BLACK_WHITE_SQUARE_THRESHOLD));
      split = t + 1;
      break;
    default: break;
  }
  u64 nl = 0, sl = 0, nu = 0, su = 0;
  if (!bothEmpty) {
    SumBins(h, static_cast<int>(lo), static_cast<int>(split) - 1, nl, sl);
    SumBins(h, static_cast<int>(split), static_cast<int>(hi), nu, su);
  }
  threshold = t;
  averageBelow = ClassMean(sl, nl, lo);
  averageAbove = ClassMean(su, nu, hi + 1);
}

unsigned char ImgIsodataThreshold(YBW8HistogramVector* histogram, unsigned int minLevel, unsigned int maxLevel) {
  OpFrame op("ImgIsodataThreshold (YBW8HistogramVector)");
  if (!op.Check(HasBins(histogram), 1613) || !op.Check(minLevel < kBins, 1012) || !op.Check(maxLevel < kBins, 1013) ||
      !op.Check(minLevel < maxLevel, 1007))
    return 0;
  return static_cast<unsigned char>(IsodataIterate(histogram->GetDataPtr(), minLevel, maxLevel));
}

unsigned int ImgIsodataThreshold(YVector* histogram, unsigned int minLevel, unsigned int maxLevel) {
  OpFrame op("ImgIsodataThreshold (YVector)");
  if (!op.Check(minLevel < kBins, 1012) || !op.Check(maxLevel < kBins, 1013) || !op.Check(minLevel < maxLevel, 1007) ||
      !op.Check(histogram != nullptr && histogram->IsSameVectType(2), 1607))
    return 0;
  const void* data = histogram->GetDataPtr();
  // The descriptor may claim 256 counts over a smaller block: check the bytes.
  if (!op.Check(data != nullptr && histogram->GetAllocatedSize() >= static_cast<int>(kBins * sizeof(unsigned)), 1601))
    return 0;
  return IsodataIterate(static_cast<const unsigned*>(data), minLevel, maxLevel);
}

namespace {

// The two whole-range selectors: start from the whole histogram as one class
// and accept a split only when strictly greater.
template <class Value>
unsigned char SelectWholeRange(YBW8HistogramVector* histogram, float& averageBelow, float& averageAbove,
                               const char* trace, Value value) {
  if (!HasBins(histogram)) return Fail(1613, trace), 0;
  const unsigned* h = histogram->GetDataPtr();
  float entropy[kBins];
  u64 nu = 0, su = 0;
  float eu = 0.0f;
  for (unsigned i = 0; i < kBins; ++i) {
    nu += h[i];
    su += static_cast<u64>(i) * h[i];
    const float f = static_cast<float>(h[i]);
    entropy[i] = h[i] ? f * Log(f) : 0.0f;
    eu += entropy[i];
  }
  float best = value(static_cast<float>(nu), static_cast<float>(su), eu);
  u64 nl = 0, sl = 0;
  float el = 0.0f;
  unsigned chosen = 0;
  for (unsigned t = 0; t < kBins; ++t) {
    if (nl > 0 && nu > 0) {
      const float v = value(static_cast<float>(nl), static_cast<float>(sl), el) +
                      value(static_cast<float>(nu), static_cast<float>(su), eu);
      if (v > best) {
        best = v;
        chosen = t;
        averageBelow = static_cast<float>(static_cast<double>(sl) / static_cast<double>(nl));
        averageAbove = static_cast<float>(static_cast<double>(su) / static_cast<double>(nu));
      }
    }
    nl += h[t];
    nu -= h[t];
    sl += static_cast<u64>(t) * h[t];
    su -= static_cast<u64>(t) * h[t];
    el += entropy[t];
    eu -= entropy[t];
  }
  return static_cast<unsigned char>(chosen);
}

}  // namespace

unsigned char ImgMinResidueThreshold(YBW8HistogramVector* histogram, float& averageBelow, float& averageAbove) {
  return SelectWholeRange(histogram, averageBelow, averageAbove, "ImgMinResidueThreshold",
                          [](float n, float s, float) { return Square(s) / n; });
}

unsigned char ImgMaxEntropyThreshold(YBW8HistogramVector* histogram, float& averageBelow, float& averageAbove) {
  return SelectWholeRange(histogram, averageBelow, averageAbove, "ImgMaxEntropyThreshold",
                          [](float n, float, float e) { return Log(n) - e / n; });
}
