#include "ops/FindOps.h"

#include <cstdlib>
#include <new>

#include "YError.h"
#include "core/Simd.h"

namespace lumarix::find {

namespace {

bool Holds(YGenericROI* r) { return r && !r->Void(); }

// Refuses with 1400 / 1403 in that order; true when the operator may run.
bool CheckSame(YGenericROI* src, YGenericROI* dst, const char* trace) {
  if (!Holds(src)) {
    YSetError(1400);
    YTraceError(trace);
    return false;
  }
  if (!dst || dst->GetWidth() != src->GetWidth() || dst->GetHeight() != src->GetHeight() || dst->Void()) {
    YSetError(dst ? 1403 : 1400);
    YTraceError(trace);
    return false;
  }
  return true;
}

inline std::int16_t* G(YROIBW32* g, int x, int y) { return reinterpret_cast<std::int16_t*>(g->GetImagePtr(x, y)); }

}  // namespace

void Gradient(YROIBW8* src, YROIBW32* dst) {
  if (!CheckSame(src, dst, "ImgGradient")) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  const int pitch = src->GetRowPitch();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = src->GetImagePtr(0, y);
    // Rows above and below; one-sided at the borders, none for one row.
    const std::uint8_t* up = y == 0 ? p : p - pitch;
    const std::uint8_t* down = y == h - 1 ? p : p + pitch;
    std::int16_t* d = G(dst, 0, y);
    for (int x = 0; x < w; ++x) {
      int gx;
      if (w < 2) gx = 0;
      else if (x == 0) gx = p[1] - p[0];
      else if (x == w - 1) gx = p[w - 1] - p[w - 2];
      else gx = p[x + 1] - p[x - 1];
      d[2 * x] = static_cast<std::int16_t>(gx);
      d[2 * x + 1] = static_cast<std::int16_t>(down[x] - up[x]);
    }
  }
}

void GradientMagnitude(YROIBW32* src, YROIBW8* dst) {
  const int w = dst->GetWidth(), h = dst->GetHeight();
  for (int y = 0; y < h; ++y) {
    const std::int16_t* s = G(src, 0, y);
    std::uint8_t* d = dst->GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) {
      const int ax = std::abs(s[2 * x]), ay = std::abs(s[2 * x + 1]);
      d[x] = static_cast<std::uint8_t>(ax > ay ? ax : ay);
    }
  }
}

void HalveRowPlain(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int from, int n) {
  for (int i = from; i < n; ++i) d[i] = static_cast<std::uint8_t>((r0[2 * i] + r0[2 * i + 1] + r1[2 * i] + r1[2 * i + 1]) >> 2);
}

void Halve(YROIBW8* src, YROIBW8* dst) {
  const char* trace = "ImgHalve (BW8)";
  if (!Holds(src) || !Holds(dst)) {
    YSetError(1400);
    YTraceError(trace);
    return;
  }
  const int w = src->GetWidth(), h = src->GetHeight();
  if (dst->GetWidth() != (w + 1) / 2 || dst->GetHeight() != (h + 1) / 2) {
    YSetError(1403);
    YTraceError(trace);
    return;
  }
  const int hw = w / 2, hh = h / 2;
  int (*body)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int) = nullptr;
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: body = simd_avx2::HalveRow; break;
    case core::simd::Level::kSse2: body = simd_sse2::HalveRow; break;
    default: break;
  }
  for (int j = 0; j < hh; ++j) {
    const std::uint8_t* r0 = src->GetImagePtr(0, 2 * j);
    const std::uint8_t* r1 = src->GetImagePtr(0, 2 * j + 1);
    std::uint8_t* d = dst->GetImagePtr(0, j);
    const int done = body ? body(r0, r1, d, hw) : 0;
    HalveRowPlain(r0, r1, d, done, hw);
    if (w & 1) d[hw] = static_cast<std::uint8_t>((r0[w - 1] + r1[w - 1]) >> 1);
  }
  if (h & 1) {
    const std::uint8_t* r = src->GetImagePtr(0, h - 1);
    std::uint8_t* d = dst->GetImagePtr(0, hh);
    for (int i = 0; i < hw; ++i) d[i] = static_cast<std::uint8_t>((r[2 * i] + r[2 * i + 1]) >> 1);
    if (w & 1) d[hw] = r[w - 1];
  }
}

namespace {

template <bool kBoth>
void KeepMaximaOf(YROIBW8* src, YROIBW8* dst, const char* trace) {
  if (!CheckSame(src, dst, trace)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  // In place is allowed: work from a copy of the three rows in use.
  std::uint8_t* rows = new (std::nothrow) std::uint8_t[3 * static_cast<std::size_t>(w)];
  if (!rows) {
    YSetError(1303);
    YTraceError(trace);
    return;
  }
  std::uint8_t *prev = rows, *cur = rows + w, *next = rows + 2 * w;
  auto load = [&](std::uint8_t* to, int y) {
    const std::uint8_t* s = src->GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) to[x] = s[x];
  };
  load(cur, 0);
  if (h > 1) load(next, 1);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* d = dst->GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) {
      const int v = cur[x];
      const int l = x > 0 ? cur[x - 1] : v, r = x < w - 1 ? cur[x + 1] : v;
      const int u = y > 0 ? prev[x] : v, dn = y < h - 1 ? next[x] : v;
      const bool px = v > l && v > r, py = v > u && v > dn;
      d[x] = static_cast<std::uint8_t>((kBoth ? (px && py) : (px || py)) ? v : 0);
    }
    std::uint8_t* t = prev;
    prev = cur;
    cur = next;
    next = t;
    if (y + 2 < h) load(next, y + 2);
  }
  delete[] rows;
}

}  // namespace

void KeepXYMaxima(YROIBW8* src, YROIBW8* dst) { KeepMaximaOf<false>(src, dst, "ImgKeepXYMaxima"); }
void KeepMaxima(YROIBW8* src, YROIBW8* dst) { KeepMaximaOf<true>(src, dst, "ImgKeepMaxima"); }

}  // namespace lumarix::find
