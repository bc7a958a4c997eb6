// Image statistics over the pixel set of a grey region: the pixels of its
// mask runs, or the whole rectangle without a mask.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <new>

#include "ImgStatistics.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace {

using lumarix::core::Fail;
using lumarix::core::ForEachMaskedRow;
using lumarix::core::OpFrame;
using u64 = std::uint64_t;

// Counts grey levels in four tables of 32-bit counters: pixel i goes to
// table i % 4, so a run of equal pixels spreads its increments over four
// addresses and none waits on the store before it. The four tables are
// added at the end; the sums wrap modulo 2^32 like the 32-bit bins they
// feed, so no count needs an earlier flush.
class LevelCounter {
 public:
  LevelCounter() { std::memset(count_, 0, sizeof count_); }
  // Kept out of line: inlined into a caller with more to hold, its four
  // table pointers and pixels go to the stack.
  [[gnu::noinline]] void AddRow(const unsigned char* p, int n) {
    unsigned* c0 = count_[0];
    unsigned* c1 = count_[1];
    unsigned* c2 = count_[2];
    unsigned* c3 = count_[3];
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      const int v0 = p[i], v1 = p[i + 1], v2 = p[i + 2], v3 = p[i + 3];
      ++c0[v0];
      ++c1[v1];
      ++c2[v2];
      ++c3[v3];
    }
    for (; i < n; ++i) ++count_[i & 3][p[i]];
  }
  void Finish(unsigned* out) {
    for (int v = 0; v < 256; ++v) out[v] = count_[0][v] + count_[1][v] + count_[2][v] + count_[3][v];
  }

 private:
  alignas(64) unsigned count_[4][256];
};

// The largest count a 32-bit result holds.
constexpr u64 kMaxCount = 0xFFFFFFFFull;

// A count for a 32-bit result: the count itself, or, when it does not fit,
// the largest value with 1401 (the region holds more pixels than the result
// can count) rather than the count modulo 2^32.
unsigned CountResult(OpFrame& op, u64 n) {
  if (n <= kMaxCount) return static_cast<unsigned>(n);
  op.Fail(1401);
  return static_cast<unsigned>(kMaxCount);
}

// Counts the grey levels of a large pixel set two neighbouring pixels at a
// time: one 32-bit counter per pair of levels (256 x 256, 256 KB), so that
// a row takes half the counter updates of a table per level. Each pair
// adds to the bins of both its levels when the table is folded, whichever
// byte of the pair is which. Eight equal pixels in a row (a flat stretch)
// go to their level at once: the four updates of one counter would wait on
// each other. The pairs pay where neighbours are alike (edges, shading,
// flat ground), their counters then few and in the data cache: the first
// pixels of a set are counted by level while the table lines their pairs
// would touch are looked at, and the rest go by pairs only when those lines
// are few (pixel noise over all levels spreads its pairs over the whole
// table, and counts faster by level). Below about half a million pixels,
// clearing and folding the table take what the pairs save: smaller sets
// are counted by level.
class PairCounter {
 public:
  // The pixels from which a set may be counted by pairs.
  static constexpr u64 kFrom = u64{1} << 19;
  // The pixels counted by level first, their pairs looked at.
  static constexpr u64 kLook = u64{1} << 16;
  // The most table lines (of 64 bytes) the looked-at pairs may touch for
  // the rest to go by pairs: what the first-level data cache holds.
  static constexpr int kMostLines = 512;
  // Marks the table lines of every sixteenth pair of the row.
  void Look(const unsigned char* p, int n) {
    for (int i = 0; i + 1 < n; i += 16) {
      const unsigned pair = p[i] | static_cast<unsigned>(p[i + 1]) << 8;
      lines_[pair >> 10] |= 1ull << ((pair >> 4) & 63);
    }
  }
  // Takes the table (cleared) when the looked-at pairs touched few of its
  // lines; without it (or when it cannot be had) all is counted by level.
  void Decide() {
    int lines = 0;
    for (const u64 w : lines_) lines += __builtin_popcountll(w);
    if (lines <= kMostLines) pairs_.reset(new (std::nothrow) unsigned[65536]());
  }
  bool Ready() const { return pairs_ != nullptr; }
  // The pairs of the row, and its last pixel when n is odd.
  [[gnu::noinline]] void AddRow(const unsigned char* p, int n, LevelCounter& rest) {
    unsigned* t = pairs_.get();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      if (v == (v & 0xFF) * 0x0101010101010101ull) {
        flat_[v & 0xFF] += 8;
        continue;
      }
      ++t[v & 0xFFFF];
      ++t[(v >> 16) & 0xFFFF];
      ++t[(v >> 32) & 0xFFFF];
      ++t[v >> 48];
    }
    for (; i + 2 <= n; i += 2) {
      std::uint16_t a;
      std::memcpy(&a, p + i, 2);
      ++t[a];
    }
    if (i < n) rest.AddRow(p + i, n - i);
  }
  // Adds the pairs' levels to `bins` and clears the table.
  void Finish(u64* bins) {
    unsigned* t = pairs_.get();
    u64 second[256] = {};
    for (int hi = 0; hi < 256; ++hi) {
      unsigned* row = t + hi * 256;
      u64 sum = 0;
      for (int lo = 0; lo < 256; ++lo) {
        sum += row[lo];
        second[lo] += row[lo];
      }
      bins[hi] += sum;
      std::memset(row, 0, 256 * sizeof *row);
    }
    for (int v = 0; v < 256; ++v) bins[v] += second[v] + flat_[v], flat_[v] = 0;
  }

 private:
  std::unique_ptr<unsigned[]> pairs_;
  u64 flat_[256] = {};
  u64 lines_[64] = {};
};

