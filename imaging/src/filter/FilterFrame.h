// The frame of the grey neighbourhood filters. An entry point names its
// trace and hands over its two workers:
//
//   RunFilterFrame("ImgConvolSobel (BW8)", src, dst,
//                  [](YROIBW8* from, YROIBW8* to, Level level) { ...; return 0; },
//                  [](YROIBW8* img, Level level) { ...; return 0; });
//
// The frame clears the error code, tests the source (1400), reads the vector
// level once, and then either tests a separate destination (1400, then its
// size against the source's, 1403) and runs the source-to-destination worker,
// or, for a null destination or the source passed again, runs the in-place
// worker. A worker returns 0 or its failure code (1303 when its line buffers
// cannot be had). Any failure is traced once under the operation's name and
// leaves the destination as it was.
//
// Beyond the checks: a separate destination that reaches any pixel of the
// source (another window at the same place or elsewhere) gets its result
// from a private copy of the source, so it equals the result into a separate
// image; an empty rectangle (no rows or no columns) is left alone.
#pragma once
#include <memory>

#include "YBaseImage.h"
#include "YROI.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"

namespace lumarix::imaging {

using Level = core::simd::Level;

inline bool EmptyRegion(YGenericROI* r) { return r->GetWidth() <= 0 || r->GetHeight() <= 0; }

template <class ToDst, class InPlace>
bool RunFilterFrame(const char* trace, YROIBW8* src, YROIBW8* dst, ToDst&& toDst, InPlace&& inPlace) {
  core::OpFrame op(trace);
  if (!op.NotVoid(src)) return false;
  const Level level = core::simd::Active();
  Y_ERRORS code = 0;
  if (dst != nullptr && dst != src) {
    if (!op.NotVoid(dst) || !op.SameSize(dst, src)) return false;
    bool failed = false;
    const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(src, dst, &failed);
    if (failed) return op.Passed();
    if (!EmptyRegion(src)) code = toDst(aside ? aside.get() : src, dst, level);
  } else if (!EmptyRegion(src)) {
    code = inPlace(src, level);
  }
  if (code != 0) return op.Fail(code);
  return true;
}

}  // namespace lumarix::imaging
