/*
 * Turns images into the inputs of the finder's feature selection: signed gradients from a grey
 * image, one byte of edge strength from a gradient, and the local maxima of that strength.
 * Gradient and the maxima filters first pass through CheckSame, which sets and traces an error and
 * makes them return with the destination untouched. The magnitude operator checks nothing, so its
 * caller must supply matching sizes. Halving is handed on to ImgHalve.
 */
#include "ops/FindOps.h"

#include <cstdlib>
#include <new>

#include "ImgGeometry.h"
#include "YError.h"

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
      // Inside the image the difference spans two pixels and is not halved, so it can reach 255 in
      // size; at a border it spans one pixel.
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
      // The larger component stands for the length: (30, -40) gives 40, not 50, and a result from
      // Gradient always fits a byte.
      d[x] = static_cast<std::uint8_t>(ax > ay ? ax : ay);
    }
  }
}

void Halve(YROIBW8* src, YROIBW8* dst) { ImgHalve(src, dst); }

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
      // A missing neighbour is replaced by v itself, which fails the strict comparison, so a
      // border pixel is no maximum along that axis. Two equal strongest pixels side by side drop
      // out the same way.
      const int l = x > 0 ? cur[x - 1] : v, r = x < w - 1 ? cur[x + 1] : v;
      const int u = y > 0 ? prev[x] : v, dn = y < h - 1 ? next[x] : v;
      const bool px = v > l && v > r, py = v > u && v > dn;
      d[x] = static_cast<std::uint8_t>((kBoth ? (px && py) : (px || py)) ? v : 0);
    }
    // Rotates the three row buffers. Row y + 2 is read before the loop writes it, which is what
    // makes in-place use work.
    std::uint8_t* t = prev;
    prev = cur;
    cur = next;
    next = t;
    if (y + 2 < h) load(next, y + 2);
  }
  delete[] rows;
}

}  // namespace

// The XY filter accepts a maximum along either axis; KeepMaxima demands both at once.
void KeepXYMaxima(YROIBW8* src, YROIBW8* dst) { KeepMaximaOf<false>(src, dst, "ImgKeepXYMaxima"); }
void KeepMaxima(YROIBW8* src, YROIBW8* dst) { KeepMaximaOf<true>(src, dst, "ImgKeepMaxima"); }

}  // namespace lumarix::find