// Counts the grey levels of the pixel set into 256 bins of 64 bits: the
// 32-bit counter takes at most kMaxCount pixels at a time, so none wraps.
void CountLevels(YROIBW8* src, u64* bins) {
  unsigned part[256];
  for (int v = 0; v < 256; ++v) bins[v] = 0;
  LevelCounter counter;
  const u64 most = static_cast<u64>(src->GetWidth()) * static_cast<u64>(src->GetHeight());
  // Made for a large set only (its tables cleared cost a small one's count).
  std::optional<PairCounter> pairTable;
  if (most >= PairCounter::kFrom) pairTable.emplace();
  // Pixels still to be looked at before the choice (none: counted by level).
  u64 toLook = pairTable ? PairCounter::kLook : 0;
  u64 pending = 0;
  const auto flush = [&] {
    counter.Finish(part);
    for (int v = 0; v < 256; ++v) bins[v] += part[v];
    if (pairTable && pairTable->Ready()) pairTable->Finish(bins);
  };
  ForEachMaskedRow(src, [&](unsigned char* p, int n, int, int) {
    if (pending + static_cast<u64>(n) > kMaxCount) {
      flush();
      counter = LevelCounter();
      pending = 0;
    }
    if (pairTable && pairTable->Ready()) {
      pairTable->AddRow(p, n, counter);
    } else {
      counter.AddRow(p, n);
      if (toLook > 0) {
        pairTable->Look(p, n);
        toLook = static_cast<u64>(n) >= toLook ? 0 : toLook - static_cast<u64>(n);
        if (toLook == 0) pairTable->Decide();
      }
    }
    pending += static_cast<u64>(n);
  });
  flush();
}

// Centre of a profile: sum of i * p[i] over the sum of p[i], 0 when empty.
float ProfileCentre(const u64* profile, int n) {
  u64 sum = 0, moment = 0;
  for (int i = 0; i < n; ++i) {
    sum += profile[i];
    moment += static_cast<u64>(i) * profile[i];
  }
  if (sum == 0) return 0.0f;
  return static_cast<float>(static_cast<long double>(moment) / static_cast<long double>(sum));
}

// One weight per grey level: the table's element, or the level itself.
bool LoadWeights(YBW8Vector* table, unsigned (&w)[256]) {
  if (table != nullptr) {
    if (table->GetNumElements() != 256 || table->GetDataPtr() == nullptr) return false;
    const unsigned char* t = table->GetDataPtr();
    for (int v = 0; v < 256; ++v) w[v] = t[v];
  } else {
    for (int v = 0; v < 256; ++v) w[v] = static_cast<unsigned>(v);
  }
  return true;
}

// Column and row profiles of the pixel set, each pixel adding weight[v].
struct Profiles {
  std::unique_ptr<u64[]> cols, rows;
  int w = 0, h = 0;
  // False when either profile cannot be allocated.
  bool Allocate(YROIBW8* src) {
    w = src->GetWidth();
    h = src->GetHeight();
    cols.reset(new (std::nothrow) u64[w > 0 ? w : 1]());
    rows.reset(new (std::nothrow) u64[h > 0 ? h : 1]());
    return cols && rows;
  }
  void Centre(YROIBW8* src, const unsigned (&weight)[256], float& cx, float& cy) {
    ForEachMaskedRow(src, [&](unsigned char* p, int n, int x0, int y) {
      u64 rowSum = 0;
      for (int i = 0; i < n; ++i) {
        const unsigned wt = weight[p[i]];
        cols[x0 + i] += wt;
        rowSum += wt;
      }
      rows[y] += rowSum;
    });
    cx = ProfileCentre(cols.get(), w);
    cy = ProfileCentre(rows.get(), h);
  }
};

