// Vector bodies of KernelRows.h, written once over a lane count L with the
// compiler's vector types; each body file includes this inside its own
// unnamed namespace and compiles it for its instruction set. Every lane does
// exactly the integer steps of the plain loop, so results are bit for bit
// the same.
#pragma once
#include <cstdint>
#include <cstring>

#include "kernel/KernelRows.h"

// How the row-sum bodies may add a row's weights: all ones and symmetric,
// or symmetric with a total of at most 16 and no scaling (column sums are at
// most 255 x the weight total, so every row sum, at most 16 x 16 x 255, then
// stays within 16 bits).
struct RowWeights {
  bool ones;
  bool small;
};

inline RowWeights ClassifyRowWeights(const std::uint32_t* wh, int taps, std::uint32_t mul) {
  bool ones = true, symmetric = true;
  std::uint32_t total = 0;
  for (int i = 0; i < taps; ++i) {
    ones = ones && wh[i] == 1;
    symmetric = symmetric && wh[i] == wh[taps - 1 - i];
    total += wh[i];
  }
  return {ones && symmetric, symmetric && mul == 1 && total <= 16};
}

template <int L>
struct Lanes {
  typedef std::uint8_t U8 __attribute__((vector_size(L)));
  typedef std::uint32_t U32 __attribute__((vector_size(4 * L)));
  typedef std::int32_t I32 __attribute__((vector_size(4 * L)));
  static U8 Load(const std::uint8_t* p) {
    U8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(std::uint8_t* p, U8 v) { std::memcpy(p, &v, sizeof v); }
};

template <int L, lumarix::imaging::FixedPost Post>
inline void FixedBlock(const lumarix::imaging::FixedTaps& k, const std::uint8_t* const* rows, std::uint8_t* out,
                       int x) {
  using V = Lanes<L>;
  typename V::U32 t = typename V::U32{} + static_cast<std::uint32_t>(k.bias);
  const std::int32_t* w = k.w;
  for (int j = 0; j < k.nh; ++j) {
    const std::uint8_t* r = rows[j] + x;
    for (int i = 0; i < k.nw; ++i, ++w) {
      const typename V::U32 p = __builtin_convertvector(V::Load(r + i), typename V::U32);
      t += p * static_cast<std::uint32_t>(*w);
    }
  }
  typename V::I32 v = reinterpret_cast<typename V::I32&>(t) >> k.shift;
  if constexpr (Post == lumarix::imaging::FixedPost::kAbs) v = v < 0 ? -v : v;
  v = v < 0 ? 0 : v;
  v = v > 255 ? 255 : v;
  V::Store(out + x, __builtin_convertvector(v, typename V::U8));
}

template <int L, lumarix::imaging::FixedPost Post>
int FixedRowL(const lumarix::imaging::FixedTaps& k, const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  if (n < L) return 0;
  int x = 0;
  for (; x + L <= n; x += L) FixedBlock<L, Post>(k, rows, out, x);
  if (x < n) FixedBlock<L, Post>(k, rows, out, n - L);  // one overlapping group ends the row
  return n;
}

template <int L>
int FixedRowAny(const lumarix::imaging::FixedTaps& k, const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  return k.post == lumarix::imaging::FixedPost::kAbs
             ? FixedRowL<L, lumarix::imaging::FixedPost::kAbs>(k, rows, out, n)
             : FixedRowL<L, lumarix::imaging::FixedPost::kClip>(k, rows, out, n);
}

template <class U>
inline U Min(U a, U b) {
  return a < b ? a : b;
}
template <class U>
inline U Max(U a, U b) {
  return a < b ? b : a;
}

// The 3x3 median in two steps over a stretch of the row: every column's
// three values sorted once (lowest, middle, highest), then each pixel's
// median from the sorted columns at x, x + 1 and x + 2: the median of the
// highest lowest, the middle middle and the lowest highest.
template <int L>
inline void SortColumns(const std::uint8_t* const* rows, int x, std::uint8_t* lo, std::uint8_t* mid, std::uint8_t* hi,
                        int j) {
  using V = Lanes<L>;
  using U = typename V::U8;
  const U a = V::Load(rows[0] + x + j), b = V::Load(rows[1] + x + j), c = V::Load(rows[2] + x + j);
  const U l1 = Min(a, b), h1 = Max(a, b), h2 = Max(l1, c);
  V::Store(lo + j, Min(l1, c));
  V::Store(mid + j, Min(h1, h2));
  V::Store(hi + j, Max(h1, h2));
}

template <int L>
inline void MedianOfColumns(const std::uint8_t* lo, const std::uint8_t* mid, const std::uint8_t* hi, std::uint8_t* out,
                            int i) {
  using V = Lanes<L>;
  using U = typename V::U8;
  const U m0 = V::Load(mid + i), m1 = V::Load(mid + i + 1), m2 = V::Load(mid + i + 2);
  const U a = Max(Max(V::Load(lo + i), V::Load(lo + i + 1)), V::Load(lo + i + 2));
  const U c = Min(Min(V::Load(hi + i), V::Load(hi + i + 1)), V::Load(hi + i + 2));
  const U b = Max(Min(m0, m1), Min(Max(m0, m1), m2));
  V::Store(out + i, Max(Min(a, b), Min(Max(a, b), c)));
}

template <int L>
int MedianRowL(const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  if (n < L) return 0;
  constexpr int kStretch = 512;
  alignas(64) std::uint8_t lo[kStretch + 2], mid[kStretch + 2], hi[kStretch + 2];
  for (int x = 0; x < n; x += kStretch) {
    // A last stretch shorter than a vector step starts earlier instead.
    const int from = n - x < L ? n - L : x;
    const int m = n - from < kStretch ? n - from : kStretch;
    int j = 0;
    for (; j + L <= m + 2; j += L) SortColumns<L>(rows, from, lo, mid, hi, j);
    if (j < m + 2) SortColumns<L>(rows, from, lo, mid, hi, m + 2 - L);
    int i = 0;
    for (; i + L <= m; i += L) MedianOfColumns<L>(lo, mid, hi, out + from, i);
    if (i < m) MedianOfColumns<L>(lo, mid, hi, out + from, m - L);
  }
  return n;
}

// Taps taken two at a time for the 16-bit multiply-add of pixel pairs. The
// weights' common power-of-two factor 2^bits is taken out first (the sum is
// shifted back afterwards, which modulo 2^32 gives exactly the plain loop's
// sum); what remains must fit 16 bits. An odd last tap is paired with a
// weight of 0.
struct TapPairs {
  int count = 0;
  int bits = 0;
  const std::uint8_t* a[25];
  const std::uint8_t* b[25];
  std::int32_t w[25];  // low half: weight of a, high half: weight of b
};

inline bool PairTaps(const lumarix::imaging::FixedTaps& k, const std::uint8_t* const* rows, TapPairs& out) {
  const int n = k.nw * k.nh;
  if (n > 49) return false;
  std::uint32_t any = 0;
  for (int t = 0; t < n; ++t) any |= static_cast<std::uint32_t>(k.w[t]);
  int bits = 0;
  while (bits < 16 && any != 0 && (any & (1u << bits)) == 0) ++bits;
  std::int32_t w[49];
  for (int t = 0; t < n; ++t) {
    w[t] = k.w[t] >> bits;
    if (w[t] < -32768 || w[t] > 32767) return false;
  }
  out.bits = bits;
  out.count = 0;
  for (int t = 0; t < n; t += 2) {
    const int u = t + 1 < n ? t + 1 : t;
    const std::int32_t wb = t + 1 < n ? w[u] : 0;
    out.a[out.count] = rows[t / k.nw] + t % k.nw;
    out.b[out.count] = rows[u / k.nw] + u % k.nw;
    out.w[out.count] = static_cast<std::int32_t>((static_cast<std::uint32_t>(wb) << 16) |
                                                 (static_cast<std::uint32_t>(w[t]) & 0xFFFFu));
    ++out.count;
  }
  return true;
}
