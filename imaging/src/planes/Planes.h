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
inline bool Extract(YROIC24* src, YImageBW8& plane, unsigned k) {
  return Run([&] { ClrGetComponent(src, &plane, k); });
}
inline bool Recombine(YImageBW8& plane, YROIC24* dst, unsigned k) {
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