// Weight 1 for the levels at or above the threshold, 0 below.
bool ThresholdWeights(unsigned threshold, unsigned (&w)[256]) {
  for (unsigned v = 0; v < 256; ++v) w[v] = v >= threshold ? 1u : 0u;
  return true;
}

// The frame of the two centres: clear the code, check the region (1400),
// allocate the profiles (1301), fill the weights (`load` false: 1613), then
// the centre of the column and row profiles. Failures trace `trace`.
template <class Load>
void CentreOfWeights(YROIBW8* src, const char* trace, Load load, float& cx, float& cy) {
  OpFrame op(trace);
  if (!op.NotVoid(src)) return;
  Profiles profiles;
  if (!op.Check(profiles.Allocate(src), 1301)) return;
  unsigned weight[256];
  if (!op.Check(load(weight), 1613)) return;
  profiles.Centre(src, weight, cx, cy);
}

// Weighted coordinate moments. Per row (or run) the second-order sums are
// integers, folded into double totals at the end of the row.
struct Moments {
  u64 n = 0, sx = 0, sy = 0;
  double sxx = 0, sxy = 0, syy = 0;
};

Moments Accumulate(YROIBW8* src, const unsigned (&weight)[256]) {
  Moments m;
  ForEachMaskedRow(src, [&](unsigned char* p, int n, int x0, int y) {
    u64 rn = 0, rx = 0, rxx = 0;
    for (int i = 0; i < n; ++i) {
      const u64 wt = weight[p[i]];
      if (wt == 0) continue;
      const u64 x = static_cast<u64>(x0 + i);
      rn += wt;
      rx += wt * x;
      rxx += wt * x * x;
    }
    const u64 uy = static_cast<u64>(y);
    m.n += rn;
    m.sx += rx;
    m.sy += rn * uy;
    m.sxx += static_cast<double>(rxx);
    m.sxy += static_cast<double>(rx * uy);
    m.syy += static_cast<double>(rn * uy * uy);
  });
  return m;
}

void WriteInertia(OpFrame& op, const Moments& m, float& sxx, float& sxy, float& syy, float* ax, float* ay,
                  unsigned* count) {
  const double n = static_cast<double>(m.n);
  const double sx = static_cast<double>(m.sx), sy = static_cast<double>(m.sy);
  const double n2 = n * n;
  sxx = static_cast<float>((n * m.sxx - sx * sx) / n2);
  sxy = static_cast<float>((n * m.sxy - sx * sy) / n2);
  syy = static_cast<float>((n * m.syy - sy * sy) / n2);
  if (ax) *ax = static_cast<float>(sx / n);
  if (ay) *ay = static_cast<float>(sy / n);
  if (count) *count = CountResult(op, m.n);
}

}  // namespace

void ImgHistogram(YROIBW8* src, YBW8HistogramVector* histogram) {
  OpFrame op("ImgHistogram");
  if (!op.NotVoid(src) || !op.Check(histogram != nullptr, 1601)) return;
  YOk();
  histogram->SetNumElements(256);
  if (YGetError() != 0 || histogram->GetDataPtr() == nullptr) {
    op.Fail(YGetError() != 0 ? YGetError() : 1303);
    return;
  }
  unsigned* out = histogram->GetDataPtr();
  // A set counted by level (fewer pixels than the pair table pays for) goes
  // straight to the bins: no 32-bit count of it can wrap or saturate.
  const u64 most = static_cast<u64>(src->GetWidth()) * static_cast<u64>(src->GetHeight());
  if (most < PairCounter::kFrom) {
    LevelCounter counter;
    ForEachMaskedRow(src, [&](unsigned char* p, int n, int, int) { counter.AddRow(p, n); });
    counter.Finish(out);
    return;
  }
  u64 bins[256];
  CountLevels(src, bins);
  bool saturated = false;
  for (int v = 0; v < 256; ++v) {
    saturated = saturated || bins[v] > kMaxCount;
    out[v] = bins[v] > kMaxCount ? static_cast<unsigned>(kMaxCount) : static_cast<unsigned>(bins[v]);
  }
  if (saturated) op.Fail(1401);
}

unsigned int ImgArea(YROIBW8* src) {
  OpFrame op("ImgArea (all pixels)");
  if (!op.NotVoid(src)) return 0u;
  // Run lengths (or the rectangle) only: no pixel is read.
  u64 area = 0;
  ForEachMaskedRow(src, [&](unsigned char*, int n, int, int) { area += static_cast<u64>(n); });
  return CountResult(op, area);
}

