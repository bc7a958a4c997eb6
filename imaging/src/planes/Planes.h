// Colour forms of grey operations, run plane by plane: component k of the
// source is copied into a grey plane, the grey operation runs on it, and the
// result goes back into component k of the destination, for k = 0, 1, 2.
// Every step starts from a clear error code; the first step that leaves a
// code stops the operation, which then raises its own trace after the
// step's. The planes live for one call.
#pragma once
#include <algorithm>
#include <cstring>

#include "ClrComponents.h"
#include "YBaseImage.h"
#include "YError.h"
#include "YROI.h"
#include "core/Alias.h"
#include "core/Rows.h"

namespace lumarix::imaging::planes {

// Runs `step` from a clear code; true when it left the code clear.
template <class Step>
bool Run(Step&& step) {
  YOk();
  step();
  return YGetError() == 0;
}

// Ends a failed colour form: its own trace after the failing step's.
inline void Stop(const char* trace) { YTraceError(trace); }
inline void Stop(const char* trace, Y_ERRORS code) {
  YSetError(code);
  YTraceError(trace);
}

// Component k of `src` into `plane`, and back from `plane` into `dst`.
inline bool Extract(YROIC24* src, YROIBW8& plane, unsigned k) {
  return Run([&] { ClrGetComponent(src, &plane, k); });
}
inline bool Recombine(YROIBW8& plane, YROIC24* dst, unsigned k) {
  return Run([&] { ClrSetComponent(&plane, dst, k); });
}

// One plane, worked on in place by `grey(plane)`; the destination may be
// the source (or null, meaning the source). `sizingStops`: a plane that
// cannot be allocated ends the operation with the sizing's own code;
// otherwise the empty plane fails at the first extraction.
template <class Grey>
void OnePlane(YROIC24* src, YROIC24* dst, const char* trace, Grey&& grey, bool sizingStops = false) {
  YOk();
  if (!src) return Stop(trace, 1400);
  if (!Run([&] { src->NotVoid(); })) return Stop(trace);
  if (!dst) dst = src;
  if (dst != src && !Run([&] { dst->SameSize(src); })) return Stop(trace);
  YImageBW8 plane;
  if (!Run([&] { plane.SetSize(src->GetWidth(), src->GetHeight()); }) && sizingStops) return Stop(trace);
  for (unsigned k = 0; k < 3; ++k) {
    if (!Extract(src, plane, k) || !Run([&] { grey(&plane); }) || !Recombine(plane, dst, k)) return Stop(trace);
  }
  YOk();
}

// OnePlane for grey operations that reach one pixel around each pixel and
// repeat the edge in place (the fixed 3x3, cross and three-pixel filters):
// the image is worked on in strips of rows, each with one row of context
// above and below, split into three planes in one pass and put back
// together in one pass while it is in the cache. Every row gets what the
// whole plane would give it. Working in place, the context row above a strip
// is the copy of its unfiltered components kept from the previous strip.
template <class Grey>
void OnePlaneByStrips(YROIC24* src, YROIC24* dst, const char* trace, Grey&& grey, bool sizingStops = false) {
  constexpr int kStrip = 32;
  YOk();
  if (!src) return Stop(trace, 1400);
  if (!Run([&] { src->NotVoid(); })) return Stop(trace);
  if (!dst) dst = src;
  if (dst != src && !Run([&] { dst->SameSize(src); })) return Stop(trace);
  const int w = src->GetWidth(), h = src->GetHeight();
  // Another region over the source's pixels takes the whole-plane form: its
  // context rows may already hold results.
  if (h <= kStrip || (dst != src && core::SharePixels(src, dst))) return OnePlane(src, dst, trace, grey, sizingStops);
  const bool inPlace = dst == src;
  YImageBW8 planes[3], kept;
  Run([&] {
    for (YImageBW8& p : planes) p.SetSize(w, kStrip + 2);
    if (inPlace) kept.SetSize(w, 3);
  });
  const bool sized = planes[2].GetImagePtr(0, 0) && (!inPlace || kept.GetImagePtr(0, 0));
  // Without the strips' memory, the whole-plane form runs (and fails in
  // its own way when it cannot get its plane either).
  if (!sized) return OnePlane(src, dst, trace, grey, sizingStops);
  for (int y0 = 0; y0 < h; y0 += kStrip) {
    const int y1 = std::min(h, y0 + kStrip), top = y0 > 0 ? 1 : 0, bottom = y1 < h ? 1 : 0;
    const int rows = y1 - y0 + top + bottom;
    // In place the row above comes from `kept`, the others from the source.
    const int fromSource = inPlace ? top : 0;
    YROIC24 srcRows(src, 0, y0 - top + fromSource, w, rows - fromSource);
    YROIC24 dstRows(dst, 0, y0, w, y1 - y0);
    YROIBW8 in[3] = {{&planes[0], 0, fromSource, w, rows - fromSource},
                     {&planes[1], 0, fromSource, w, rows - fromSource},
                     {&planes[2], 0, fromSource, w, rows - fromSource}};
    YROIBW8 all[3] = {{&planes[0], 0, 0, w, rows}, {&planes[1], 0, 0, w, rows}, {&planes[2], 0, 0, w, rows}};
    YROIBW8 out[3] = {
        {&planes[0], 0, top, w, y1 - y0}, {&planes[1], 0, top, w, y1 - y0}, {&planes[2], 0, top, w, y1 - y0}};
    if (!Run([&] { ClrDecompose(&srcRows, &in[0], &in[1], &in[2]); })) return Stop(trace);
    for (int k = 0; k < 3; ++k) {
      if (inPlace) {
        const core::RowView<YBW8> p = core::RowsOf(&all[k]), c = core::RowsOf(&kept);
        if (top) std::memcpy(p.Row(0), c.Row(k), p.RowBytes());
        if (bottom) std::memcpy(c.Row(k), p.Row(rows - 2), p.RowBytes());
      }
      if (!Run([&] { grey(&all[k]); })) return Stop(trace);
    }
    // Composing labels the strip's own region object, not the destination.
    if (!Run([&] { ClrCompose(&out[0], &out[1], &out[2], &dstRows); })) return Stop(trace);
  }
  YOk();
}

// Two planes of the source's size, `grey(a, b)` from plane A into plane B.
// `distinct`: a missing destination, or the source passed again, is refused
// with 1413; otherwise a missing destination means the source.
template <class Grey>
void TwoPlanes(YROIC24* src, YROIC24* dst, const char* trace, bool distinct, Grey&& grey) {
  YOk();
  if (!src) return Stop(trace, 1400);
  if (!Run([&] { src->NotVoid(); })) return Stop(trace);
  if (distinct && (!dst || dst == src)) return Stop(trace, 1413);
  if (!dst) dst = src;
  if (dst != src && !Run([&] { dst->SameSize(src); })) return Stop(trace);
  YImageBW8 a, b;
  Run([&] {
    a.SetSize(src->GetWidth(), src->GetHeight());
    b.SetSize(src->GetWidth(), src->GetHeight());
  });
  for (unsigned k = 0; k < 3; ++k) {
    if (!Extract(src, a, k) || !Run([&] { grey(&a, &b); }) || !Recombine(b, dst, k)) return Stop(trace);
  }
  YOk();
}

// Plane A of the source's size and plane B of the destination's,
// `grey(a, b, k)` from A into B. The images are checked by the steps
// themselves. A missing image gives 1400. Where B has A's size it starts as
// a copy of A, so pixels the grey operation leaves unwritten keep the
// source's component.
template <class Grey>
void SizedPlanes(YROIC24* src, YROIC24* dst, const char* trace, Grey&& grey) {
  YOk();
  if (!src || !dst) return Stop(trace, 1400);
  YImageBW8 a, b;
  if (!Run([&] { a.SetSize(src->GetWidth(), src->GetHeight()); })) return Stop(trace);
  if (!Run([&] { b.SetSize(dst->GetWidth(), dst->GetHeight()); })) return Stop(trace);
  const bool seedB = a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
  for (unsigned k = 0; k < 3; ++k) {
    if (!Extract(src, a, k)) return Stop(trace);
    if (seedB) {
      const core::RowView<YBW8> from = core::RowsOf(&a), to = core::RowsOf(&b);
      for (int y = 0; y < from.height; ++y) std::memcpy(to.Row(y), from.Row(y), from.RowBytes());
    }
    if (!Run([&] { grey(&a, &b, k); }) || !Recombine(b, dst, k)) return Stop(trace);
  }
  YOk();
}

// Component k of a colour passed as an argument: byte 2 - k.
inline int Component(YC24 c, unsigned k) { return c.b[2 - k]; }

}  // namespace lumarix::imaging::planes
