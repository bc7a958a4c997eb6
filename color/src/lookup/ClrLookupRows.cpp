// Node-table row kernels of the colour lookup.
//
// Interpolation: with k = 8 - bits, s = 2^k, the fractions fj = cj mod s and
// weights s - fj (lower node) and fj (upper node) per axis, the output byte is
// (sum over the eight corners of w2 w1 w0 x node byte) >> 3k. Every product
// and sum is an exact integer, so any order of summation gives the same byte.
#include "core/Simd.h"
#include "lookup/ClrLookupRows_internal.h"

namespace lumarix::clr {

namespace {

void NearestPlain(const NodeGrid& g, const YC24* src, YC24* dst, int count) {
  const unsigned k = 8 - g.bits;
  const unsigned n = (1u << g.bits) + 1;
  for (int i = 0; i < count; ++i) {
    const YC24 c = src[i];
    dst[i] = g.nodes[((c.b[2] >> k) * n + (c.b[1] >> k)) * n + (c.b[0] >> k)];
  }
}

void TrilinearPlain(const NodeGrid& g, const YC24* src, YC24* dst, int count) {
  const unsigned k = 8 - g.bits;
  const unsigned n = (1u << g.bits) + 1;
  const unsigned nn = n * n;
  const unsigned s = 1u << k;
  const unsigned mask = s - 1;
  for (int i = 0; i < count; ++i) {
    const YC24 c = src[i];
    const unsigned f2 = c.b[2] & mask, f1 = c.b[1] & mask, f0 = c.b[0] & mask;
    const unsigned g2 = s - f2, g1 = s - f1, g0 = s - f0;
    const YC24* p = g.nodes + (c.b[2] >> k) * nn + (c.b[1] >> k) * n + (c.b[0] >> k);
    const YC24* corner[8] = {p, p + 1, p + n, p + n + 1, p + nn, p + nn + 1, p + nn + n, p + nn + n + 1};
    const unsigned w[8] = {g2 * g1 * g0, g2 * g1 * f0, g2 * f1 * g0, g2 * f1 * f0,
                           f2 * g1 * g0, f2 * g1 * f0, f2 * f1 * g0, f2 * f1 * f0};
    unsigned acc[3] = {0, 0, 0};
    for (int j = 0; j < 8; ++j)
      for (int ch = 0; ch < 3; ++ch) acc[ch] += w[j] * corner[j]->b[ch];
    YC24 out;
    for (int ch = 0; ch < 3; ++ch) out.b[ch] = static_cast<unsigned char>(acc[ch] >> (3 * k));
    dst[i] = out;
  }
}

bool UseAvx2() { return core::simd::Active() == core::simd::Level::kAvx2; }

}  // namespace

void LookupNearestRow(const NodeGrid& g, const YC24* src, YC24* dst, int n) {
  const int done = UseAvx2() ? simd_avx2::LookupNearestRow(g, src, dst, n) : 0;
  NearestPlain(g, src + done, dst + done, n - done);
}

void LookupTrilinearRow(const NodeGrid& g, const YC24* src, YC24* dst, int n) {
  const int done = UseAvx2() ? simd_avx2::LookupTrilinearRow(g, src, dst, n) : 0;
  TrilinearPlain(g, src + done, dst + done, n - done);
}

}  // namespace lumarix::clr