unsigned int ImgArea(YROIBW8* src, unsigned int threshold) {
  OpFrame op("ImgArea (binarized)");
  if (!op.NotVoid(src)) return 0u;
  if (threshold >= 255) return 0;
  u64 count = 0;
  const unsigned char t = static_cast<unsigned char>(threshold);
  ForEachMaskedRow(src, [&](unsigned char* p, int n, int, int) {
    unsigned c = 0;
    for (int i = 0; i < n; ++i) c += p[i] > t;
    count += c;
  });
  return CountResult(op, count);
}

float ImgAverage(YROIBW8* src, unsigned int* count) {
  OpFrame op("ImgAverage");
  if (!op.NotVoid(src)) return 0.0f;
  u64 sum = 0, n = 0;
  ForEachMaskedRow(src, [&](unsigned char* p, int len, int, int) {
    u64 rowSum = 0;
    for (int i = 0; i < len; ++i) rowSum += p[i];
    sum += rowSum;
    n += static_cast<u64>(len);
  });
  if (!op.Check(n != 0, 1051)) return 0.0f;
  if (count) *count = CountResult(op, n);
  return static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(n));
}

unsigned int ImgMinimum(YROIBW8* src) {
  OpFrame op("ImgMinimum");
  if (!op.NotVoid(src)) return 255u;
  unsigned char m = 255;
  ForEachMaskedRow(src, [&](unsigned char* p, int n, int, int) {
    for (int i = 0; i < n; ++i) m = p[i] < m ? p[i] : m;
  });
  return m;
}

unsigned int ImgMaximum(YROIBW8* src) {
  OpFrame op("ImgMaximum");
  if (!op.NotVoid(src)) return 0u;
  unsigned char m = 0;
  ForEachMaskedRow(src, [&](unsigned char* p, int n, int, int) {
    for (int i = 0; i < n; ++i) m = p[i] > m ? p[i] : m;
  });
  return m;
}

float ImgVariance(YROIBW8* src, float* average, unsigned int* count) {
  // A histogram of this call's own: concurrent calls do not interfere.
  YBW8HistogramVector histogram(256);
  ImgHistogram(src, &histogram);
  if (YGetError() >= 1000) return 0.0f;
  const unsigned* h = histogram.GetDataPtr();
  u64 n = 0, s = 0;
  double s2 = 0;
  for (int i = 0; i < 256; ++i) {
    n += h[i];
    s += static_cast<u64>(i) * h[i];
    s2 += static_cast<double>(i) * i * h[i];
  }
  if (n == 0) return Fail(1051, "ImgHistogramCenteredMoments (2)"), 0.0f;
  const double mean = static_cast<double>(s) / static_cast<double>(n);
  double variance = s2 / static_cast<double>(n) - mean * mean;
  if (variance < 0) variance = 0;
  if (average) *average = static_cast<float>(mean);
  if (count) *count = static_cast<unsigned>(n);
  return static_cast<float>(variance);
}

void ImgGravityCenter(YROIBW8* src, unsigned int threshold, float& f32GravityCenterX, float& f32GravityCenterY) {
  CentreOfWeights(
      src, "ImgGravityCenter", [threshold](unsigned(&w)[256]) { return ThresholdWeights(threshold, w); },
      f32GravityCenterX, f32GravityCenterY);
}

void ImgCentroid(YROIBW8* src, float& centerX, float& centerY, YBW8Vector* weights) {
  CentreOfWeights(
      src, "ImgCentroid", [weights](unsigned(&w)[256]) { return LoadWeights(weights, w); }, centerX, centerY);
}

void ImgInertia(YROIBW8* src, unsigned int threshold, float& sigmaXX, float& sigmaXY, float& sigmaYY, float* averageX,
                float* averageY, unsigned int* count) {
  OpFrame op("ImgInertia (binary)");
  if (!op.NotVoid(src)) return;
  unsigned weight[256];
  ThresholdWeights(threshold, weight);
  const Moments m = Accumulate(src, weight);
  if (m.n == 0) return;
  WriteInertia(op, m, sigmaXX, sigmaXY, sigmaYY, averageX, averageY, count);
}

void ImgInertia(YROIBW8* src, float& sigmaXX, float& sigmaXY, float& sigmaYY, float* averageX, float* averageY,
                unsigned int* weightSum, YBW8Vector* weights) {
  OpFrame op("ImgInertia (weighed)");
  unsigned weight[256];
  if (!op.Check(LoadWeights(weights, weight), 1613) || !op.NotVoid(src)) return;
  const Moments m = Accumulate(src, weight);
  if (m.n == 0) return;
  WriteInertia(op, m, sigmaXX, sigmaXY, sigmaYY, averageX, averageY, weightSum);
}
